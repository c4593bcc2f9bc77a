/*
 * Checks how arguments become a CommandLine and what the usage text has to contain. A table pairs
 * argument lists with the action, directory, backup flag and error expected from ParseCommandLine,
 * and one loop compares all four for each row. The second test inspects the string UsageText
 * returns. No directory is created, so paths such as /games/dagger are only text here.
 */
#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace brimlo {
namespace {

TEST(ParseCommandLine, ReadsOptionsAndOneGameDirectory) {
  struct Case {
    std::vector<std::string_view> arguments;
    CommandAction action;
    std::string gameDirectory;
    bool backUp;
    std::string error;
  };
  // Rows follow the field order of Case. What was read before an error still counts: {"a", "b"}
  // fails but keeps "a" as the directory. In "-hq" the letters are taken one by one, so h is
  // accepted and '-q' is reported, ahead of the later "-z".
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
    std::string described;
    // The brackets keep argument borders visible in a failure: {"--", "-h"} is traced as brimlo
    // [--] [-h].
    for (const std::string_view argument : c.arguments) described += " [" + std::string(argument) + "]";
    SCOPED_TRACE("brimlo" + described);
    const CommandLine line = ParseCommandLine(c.arguments);
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.gameDirectory, c.gameDirectory);
    EXPECT_EQ(line.backUp, c.backUp);
    EXPECT_EQ(line.error, c.error);
  }
}

TEST(UsageText, NamesEveryOption) {
  const std::string usage = UsageText();
  // The newline inside the expected prefix makes this the entire first line.
  EXPECT_TRUE(usage.starts_with("Usage: brimlo [OPTIONS] [GAME-DIRECTORY]\n"));
  for (const char* option : {"-h, --help", "-V, --version", "--no-backup"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
  EXPECT_TRUE(usage.ends_with("\n"));
}

}  // namespace
}  // namespace brimlo
