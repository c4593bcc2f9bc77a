#include "base/defer_interrupts.h"

namespace brimlo {

DeferInterrupts::DeferInterrupts() {
  sigset_t blocked;
  sigemptyset(&blocked);
  for (int signal : kEndingSignals) sigaddset(&blocked, signal);
  sigprocmask(SIG_BLOCK, &blocked, &previous_);
}

DeferInterrupts::~DeferInterrupts() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace brimlo
