#pragma once
// The command line: brimlo [OPTIONS] [GAME-DIRECTORY], or one of the
// commands for scripts, brimlo export ... and brimlo import ....
#include <string>
#include <string_view>
#include <vector>

namespace brimlo {

/// What the command line asks for.
enum class CommandAction {
  kEdit,        // run the editor
  kHelp,        // print the usage text to standard output, exit 0
  kVersion,     // print the version to standard output, exit 0
  kUsageError,  // print the error and the usage text to standard error, exit 2
  kExport,      // write the slot's save as a JSON document to standard output
  kImport,      // change the slot's save to match a JSON document
};

struct CommandLine {
  CommandAction action = CommandAction::kEdit;
  /// The game directory as given; empty when none was (the current directory).
  std::string gameDirectory;
  /// False with --no-backup.
  bool backUp = true;
  /// For kUsageError: what was wrong, e.g. "unknown option '-x'".
  std::string error;
  /// For kExport and kImport: the slot, 1 to 6 (--slot N).
  int slot = 0;
  /// For kExport: --compact, the document on one line.
  bool compact = false;
  /// For kImport: --dry-run, and the document's file ("-": standard input).
  bool dryRun = false;
  std::string document;
};

/// Exit status of a usage error.
inline constexpr int kUsageExitStatus = 2;

/// Reads the arguments after the program name. Options: -h/--help,
/// -V/--version, --no-backup; short options may be bundled ("-hV"); "--"
/// ends the options, so that a directory may start with '-'. At most one
/// game directory. Any error wins over help and version; help wins over
/// version. A first argument "export" or "import" names a command:
///   export --slot N [--compact] [GAME-DIRECTORY]
///   import --slot N [--dry-run] [--no-backup] FILE [GAME-DIRECTORY]
/// (--slot=N too); -h/--help and -V/--version act there as well.
CommandLine ParseCommandLine(const std::vector<std::string_view>& arguments);

/// The usage text, ending in a line end.
std::string UsageText();

/// "brimlo <version>" and a line end.
std::string VersionText();

}  // namespace brimlo
