/*
 * Checks how ParseCommandLine turns a list of arguments into a CommandLine, and what UsageText
 * says. Two tests walk a table of cases: each row holds the arguments and the expected fields, and
 * a loop parses the arguments and compares the fields one at a time. The first table covers
 * editing, help, version and their errors; the second covers the export and import commands and
 * also compares the slot, the document and their flags. The last test looks only at the usage
 * text.
 */
#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace brimlo {
namespace {

// "brimlo [a] [b]": a command line as a test's trace shows it.
std::string Described(const std::vector<std::string_view>& arguments) {
  // An empty argument list gives just "brimlo".
  std::string described = "brimlo";
  // The brackets keep the bounds of each argument visible, so {"--", "-h"} reads "brimlo [--]
  // [-h]" and an empty argument would still show as "[]". The copy into std::string is needed
  // because a string literal and a string_view can't be joined with +.
  for (const std::string_view argument : arguments) described += " [" + std::string(argument) + "]";
  return described;
}

TEST(ParseCommandLine, ReadsOptionsAndOneGameDirectory) {
  struct Case {
    // These views point at string literals, which outlive the test, so no row has to own its text.
    std::vector<std::string_view> arguments;
    CommandAction action;
    // Compared as typed, trailing slash included. A directory read before an error is kept: "a",
    // "b" fails but still expects "a".
    std::string gameDirectory;
    // True unless --no-backup was accepted; the rejected "--no-backup=yes" leaves it true.
    bool backUp;
    std::string error;
  };
  // Short options may share one dash and are taken letter by letter. In "-hq", "-z" the h is known
  // and q is the first unknown letter, so the error names '-q', not '-hq' or '-z'. Help beats
  // version in either order, as "--version", "-h" and "-Vh" show. Long names must be whole:
  // "--vers" isn't taken for "--version".
  const Case cases[] = {
      {{}, CommandAction::kEdit, "", true, ""},
      {{"dagger"}, CommandAction::kEdit, "dagger", true, ""},
      {{"--no-backup", "/games/dagger/"}, CommandAction::kEdit, "/games/dagger/", false, ""},
      {{"/games/dagger", "--no-backup"}, CommandAction::kEdit, "/games/dagger", false, ""},
      {{"-"}, CommandAction::kEdit, "-", true, ""},
      // "--" ends the options: what follows is a directory, whatever it looks like.
      {{"--", "-h"}, CommandAction::kEdit, "-h", true, ""},
      {{"--no-backup", "--", "--version"}, CommandAction::kEdit, "--version", false, ""},
      {{"-h"}, CommandAction::kHelp, "", true, ""},
      {{"dagger", "--help"}, CommandAction::kHelp, "dagger", true, ""},
      {{"-V"}, CommandAction::kVersion, "", true, ""},
      {{"--version"}, CommandAction::kVersion, "", true, ""},
      {{"--version", "-h"}, CommandAction::kHelp, "", true, ""},
      {{"-Vh"}, CommandAction::kHelp, "", true, ""},
      // Errors win over help and version; the first one is reported.
      {{"-x"}, CommandAction::kUsageError, "", true, "unknown option '-x'"},
      {{"--help", "--frob"}, CommandAction::kUsageError, "", true, "unknown option '--frob'"},
      {{"-hq", "-z"}, CommandAction::kUsageError, "", true, "unknown option '-q'"},
      {{"--no-backup=yes"}, CommandAction::kUsageError, "", true, "unknown option '--no-backup=yes'"},
      {{"--vers"}, CommandAction::kUsageError, "", true, "unknown option '--vers'"},
      {{"a", "b"}, CommandAction::kUsageError, "a", true, "more than one game directory given"},
      {{"--", "a", "-b"}, CommandAction::kUsageError, "a", true, "more than one game directory given"},
  };
  for (const Case& c : cases) {
    // Adds the command line to any failure in this pass of the loop; without it a failure wouldn't
    // tell which row broke.
    SCOPED_TRACE(Described(c.arguments));
    const CommandLine line = ParseCommandLine(c.arguments);
    // EXPECT rather than ASSERT, so one wrong field doesn't hide the others or the rows after it.
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.gameDirectory, c.gameDirectory);
    EXPECT_EQ(line.backUp, c.backUp);
    EXPECT_EQ(line.error, c.error);
  }
}

