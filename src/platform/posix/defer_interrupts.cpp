// Interrupts held back on a POSIX system: the ending signals and Ctrl-Z
// blocked in the thread's signal mask while a store writes.
#include "base/defer_interrupts.h"

#include <signal.h>

#include <exception>

#include "platform/posix/interrupts.h"

namespace brimlo {
namespace {

// How many DeferInterrupts live on this thread: only the outermost one
// changes the signal mask, so the ones nested in it (a store per record
// inside a write-back's) cost nothing.
thread_local int deferDepth = 0;

// The mask from before the outermost one, which it puts back.
thread_local sigset_t outerPrevious;

// The mask to put back once a failed write's message is out, when held.
thread_local bool held = false;
thread_local sigset_t heldPrevious;

}  // namespace

DeferInterrupts::DeferInterrupts() : unwinding_(std::uncaught_exceptions()) {
  if (deferDepth++ > 0) return;
  sigset_t blocked;
  sigemptyset(&blocked);
  for (int signal : kHeldSignals) sigaddset(&blocked, signal);
  sigprocmask(SIG_BLOCK, &blocked, &outerPrevious);
  // Signals a failed write kept waiting wait on under this one, which puts
  // back the mask from before that write.
  if (held) {
    outerPrevious = heldPrevious;
    held = false;
  }
}

DeferInterrupts::~DeferInterrupts() {
  if (--deferDepth > 0) return;
  if (std::uncaught_exceptions() > unwinding_) {
    held = true;
    heldPrevious = outerPrevious;
    return;
  }
  sigprocmask(SIG_SETMASK, &outerPrevious, nullptr);
}

void ReleaseHeldInterrupts() {
  if (!held) return;
  held = false;
  sigprocmask(SIG_SETMASK, &heldPrevious, nullptr);
}

}  // namespace brimlo
