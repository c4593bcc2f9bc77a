/*
 * Copies a save to a sibling backup through a temporary file, so the backup's name changes hands
 * only in the final rename. BackUpBeforeFirstWrite decides from the flags in EditedSave whether a
 * copy is due, and a BackupCopy object makes it. Run opens, copies, flushes, closes and renames in
 * that order, and throws at the first failed step. The destructor then releases whatever the
 * object's fields still record as open or temporary.
 */
#include "savefile/save_backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "base/runtime_error.h"
#include "savefile/host_files.h"
#include "savefile/host_paths.h"

namespace brimlo {
namespace {

constexpr const char* kBackupName = "SAVETREE.BAK";
constexpr std::size_t kCopyBlockSize = 64 * 1024;

// The directory part of a path, with its '/', or "" for a bare name.
std::string DirectoryOf(const std::string& path) {
  // Keeping the slash lets "/a" yield "/" and "saves/a" yield "saves/", so a name can be appended
  // directly.
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// One copy under way: the open files and the temporary name, removed again
// unless the copy was renamed into place.
class BackupCopy {
 public:
  // Both paths are held by reference, so the caller's strings must outlive this object.
  BackupCopy(const std::string& savePath, const std::string& backupPath)
      : savePath_(savePath), backupPath_(backupPath) {}
  ~BackupCopy() {
    if (source_ >= 0) HostFiles().close(source_);
    if (copy_ >= 0) HostFiles().close(copy_);
    if (!temporaryPath_.empty()) ::unlink(temporaryPath_.c_str());
  }
  BackupCopy(const BackupCopy&) = delete;
  BackupCopy& operator=(const BackupCopy&) = delete;

  void Run() {
    const HostFileCalls& host = HostFiles();
    source_ = host.open(savePath_.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (source_ < 0) Fail(errno, HostOperation::kOpen, "opening the save");
    struct stat st {};
    if (host.fstat(source_, &st) != 0) Fail(errno, HostOperation::kRead, "reading the save");

    // mkstemp overwrites the six X's in place, hence the writable string; extending the backup's
    // path keeps the rename within one directory.
    std::string temporary = backupPath_ + ".XXXXXX";
    copy_ = ::mkstemp(temporary.data());
    if (copy_ < 0) Fail(errno, HostOperation::kOpen, "creating the copy");
    temporaryPath_ = temporary;
    // mkstemp creates the file for its owner only; the mask passes on just the permission bits, so
    // mode 0100644 gives 0644.
    if (::fchmod(copy_, st.st_mode & 0777) != 0) Fail(errno, HostOperation::kOpen, "creating the copy");

    std::vector<char> block(kCopyBlockSize);
    for (;;) {
      const ssize_t got = host.read(source_, block.data(), block.size());
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) Fail(errno, HostOperation::kRead, "reading the save");
      if (got == 0) break;
      WriteAll(block.data(), static_cast<std::size_t>(got));
    }
    if (host.fsync(copy_) != 0) Fail(errno, HostOperation::kWrite, "writing the copy");
    const int copy = copy_;
    // Cleared before the close, so the destructor can't close the same descriptor number again if
    // Fail throws.
    copy_ = -1;
    if (host.close(copy) != 0) Fail(errno, HostOperation::kWrite, "writing the copy");
    if (::rename(temporaryPath_.c_str(), backupPath_.c_str()) != 0) {
      Fail(errno, HostOperation::kOpen, "renaming the copy");
    }
    // The temporary name is gone after the rename, so the destructor must have nothing to unlink.
    temporaryPath_.clear();
    SyncDirectory();
  }

 private:
  void WriteAll(const char* bytes, std::size_t count) {
    while (count > 0) {
      // A write may take only part: if 40000 of 65536 bytes go, the next pass sends the remaining
      // 25536.
      const ssize_t put = HostFiles().write(copy_, bytes, count);
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) Fail(errno, HostOperation::kWrite, "writing the copy");
      // A zero return sets no errno and would loop forever, so it is reported as a full disk.
      if (put == 0) Fail(ENOSPC, HostOperation::kWrite, "writing the copy");
      bytes += put;
      count -= static_cast<std::size_t>(put);
    }
  }

  // Makes the rename itself last across a crash. Some file systems cannot
  // flush a directory; the backup is in place either way, so this is not
  // checked.
  void SyncDirectory() const {
    const std::string directory = DirectoryOf(backupPath_);
    const int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
  }

  // Takes the error by value because building the message could change errno.
  [[noreturn]] void Fail(int error, HostOperation operation, const char* step) const {
    FailRuntime(HostErrorCode(operation, error), "Backup of \"" + PrintableText(savePath_) + "\" to \"" +
                                                      PrintableText(backupPath_) + "\", " + step + " (" +
                                                      std::strerror(error) + ")");
  }

  const std::string& savePath_;
  const std::string& backupPath_;
  int source_ = -1;
  int copy_ = -1;
  std::string temporaryPath_;  // empty when there is no temporary file to remove
};

}  // namespace

std::string BackupPathFor(const std::string& savePath) { return ResolveEntry(DirectoryOf(savePath), kBackupName); }

void CopySaveToBackup(const std::string& savePath, const std::string& backupPath) {
  BackupCopy copy(savePath, backupPath);
  copy.Run();
}

void BackUpBeforeFirstWrite(EditedSave& save) {
  if (!save.backUp || save.backedUp) return;
  CopySaveToBackup(save.path, BackupPathFor(save.path));
  save.backedUp = true;
}

}  // namespace brimlo
