#pragma once
// Keeps a record write whole when the user interrupts or stops the program.
#include <signal.h>

namespace brimlo {

/// The signals that end the program: Ctrl-C, Ctrl-\, a hang-up and a kill.
inline constexpr int kEndingSignals[] = {SIGINT, SIGQUIT, SIGHUP, SIGTERM};

/// The signals a DeferInterrupts holds: the ending ones, and Ctrl-Z, which
/// would stop the program between two writes of a store and let it go on
/// after `fg` without looking at the file again.
inline constexpr int kHeldSignals[] = {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGTSTP};

/// While one of these lives, the held signals wait; when it goes, one
/// that arrived meanwhile takes effect, after the write it guarded. One made
/// while another lives changes nothing: the signals wait until the
/// outermost one goes. They go in the reverse order of their making, as
/// scoped objects do. The outermost one gone while an exception unwinds
/// (the write failed) keeps the signals waiting, so that the failure's
/// message is printed first: ReleaseHeldInterrupts then lets them in.
class DeferInterrupts {
 public:
  DeferInterrupts();
  ~DeferInterrupts();
  DeferInterrupts(const DeferInterrupts&) = delete;
  DeferInterrupts& operator=(const DeferInterrupts&) = delete;

 private:
  sigset_t previous_;  // the mask before the outermost one, which puts it back
  int unwinding_;      // exceptions under way when it was made
};

/// Lets in the ending signals a failed write kept waiting (see
/// DeferInterrupts): one that arrived meanwhile takes effect now. Does
/// nothing when none are kept waiting.
void ReleaseHeldInterrupts();

}  // namespace brimlo
