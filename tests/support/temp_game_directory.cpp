/*
 * Creates game directories and files on the real disk. A TempGameDirectory makes its own directory
 * on construction, prefixes each relative name with that path, and removes the tree on
 * destruction. WriteGameDirectory uses the same creating and writing helpers on a directory the
 * caller names, and leaves it there afterwards. Failures to create or write throw
 * std::runtime_error with the path, whereas cleanup ignores file system errors and
 * DirectoryEntries returns an empty list for a directory it cannot open.
 */
#include "temp_game_directory.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>

namespace brimlo::test {
namespace fs = std::filesystem;

namespace {

// The error number arrives as a value, so allocations made while building the message cannot
// change what is reported.
[[noreturn]] void FailFile(const std::string& what, const std::string& path, int error) {
  throw std::runtime_error(what + " " + path + ": " + std::strerror(error));
}

// The parent directory must already exist, since opening a stream creates only the file. Old
// content is dropped, so a shorter write leaves no tail.
void WriteBytesToFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) FailFile("cannot create", path, errno);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  // Closing before the test flushes the buffer, so an error such as a full disk shows up here; the
  // stream's destructor would hide it.
  out.close();
  if (!out) FailFile("cannot write", path, errno);
}

void MakeDirectories(const std::string& path) {
  std::error_code error;
  fs::create_directories(path, error);
  // Only the error code is tested, because create_directories also returns false when the
  // directory already exists.
  if (error) throw std::runtime_error("cannot create directory " + path + ": " + error.message());
}

// Gives back owner permissions on every directory of a tree a test may have
// locked, so the tree can be removed. On Windows what stands in the way is
// the read-only attribute of a file, which the owner's write bit clears.
void MakeTreeRemovable(const fs::path& directory) {
#if defined(_WIN32)
  std::error_code permissionError;
  fs::permissions(directory, fs::perms::owner_all, fs::perm_options::add, permissionError);
#else
  ::chmod(directory.c_str(), 0700);
#endif
  // Permissions are restored before listing, since a locked directory could not be opened. The
  // error_code overloads are used because the destructor calls this, and an exception escaping
  // there would end the program.
  std::error_code error;
  for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
    std::error_code statusError;
    // symlink_status does not follow links, so a link to a directory is not entered and
    // permissions outside the tree stay as they are.
    const fs::file_type type = it->symlink_status(statusError).type();
    if (type == fs::file_type::directory) {
      MakeTreeRemovable(it->path());
#if defined(_WIN32)
    } else {
      fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, statusError);
#endif
    }
  }
}

// A new directory of its own under the temporary folder, its path ending in
// '/': mkdtemp under $TMPDIR or /tmp; on Windows, which has no mkdtemp, a
// name made unique the same way under the user's temporary folder.
std::string MakeTemporaryDirectory() {
#if defined(_WIN32)
  std::error_code error;
  const fs::path base = fs::temp_directory_path(error);
  if (error) throw std::runtime_error("cannot find the temporary folder: " + error.message());
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device seed;
  std::mt19937 random(seed());
  // sizeof counts the terminating zero: 62 letters give 63, so the last valid index is 61.
  std::uniform_int_distribution<std::size_t> letter(0, sizeof kLetters - 2);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = "brimlo-game-";
    for (int i = 0; i < 6; ++i) name += kLetters[letter(random)];
    const fs::path path = base / name;
    // True means this call made the directory, so no one else has it. False without an error means
    // the name is taken, and another is tried.
    if (fs::create_directory(path, error)) return path.generic_string() + "/";
    if (error) throw std::runtime_error("cannot make a temporary directory " + path.generic_string() + ": " + error.message());
  }
  throw std::runtime_error("cannot make a temporary directory under " + base.generic_string() + ": every name tried is taken");
#else
  const char* tmp = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset, which also guarantees that back() below has a character to
  // read.
  std::string base = (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
  if (base.back() != '/') base += '/';
  std::string name = base + "brimlo-game-XXXXXX";
  // mkdtemp replaces the six X characters inside name itself, so name holds the real path
  // afterwards.
  if (::mkdtemp(name.data()) == nullptr) FailFile("cannot make a temporary directory", name, errno);
  return name + "/";
#endif
}

}  // namespace

TempGameDirectory::TempGameDirectory() : path_(MakeTemporaryDirectory()) {}

TempGameDirectory::~TempGameDirectory() {
  std::error_code error;
  fs::remove_all(path_, error);
  // Permissions are repaired only after a plain removal fails. If the second attempt fails too,
  // the remains stay on disk without a report.
  if (error) {
    MakeTreeRemovable(path_);
    fs::remove_all(path_, error);
  }
}

void TempGameDirectory::WriteFile(const std::string& relative, const std::vector<std::uint8_t>& bytes) const {
  const fs::path path = path_ + relative;
  if (path.has_parent_path()) MakeDirectories(path.parent_path().string());
  WriteBytesToFile(path.string(), bytes.data(), bytes.size());
}

void TempGameDirectory::WriteFile(const std::string& relative, std::string_view bytes) const {
  // The bytes are copied by length, so embedded zeros are kept and no terminator is added.
  WriteFile(relative, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

std::vector<std::uint8_t> TempGameDirectory::ReadFile(const std::string& relative) const {
  const std::string path = path_ + relative;
  std::ifstream in(path, std::ios::binary);
  if (!in) FailFile("cannot open", path, errno);
  // The stream buffer iterators keep whitespace bytes, and the extra parentheses stop the line
  // from being parsed as a function declaration.
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) FailFile("cannot read", path, errno);
  return bytes;
}

void TempGameDirectory::MakeDirectory(const std::string& relative) const { MakeDirectories(path_ + relative); }

std::vector<std::string> DirectoryEntries(const std::string& path) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(path.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  // readdir promises no order, so sorting lets callers compare with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

void WriteGameDirectory(const std::string& gameDirectory, const std::vector<SlotFiles>& slots) {
  std::string base = gameDirectory;
  if (base.empty() || base.back() != '/') base += '/';
  MakeDirectories(base);
  for (const SlotFiles& slot : slots) {
    const std::string directory = base + slot.directory + "/";
    MakeDirectories(directory);
    // An unset name writes no file, while an empty one writes a single zero byte. A name of 4
    // characters gives 5 bytes.
    if (slot.saveName) {
      std::vector<std::uint8_t> name(slot.saveName->begin(), slot.saveName->end());
      name.push_back(0);
      WriteBytesToFile(directory + slot.saveNameFile, name.data(), name.size());
    }
    // A present but empty tree still creates a file, of length zero. Files already in the slot
    // under other names are left alone.
    if (slot.saveTree) WriteBytesToFile(directory + slot.saveTreeFile, slot.saveTree->data(), slot.saveTree->size());
  }
}

}  // namespace brimlo::test
