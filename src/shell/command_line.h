#pragma once
// The command line: brimlo [OPTIONS] [GAME-DIRECTORY].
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
};

struct CommandLine {
  CommandAction action = CommandAction::kEdit;
  /// The game directory as given; empty when none was (the current directory).
  std::string gameDirectory;
  /// False with --no-backup.
  bool backUp = true;
  /// For kUsageError: what was wrong, e.g. "unknown option '-x'".
  std::string error;
};

/// Exit status of a usage error.
inline constexpr int kUsageExitStatus = 2;

/// Reads the arguments after the program name. Options: -h/--help,
/// -V/--version, --no-backup; short options may be bundled ("-hV"); "--"
/// ends the options, so that a directory may start with '-'. At most one
/// game directory. Any error wins over help and version; help wins over
/// version.
CommandLine ParseCommandLine(const std::vector<std::string_view>& arguments);

/// The usage text, ending in a line end.
std::string UsageText();

/// "brimlo <version>" and a line end.
std::string VersionText();

}  // namespace brimlo