// export --slot N [--compact] [GAME-DIRECTORY] and
// import --slot N [--dry-run] [--no-backup] FILE [GAME-DIRECTORY].
TEST(ParseCommandLine, ReadsTheExportAndImportCommands) {
  // Rows fill the fields by position, so reordering them changes what the rows mean. A row may
  // stop early and take the defaults, but one that sets a later field must spell out those before
  // it.
  struct Case {
    std::vector<std::string_view> arguments;
    CommandAction action;
    // 0 stands for no valid slot read. A valid one survives a later error: import with --slot 1
    // and no file still expects 1.
    int slot;
    // Filled only by import; the export rows all expect it empty.
    std::string document;
    std::string gameDirectory;
    bool compact = false;
    bool dryRun = false;
    bool backUp = true;
    std::string error = "";
  };
  using enum CommandAction;
  // A std::string, so that rows can append the rejected text with +. A missing value and an empty
  // one both end in ''.
  const std::string badSlot = "--slot takes a slot number from 1 to 6, not ";
  // The word after --slot is its value even when it starts with a dash, so "-1" is a bad slot, not
  // an unknown option. "01" is refused although it would count as 1. Parsing goes on after an
  // error: in "--slot", "1" with no command, the option is unknown and "1" still becomes the game
  // directory. A bare "import" lacks both slot and file, and the slot is reported.
  const Case cases[] = {
      {{"export", "--slot", "1"}, kExport, 1, "", ""},
      {{"export", "--slot=6", "--compact", "dagger"}, kExport, 6, "", "dagger", true},
      {{"export", "dagger", "--slot", "2"}, kExport, 2, "", "dagger"},
      {{"import", "--slot", "3", "edits.json"}, kImport, 3, "edits.json", ""},
      // The first name is the document, the second the game directory; "-" is standard input.
      {{"import", "--slot", "3", "-", "dagger"}, kImport, 3, "-", "dagger"},
      {{"import", "edits.json", "--slot=4", "--dry-run", "dagger"}, kImport, 4, "edits.json", "dagger", false, true},
      {{"import", "--no-backup", "--slot", "5", "edits.json"}, kImport, 5, "edits.json", "", false, false, false},
      {{"import", "--slot", "1", "--", "-edits", "-dagger"}, kImport, 1, "-edits", "-dagger"},
      {{"export", "--slot", "1", "--", "--compact"}, kExport, 1, "", "--compact"},
      // Help and version act inside a command, which then needs nothing else.
      {{"export", "--help"}, kHelp, 0, "", ""},
      {{"import", "-h"}, kHelp, 0, "", ""},
      {{"import", "--slot", "2", "--version"}, kVersion, 2, "", ""},
      {{"export", "-V", "--help"}, kHelp, 0, "", ""},
      // A bad slot.
      {{"export", "--slot", "0"}, kUsageError, 0, "", "", false, false, true, badSlot + "'0'"},
      {{"export", "--slot=7"}, kUsageError, 0, "", "", false, false, true, badSlot + "'7'"},
      {{"export", "--slot", "12"}, kUsageError, 0, "", "", false, false, true, badSlot + "'12'"},
      {{"export", "--slot", "01"}, kUsageError, 0, "", "", false, false, true, badSlot + "'01'"},
      {{"export", "--slot", "-1"}, kUsageError, 0, "", "", false, false, true, badSlot + "'-1'"},
      {{"export", "--slot", "one"}, kUsageError, 0, "", "", false, false, true, badSlot + "'one'"},
      {{"export", "--slot="}, kUsageError, 0, "", "", false, false, true, badSlot + "''"},
      {{"export", "--slot"}, kUsageError, 0, "", "", false, false, true, badSlot + "''"},
      // What a command needs.
      {{"export"}, kUsageError, 0, "", "", false, false, true, "export needs --slot N, the slot number from 1 to 6"},
      {{"export", "dagger"}, kUsageError, 0, "", "dagger", false, false, true,
       "export needs --slot N, the slot number from 1 to 6"},
      {{"import", "edits.json"}, kUsageError, 0, "edits.json", "", false, false, true,
       "import needs --slot N, the slot number from 1 to 6"},
      {{"import", "--slot", "1"}, kUsageError, 1, "", "", false, false, true,
       "import needs the document's file, or - for standard input"},
      {{"import", "--slot", "1", "edits.json", "a", "b"}, kUsageError, 1, "edits.json", "a", false, false, true,
       "more than one game directory given"},
      {{"export", "--slot", "1", "a", "b"}, kUsageError, 1, "", "a", false, false, true,
       "more than one game directory given"},
      // Each option only where it means something.
      {{"export", "--slot", "1", "--dry-run"}, kUsageError, 1, "", "", false, false, true,
       "unknown option '--dry-run'"},
      {{"export", "--slot", "1", "--no-backup"}, kUsageError, 1, "", "", false, false, true,
       "unknown option '--no-backup'"},
      {{"import", "--slot", "1", "--compact", "edits.json"}, kUsageError, 1, "edits.json", "", false, false, true,
       "unknown option '--compact'"},
      {{"--slot", "1"}, kUsageError, 0, "", "1", false, false, true, "unknown option '--slot'"},
      {{"--compact"}, kUsageError, 0, "", "", false, false, true, "unknown option '--compact'"},
      {{"--dry-run"}, kUsageError, 0, "", "", false, false, true, "unknown option '--dry-run'"},
      // A command is the first argument only.
      {{"dagger", "export"}, kUsageError, 0, "", "dagger", false, false, true, "more than one game directory given"},
      {{"--", "export"}, kEdit, 0, "", "export"},
      // Errors win over help and over what is missing; the first one is reported.
      {{"export", "--slot", "9", "--help"}, kUsageError, 0, "", "", false, false, true, badSlot + "'9'"},
      {{"import", "--help", "--frob"}, kUsageError, 0, "", "", false, false, true, "unknown option '--frob'"},
      {{"import", "-x"}, kUsageError, 0, "", "", false, false, true, "unknown option '-x'"},
      {{"import"}, kUsageError, 0, "", "", false, false, true, "import needs --slot N, the slot number from 1 to 6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Described(c.arguments));
    const CommandLine line = ParseCommandLine(c.arguments);
    EXPECT_EQ(line.action, c.action);
    // Rows that expect no error compare against the empty string, so a stray message beside a
    // valid action fails too.
    EXPECT_EQ(line.error, c.error);
    EXPECT_EQ(line.slot, c.slot);
    EXPECT_EQ(line.document, c.document);
    EXPECT_EQ(line.gameDirectory, c.gameDirectory);
    EXPECT_EQ(line.compact, c.compact);
    EXPECT_EQ(line.dryRun, c.dryRun);
    EXPECT_EQ(line.backUp, c.backUp);
  }
}

TEST(UsageText, NamesEveryOption) {
  const std::string usage = UsageText();
  // Pins the opening synopsis word for word, line breaks included; it's also where --slot is
  // checked, as the loop below leaves it out.
  EXPECT_TRUE(usage.starts_with("Usage: brimlo [OPTIONS] [GAME-DIRECTORY]\n"
                                "       brimlo export --slot N [--compact] [GAME-DIRECTORY]\n"
                                "       brimlo import --slot N [--dry-run] [--no-backup] FILE [GAME-DIRECTORY]\n"));
  // The paired entries require the short and long names to stand together in that form. The option
  // is streamed into the failure message because the comparison itself would show only positions.
  for (const char* option : {"-h, --help", "-V, --version", "--no-backup", "--compact", "--dry-run"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
  EXPECT_TRUE(usage.ends_with("\n"));
}

}  // namespace
}  // namespace brimlo
