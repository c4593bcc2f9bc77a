#pragma once
// Keeps a record write whole when the user interrupts the program.
#include <signal.h>

namespace brimlo {

/// The signals that end the program: Ctrl-C, Ctrl-\, a hang-up and a kill.
inline constexpr int kEndingSignals[] = {SIGINT, SIGQUIT, SIGHUP, SIGTERM};

/// While one of these lives, the ending signals wait; when it goes, one
/// that arrived meanwhile takes effect, after the write it guarded. One made
/// while another lives changes nothing: the signals wait until the
/// outermost one goes. They go in the reverse order of their making, as
/// scoped objects do.
class DeferInterrupts {
 public:
  DeferInterrupts();
  ~DeferInterrupts();
  DeferInterrupts(const DeferInterrupts&) = delete;
  DeferInterrupts& operator=(const DeferInterrupts&) = delete;

 private:
  sigset_t previous_;  // the mask before the outermost one, which puts it back
};

}  // namespace brimlo
