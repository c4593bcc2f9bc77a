// brimlo: started in the game's directory, edits one save slot.
#include <cstdio>
#include <new>

#include "base/runtime_error.h"
#include "console/console.h"
#include "console/terminal.h"
#include "shell/start_up.h"

namespace {

// Runs one session; a runtime error leaves its screen behind, then its
// message is printed below it once the terminal is back as it was found.
int RunBrimlo() {
  brimlo::Console console = brimlo::OpenHostConsole();
  brimlo::RuntimeError failure{0, {}};
  try {
    const int code = brimlo::RunStartUp(console);
    brimlo::ShowFinalScreen(console);
    brimlo::CloseHostConsole();
    return code;
  } catch (const brimlo::RuntimeError& error) {
    failure = error;
  } catch (const std::bad_alloc&) {
    failure = {brimlo::kOutOfMemory, "allocating memory"};
  }
  try {
    brimlo::ShowFinalScreen(console);
  } catch (...) {
    // The terminal itself may be what failed; the message below still goes out.
  }
  brimlo::CloseHostConsole();
  std::fprintf(stderr, "%s\n", brimlo::RuntimeErrorMessage(failure).c_str());
  std::fflush(stderr);
  return failure.code;
}

}  // namespace

int main() { return RunBrimlo(); }
