/*
 * Turns the arguments into a CommandLine in one pass, then chooses the action from what the pass
 * collected. The loop only sets flags and records an error, so the order of options before "--"
 * does not affect the action. The two functions at the end build the texts for help and version.
 */
#include "shell/command_line.h"

#ifndef BRIMLO_VERSION
#error "BRIMLO_VERSION must hold the program's version (set by CMakeLists.txt)"
#endif

namespace brimlo {

CommandLine ParseCommandLine(const std::vector<std::string_view>& arguments) {
  CommandLine line;
  bool help = false;
  bool version = false;
  bool optionsEnded = false;
  int directories = 0;
  // Keeps the first error while parsing goes on: "-x a b" reports '-x', not the second directory.
  const auto fail = [&line](std::string error) {
    if (line.error.empty()) line.error = std::move(error);
  };
  for (const std::string_view argument : arguments) {
    // An empty argument also counts as a directory, which is why a counter, not an empty
    // gameDirectory, detects a second one.
    if (optionsEnded || argument.size() < 2 || argument.front() != '-') {
      // A lone "-" is a directory name, as for most tools.
      if (++directories == 1) {
        line.gameDirectory = std::string(argument);
      } else {
        fail("more than one game directory given");
      }
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument.starts_with("--")) {
      if (argument == "--help") {
        help = true;
      } else if (argument == "--version") {
        version = true;
      } else if (argument == "--no-backup") {
        line.backUp = false;
      } else {
        fail("unknown option '" + std::string(argument) + "'");
      }
    } else {
      // One bad letter spoils the bundle: "-hx" sets help, yet the error for 'x' makes it a usage
      // error.
      for (const char option : argument.substr(1)) {
        if (option == 'h') {
          help = true;
        } else if (option == 'V') {
          version = true;
        } else {
          fail(std::string("unknown option '-") + option + "'");
        }
      }
    }
  }
  if (!line.error.empty()) {
    line.action = CommandAction::kUsageError;
  } else if (help) {
    line.action = CommandAction::kHelp;
  } else if (version) {
    line.action = CommandAction::kVersion;
  }
  return line;
}

std::string UsageText() {
  return "Usage: brimlo [OPTIONS] [GAME-DIRECTORY]\n"
         "Edits a Daggerfall save game in GAME-DIRECTORY (by default the current\n"
         "directory), the directory that holds SAVE0 to SAVE5.\n"
         "\n"
         "  -h, --help       print this text and exit\n"
         "  -V, --version    print the version and exit\n"
         "      --no-backup  do not copy SAVETREE.DAT to SAVETREE.BAK before the\n"
         "                   first change to it\n";
}

std::string VersionText() { return std::string("brimlo ") + BRIMLO_VERSION + "\n"; }

}  // namespace brimlo
