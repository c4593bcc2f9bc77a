// brimlo [OPTIONS] [GAME-DIRECTORY]: edits one save slot of the game directory.
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "base/defer_interrupts.h"
#include "base/runtime_error.h"
#include "base/system_edges.h"
#include "console/console.h"
#include "console/terminal.h"
#include "savefile/host_paths.h"
#include "shell/command_line.h"
#include "shell/scripting.h"
#include "shell/start_up.h"

namespace {

// Runs one session; a runtime error leaves its screen behind, then its
// message is printed below it once the terminal is back as it was found.
// The owner restores the terminal on the ways out that pass no close here:
// its destructor as the scope is left, its terminate handler for an
// exception nobody catches. The save's fate decides the exit status: once
// the session has ended with every store made, a failure to draw the last
// screen is told but leaves the status as the session gave it.
int RunBrimlo(const brimlo::StartUpOptions& options) {
  brimlo::HostConsoleOwner host;
  brimlo::Console& console = host.console;
  brimlo::RuntimeError failure{0, {}};
  bool sessionEnded = false;
  int code = 0;
  try {
    code = brimlo::RunStartUp(console, brimlo::SystemHost(), options);
    sessionEnded = true;
    brimlo::ShowFinalScreen(console);
    brimlo::CloseHostConsole();
    return code;
  } catch (const brimlo::RuntimeError& error) {
    failure = error;
  } catch (const std::bad_alloc&) {
    failure = {brimlo::kOutOfMemory, "allocating memory"};
  }
  if (!sessionEnded) {
    try {
      brimlo::ShowFinalScreen(console);
    } catch (...) {
      // The terminal itself may be what failed; the message below still goes out.
    }
  }
  brimlo::CloseHostConsole();
  brimlo::PrintError(brimlo::RuntimeErrorMessage(failure) + "\n");
  // A Ctrl-C that came while a failed write was held back ends the program
  // now, by its signal, after the message.
  brimlo::ReleaseHeldInterrupts();
  return sessionEnded ? code : failure.code;
}

// Prints text on standard error and gives the exit status `code`.
int EndWithMessage(const std::string& text, int code) {
  brimlo::PrintError(text);
  return code;
}

// Standard output not taking what the program prints (a full disk, a
// closed descriptor) is a failed write like any other.
brimlo::RuntimeError OutputFailure(int error) {
  return {brimlo::HostErrorCode(brimlo::HostOperation::kWrite, error),
          std::string("writing to standard output (") + std::strerror(error) + ")"};
}

// Prints the text that --help and --version ask for (or the end of a
// document), and is done with standard output; its failure has its runtime
// error on standard error, its code as the status.
int PrintRequestedText(const std::string& text) {
  const int error = brimlo::PrintOutput(text);
  if (error == 0) return 0;
  const brimlo::RuntimeError failure = OutputFailure(error);
  return EndWithMessage(brimlo::RuntimeErrorMessage(failure) + "\n", failure.code);
}

// Runs export or import: no terminal, the document on standard output or
// read from a file or standard input, messages on standard error. A runtime
// error ends it with its message and code; an interrupt held back during a
// store that failed ends the program by its signal after the message.
int RunScriptCommand(const brimlo::CommandLine& line, const std::string& gameDirectory) {
  brimlo::ScriptOptions options;
  options.gameDirectory = gameDirectory;
  options.slot = line.slot;
  options.compact = line.compact;
  options.dryRun = line.dryRun;
  options.backUp = line.backUp;
  brimlo::ScriptResult result;
  try {
    if (line.action == brimlo::CommandAction::kExport) {
      // The document goes out as it is made; standard output not taking a
      // part ends the export as any failed write does.
      result = brimlo::RunExport(brimlo::SystemHost(), options, [](std::string_view part) {
        const int error = brimlo::PrintOutputPart(part);
        if (error != 0) throw OutputFailure(error);
      });
      if (result.status == 0) {
        // Done with standard output: what only its close reports counts too.
        const int printed = PrintRequestedText(std::string());
        if (printed != 0) return printed;
      }
    } else {
      const std::string document = brimlo::ReadDocument(brimlo::SystemHost(), line.document);
      result = brimlo::RunImport(brimlo::SystemHost(), options, document);
    }
  } catch (const brimlo::RuntimeError& error) {
    brimlo::PrintError(brimlo::RuntimeErrorMessage(error) + "\n");
    brimlo::ReleaseHeldInterrupts();
    return error.code;
  } catch (const std::bad_alloc&) {
    brimlo::PrintError(brimlo::RuntimeErrorMessage({brimlo::kOutOfMemory, "allocating memory"}) + "\n");
    return brimlo::kOutOfMemory;
  }
  // The output first: a dry run's summary then follows its change lines.
  const int printed = result.output.empty() ? 0 : PrintRequestedText(result.output);
  if (!result.errors.empty()) brimlo::PrintError(result.errors);
  return printed != 0 ? printed : result.status;
}

}  // namespace

// The options are read, and a given game directory checked, before the
// terminal is touched: help, version and usage errors print plain text.
int main(int argc, char** argv) {
  brimlo::PrepareStandardStreams();
  const std::vector<std::string> given = brimlo::ProgramArguments(argc, argv);
  const std::vector<std::string_view> arguments(given.begin(), given.end());
  const brimlo::CommandLine line = brimlo::ParseCommandLine(arguments);
  switch (line.action) {
    case brimlo::CommandAction::kHelp:
      return PrintRequestedText(brimlo::UsageText());
    case brimlo::CommandAction::kVersion:
      return PrintRequestedText(brimlo::VersionText());
    case brimlo::CommandAction::kUsageError:
      return EndWithMessage("brimlo: " + brimlo::PrintableText(line.error) + "\n" + brimlo::UsageText(),
                            brimlo::kUsageExitStatus);
    case brimlo::CommandAction::kEdit:
    case brimlo::CommandAction::kExport:
    case brimlo::CommandAction::kImport:
      break;
  }
  std::string gameDirectory;
  if (!line.gameDirectory.empty()) {
    try {
      gameDirectory = brimlo::GivenGameDirectory(brimlo::SystemHost(), line.gameDirectory);
    } catch (const brimlo::RuntimeError& error) {
      return EndWithMessage(brimlo::RuntimeErrorMessage(error) + "\n", error.code);
    }
  }
  if (line.action != brimlo::CommandAction::kEdit) return RunScriptCommand(line, gameDirectory);
  brimlo::StartUpOptions options;
  options.backUp = line.backUp;
  options.gameDirectory = gameDirectory;
  return RunBrimlo(options);
}
