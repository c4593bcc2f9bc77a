#include "e2e_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "demo_game.h"

namespace brimlo::e2e {
namespace {

namespace fs = std::filesystem;
using brimlo::test::SlotFiles;

std::string ReadWholeFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

std::vector<DemoSlot> MakeDemoLikeGame(const TempGameDirectory& game) {
  std::vector<SlotFiles> files;
  std::vector<DemoSlot> slots;
  int key = 1;
  for (brimlo::demo::DemoGameSlot& demo : brimlo::demo::MakeDemoGameSlots()) {
    slots.push_back({std::to_string(key++), demo.files.directory, demo.files.saveName.value_or(""), demo.playerName,
                     demo.className, demo.files.saveTreeFile});
    files.push_back(std::move(demo.files));
  }
  brimlo::test::WriteGameDirectory(game.Path(), files);
  return slots;
}

void WriteSingleSlotGame(const TempGameDirectory& game, const std::vector<std::uint8_t>& saveTree) {
  game.WriteFile("SAVE0/SAVENAME.TXT", std::string("Test save\0", 10));
  game.WriteFile("SAVE0/SAVETREE.DAT", saveTree);
}

void OpenSlotOneAndAppendToGold(TmuxSession& session, std::int32_t gold, char digit) {
  session.WaitForRow(10, "  6. ");
  session.Choose("1");
  session.WaitForRow(2, "Name:      Lyra Venn ");
  session.Choose("7");
  session.WaitForRow(1, "Which do you want to change (0 to Exit)");
  session.Choose("8");
  const std::string shown = std::to_string(gold);
  session.WaitForCursor(24 + static_cast<int>(shown.size()), 10);
  session.Type(std::string(1, digit));
  session.Press({"Enter"});
  session.WaitForRow(10, "8. Gold                " + shown + digit);
  session.Choose("0");
  session.WaitForRow(2, "Name:      Lyra Venn ");
  session.WaitForCursor(1, 15);
}

FileTree SnapshotTree(const std::string& root) {
  FileTree tree;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    const std::string relative = fs::relative(entry.path(), root).string();
    const fs::file_status status = entry.symlink_status();
    if (fs::is_directory(status)) {
      tree[relative] = "dir";
    } else if (fs::is_fifo(status)) {
      tree[relative] = "fifo";
    } else if (fs::is_regular_file(status)) {
      struct stat st {};
      ::stat(entry.path().c_str(), &st);
      char mode[16];
      std::snprintf(mode, sizeof mode, "%04o ", static_cast<unsigned>(st.st_mode & 07777));
      tree[relative] = "file " + std::string(mode) + ReadWholeFile(entry.path());
    } else {
      tree[relative] = "other";
    }
  }
  return tree;
}

std::string TreeDifferences(const FileTree& before, const FileTree& after) {
  std::string out;
  for (const auto& [path, what] : before) {
    const auto found = after.find(path);
    if (found == after.end()) {
      out += path + ": removed\n";
    } else if (found->second != what) {
      out += path + ": changed (" + std::to_string(what.size()) + " bytes of record before, " +
             std::to_string(found->second.size()) + " after)\n";
    }
  }
  for (const auto& [path, what] : after) {
    if (!before.contains(path)) out += path + ": added\n";
  }
  return out;
}

std::string ByteDifferences(const std::vector<std::uint8_t>& expected, const std::vector<std::uint8_t>& actual,
                            std::int64_t anchor) {
  std::string out;
  if (expected.size() != actual.size()) {
    out += "size " + std::to_string(actual.size()) + ", expected " + std::to_string(expected.size()) + "\n";
  }
  int shown = 0;
  const std::size_t common = std::min(expected.size(), actual.size());
  for (std::size_t i = 0; i < common && shown < 12; ++i) {
    if (expected[i] == actual[i]) continue;
    char line[96];
    std::snprintf(line, sizeof line, "byte %zu (anchor %+lld): 0x%02X, expected 0x%02X\n", i,
                  static_cast<long long>(static_cast<std::int64_t>(i) - anchor), actual[i], expected[i]);
    out += line;
    ++shown;
  }
  return out;
}

Line Line::RuntimeError(int code, std::string fileName) {
  Line line;
  line.errorCode_ = code;
  line.fileName_ = std::move(fileName);
  return line;
}

bool Line::Matches(const std::string& actual) const {
  if (errorCode_ < 0) return actual == text_;
  const std::string start = "Runtime error " + std::to_string(errorCode_) + " at ";
  return actual.starts_with(start) && actual.size() > start.size() + 1 && actual.ends_with(".") &&
         actual.find(fileName_) != std::string::npos;
}

std::string Line::Describe() const {
  if (errorCode_ < 0) return "\"" + text_ + "\"";
  return "\"Runtime error " + std::to_string(errorCode_) + " at <a place naming " + fileName_ + ">.\"";
}

void ExpectPaneAfterExit(const TmuxSession& session, int paneRows, const std::vector<Line>& lastScreen) {
  std::vector<Line> expected = lastScreen;
  expected.emplace_back(kShellPrompt);
  const PaneRows pane = session.JoinedLines();
  const std::size_t visible = std::min(expected.size(), static_cast<std::size_t>(paneRows));
  const std::size_t first = expected.size() - visible;

  bool same = pane.size() == visible;
  for (std::size_t i = 0; same && i < visible; ++i) same = expected[first + i].Matches(pane[i]);
  if (same) return;
  std::string wanted;
  for (std::size_t i = first; i < expected.size(); ++i) wanted += expected[i].Describe() + "\n";
  ADD_FAILURE() << "the pane after the program's end is not its last screen with the prompt below it\n"
                << "expected lines:\n"
                << wanted << "pane:\n"
                << FormatRows(pane);
}

std::vector<Line> MainMenuRows(std::string_view name, std::string_view className) {
  return {kTitle,
          "Name:      " + std::string(name) + " ",
          "Class:     " + std::string(className) + " ",
          " ",
          "Which do you wish to edit (0 to exit)",
          "1. Player info",
          "2. Player Attributes",
          "3. Important skills",
          "4. Skill info",
          "5. Skill use Counters",
          "6. Advantages and Disadvantages",
          "7. Save Game Variables",
          "8. Monster Editor",
          "9. Item Editor"};
}

void ExpectTerminalRestored(const TmuxSession& session) {
  EXPECT_EQ(session.TerminalSettingsAfter(), session.TerminalSettingsBefore())
      << "the terminal settings (stty -g) after the run differ from those before it";
}

}  // namespace brimlo::e2e
