/*
 * Turns the arguments into one CommandLine in a single pass from left to right, and builds the
 * usage and version texts. A leading command word is taken off first, because it decides which
 * options are known and what the first name means. The pass goes on after a bad argument, what
 * only the whole line can show is checked after it, and the action is chosen last.
 */
#include "shell/command_line.h"

#ifndef BRIMLO_VERSION
#error "BRIMLO_VERSION must hold the program's version (set by CMakeLists.txt)"
#endif

namespace brimlo {

namespace {

// The slot a --slot option gives: "1" to "6".
int SlotNumber(std::string_view text) { return text.size() == 1 && text[0] >= '1' && text[0] <= '6' ? text[0] - '0' : 0; }

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string_view>& given) {
  CommandLine line;
  std::vector<std::string_view> arguments = given;
  std::string_view command;
  // Only the first argument can be a command: in "--no-backup import" the word "import" is a game
  // directory.
  if (!arguments.empty() && (arguments.front() == "export" || arguments.front() == "import")) {
    command = arguments.front();
    arguments.erase(arguments.begin());
  }
  bool slotGiven = false;
  bool documentGiven = false;
  bool help = false;
  bool version = false;
  bool optionsEnded = false;
  int directories = 0;
  // Keeps the first error and drops later ones; a text in line.error is what makes the action a
  // usage error at the end.
  const auto fail = [&line](std::string error) {
    if (line.error.empty()) line.error = std::move(error);
  };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    // An empty argument is a name too; as the game directory it reads the same as none given.
    if (optionsEnded || argument.size() < 2 || argument.front() != '-') {
      // A lone "-" is a name (standard input for a document), as for most tools.
      if (command == "import" && !documentGiven) {
        // An import's first name is its document; the one after it the game directory.
        line.document = std::string(argument);
        // A flag rather than a test of line.document, so that an empty first name still counts as
        // the document and the next name is the directory.
        documentGiven = true;
      } else if (++directories == 1) {
        line.gameDirectory = std::string(argument);
      } else {
        fail("more than one game directory given");
      }
    } else if (argument == "--") {
      // Later arguments are all names, even a second "--": after it, "-x" is a directory or
      // document.
      optionsEnded = true;
    } else if (argument.starts_with("--")) {
      if (argument == "--help") {
        help = true;
      } else if (argument == "--version") {
        version = true;
      } else if (argument == "--no-backup" && command != "export") {
        // With export the condition above fails, and the option ends as an unknown one.
        line.backUp = false;
      } else if (!command.empty() && (argument == "--slot" || argument.starts_with("--slot="))) {
        std::string_view value;
        if (argument == "--slot") {
          // The next argument is the value whatever it looks like: "--slot --compact" is refused
          // as a bad slot number. When nothing follows, the value stays empty and is refused too.
          if (i + 1 < arguments.size()) value = arguments[++i];
        } else {
          // Skips the 7 characters of "--slot=", so "--slot=3" leaves "3".
          value = argument.substr(7);
        }
        // SlotNumber gives 0 for "", "7" or "03". A repeated option overwrites the slot, but the
        // error of an earlier bad one stays.
        line.slot = SlotNumber(value);
        slotGiven = true;
        if (line.slot == 0) fail("--slot takes a slot number from 1 to 6, not '" + std::string(value) + "'");
      } else if (command == "export" && argument == "--compact") {
        line.compact = true;
      } else if (command == "import" && argument == "--dry-run") {
        line.dryRun = true;
      } else {
        fail("unknown option '" + std::string(argument) + "'");
      }
    } else {
      // Each letter stands alone: "-hx" asks for help and also fails on '-x', and the error wins.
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
  // Help and version need neither slot nor document, so "export --help" works. With both missing,
  // the slot is the one told.
  if (!command.empty() && !help && !version) {
    if (!slotGiven) fail(std::string(command) + " needs --slot N, the slot number from 1 to 6");
    if (command == "import" && !documentGiven) fail("import needs the document's file, or - for standard input");
  }
  // The order of these tests is the precedence; when none holds, the action stays kEdit.
  if (!line.error.empty()) {
    line.action = CommandAction::kUsageError;
  } else if (help) {
    line.action = CommandAction::kHelp;
  } else if (version) {
    line.action = CommandAction::kVersion;
  } else if (command == "export") {
    line.action = CommandAction::kExport;
  } else if (command == "import") {
    line.action = CommandAction::kImport;
  }
  return line;
}

// Written by hand apart from the parser: an option added or renamed there must be changed here as
// well.
std::string UsageText() {
  return "Usage: brimlo [OPTIONS] [GAME-DIRECTORY]\n"
         "       brimlo export --slot N [--compact] [GAME-DIRECTORY]\n"
         "       brimlo import --slot N [--dry-run] [--no-backup] FILE [GAME-DIRECTORY]\n"
         "Edits a Daggerfall save game in GAME-DIRECTORY (by default the current\n"
         "directory), the directory that holds SAVE0 to SAVE5.\n"
         "\n"
         "  -h, --help       print this text and exit\n"
         "  -V, --version    print the version and exit\n"
         "      --no-backup  do not copy SAVETREE.DAT to SAVETREE.BAK before the\n"
         "                   first change to it\n"
         "\n"
         "export writes the player, items and monsters of save slot N (1 to 6, as\n"
         "the slot list numbers them) as a JSON document to standard output.\n"
         "import changes slot N's save to match such a document, read from FILE\n"
         "(- for standard input); records and fields the document leaves out stay\n"
         "as they are. Every value is checked first: a document with any problem\n"
         "is refused with exit status 1, and nothing is written. Each change is\n"
         "told on standard error, one line a field.\n"
         "\n"
         "      --slot N     the save slot, 1 to 6 (export and import)\n"
         "      --compact    export: write the document on one line\n"
         "      --dry-run    import: tell the changes on standard output, write nothing\n";
}

// BRIMLO_VERSION has to expand to a quoted string; a bare number would not compile here.
std::string VersionText() { return std::string("brimlo ") + BRIMLO_VERSION + "\n"; }

}  // namespace brimlo
