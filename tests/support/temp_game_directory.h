#pragma once
// Game directories on disk: a temporary one that cleans up after itself, and
// the slot directories with their SAVENAME.TXT and SAVETREE.DAT written into
// any directory.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brimlo::test {

/// A fresh temporary game directory (mkdtemp under $TMPDIR or /tmp; on
/// Windows, a new folder in the user's temporary folder), removed
/// with everything in it when destroyed, even where a test took away write
/// permission. Failures throw std::runtime_error naming the path.
class TempGameDirectory {
 public:
  TempGameDirectory();
  ~TempGameDirectory();
  TempGameDirectory(const TempGameDirectory&) = delete;
  TempGameDirectory& operator=(const TempGameDirectory&) = delete;

  /// The absolute path of the directory, ending in '/'.
  const std::string& Path() const { return path_; }
  /// Writes bytes to Path() + relative (e.g. "SAVE0/SAVETREE.DAT"), replacing
  /// any file there and creating the parent directories.
  void WriteFile(const std::string& relative, const std::vector<std::uint8_t>& bytes) const;
  void WriteFile(const std::string& relative, std::string_view bytes) const;
  /// The whole content of Path() + relative.
  std::vector<std::uint8_t> ReadFile(const std::string& relative) const;
  /// Creates Path() + relative and its parents; an existing directory is fine.
  void MakeDirectory(const std::string& relative) const;

 private:
  std::string path_;
};

/// One slot directory of a game directory.
struct SlotFiles {
  std::string directory;                           // e.g. "SAVE0" or "save3"
  std::optional<std::string> saveName;             // written with one zero byte after it
  std::optional<std::vector<std::uint8_t>> saveTree;
  std::string saveNameFile = "SAVENAME.TXT";
  std::string saveTreeFile = "SAVETREE.DAT";
};

/// Writes a game directory: creates gameDirectory if needed, then each slot
/// directory with the files it is given (a slot with neither file is an empty
/// directory). Throws std::runtime_error naming the path on any failure.
void WriteGameDirectory(const std::string& gameDirectory, const std::vector<SlotFiles>& slots);

/// The names in a directory, sorted, without "." and ".."; none when it
/// cannot be read.
std::vector<std::string> DirectoryEntries(const std::string& path);

}  // namespace brimlo::test
