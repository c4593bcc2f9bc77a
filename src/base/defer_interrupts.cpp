#include "base/defer_interrupts.h"

namespace brimlo {
namespace {

// How many DeferInterrupts live on this thread: only the outermost one
// changes the signal mask, so the ones nested in it (a store per record
// inside a write-back's) cost nothing.
thread_local int deferDepth = 0;

}  // namespace

DeferInterrupts::DeferInterrupts() {
  if (deferDepth++ > 0) return;
  sigset_t blocked;
  sigemptyset(&blocked);
  for (int signal : kEndingSignals) sigaddset(&blocked, signal);
  sigprocmask(SIG_BLOCK, &blocked, &previous_);
}

DeferInterrupts::~DeferInterrupts() {
  if (--deferDepth > 0) return;
  sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace brimlo
