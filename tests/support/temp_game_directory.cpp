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
#include <stdexcept>
#include <system_error>

namespace brimlo::test {
namespace fs = std::filesystem;

namespace {

[[noreturn]] void FailFile(const std::string& what, const std::string& path, int error) {
  throw std::runtime_error(what + " " + path + ": " + std::strerror(error));
}

void WriteBytesToFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) FailFile("cannot create", path, errno);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  out.close();
  if (!out) FailFile("cannot write", path, errno);
}

void MakeDirectories(const std::string& path) {
  std::error_code error;
  fs::create_directories(path, error);
  if (error) throw std::runtime_error("cannot create directory " + path + ": " + error.message());
}

// Gives back owner permissions on every directory of a tree a test may have
// locked, so the tree can be removed.
void MakeTreeRemovable(const fs::path& directory) {
  ::chmod(directory.c_str(), 0700);
  std::error_code error;
  for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
    std::error_code statusError;
    if (it->symlink_status(statusError).type() == fs::file_type::directory) MakeTreeRemovable(it->path());
  }
}

}  // namespace

TempGameDirectory::TempGameDirectory() {
  const char* tmp = std::getenv("TMPDIR");
  std::string base = (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
  if (base.back() != '/') base += '/';
  std::string name = base + "brimlo-game-XXXXXX";
  if (::mkdtemp(name.data()) == nullptr) FailFile("cannot make a temporary directory", name, errno);
  path_ = name + "/";
}

TempGameDirectory::~TempGameDirectory() {
  std::error_code error;
  fs::remove_all(path_, error);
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
  WriteFile(relative, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

std::vector<std::uint8_t> TempGameDirectory::ReadFile(const std::string& relative) const {
  const std::string path = path_ + relative;
  std::ifstream in(path, std::ios::binary);
  if (!in) FailFile("cannot open", path, errno);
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
    if (slot.saveName) {
      std::vector<std::uint8_t> name(slot.saveName->begin(), slot.saveName->end());
      name.push_back(0);
      WriteBytesToFile(directory + slot.saveNameFile, name.data(), name.size());
    }
    if (slot.saveTree) WriteBytesToFile(directory + slot.saveTreeFile, slot.saveTree->data(), slot.saveTree->size());
  }
}

}  // namespace brimlo::test
