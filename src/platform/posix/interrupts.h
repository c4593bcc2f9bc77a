#pragma once
// The signals a POSIX system ends or stops the program with.
#include <signal.h>

namespace brimlo {

/// The signals that end the program: Ctrl-C, Ctrl-\, a hang-up and a kill.
inline constexpr int kEndingSignals[] = {SIGINT, SIGQUIT, SIGHUP, SIGTERM};

/// The signals a DeferInterrupts holds: the ending ones, and Ctrl-Z, which
/// would stop the program between two writes of a store and let it go on
/// after `fg` without looking at the file again.
inline constexpr int kHeldSignals[] = {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGTSTP};

}  // namespace brimlo
