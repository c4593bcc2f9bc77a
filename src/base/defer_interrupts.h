#pragma once
// Keeps a record write whole when the user interrupts the program.
#include <signal.h>

namespace brimlo {

/// The signals that end the program: Ctrl-C, Ctrl-\, a hang-up and a kill.
inline constexpr int kEndingSignals[] = {SIGINT, SIGQUIT, SIGHUP, SIGTERM};

/// While one of these lives, the ending signals wait; when it goes, one
/// that arrived meanwhile takes effect, after the write it guarded.
class DeferInterrupts {
 public:
  DeferInterrupts();
  ~DeferInterrupts();
  DeferInterrupts(const DeferInterrupts&) = delete;
  DeferInterrupts& operator=(const DeferInterrupts&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace brimlo
