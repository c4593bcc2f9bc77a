// Interrupts held back on Windows. The console's control handler runs on a
// thread of its own: while a store writes it waits in
// WaitUntilInterruptsMayEnd, and the program ends once the write is done.
#include "base/defer_interrupts.h"

#include <condition_variable>
#include <exception>
#include <mutex>

#include "platform/windows/interrupts.h"

namespace brimlo {
namespace {

std::mutex gLock;
std::condition_variable gMayEnd;
// How many DeferInterrupts live (the stores run on one thread; the count
// is the process's, as the handler's thread reads it).
int gDepth = 0;
// A failed write's message is not out yet.
bool gHeld = false;

}  // namespace

DeferInterrupts::DeferInterrupts() : unwinding_(std::uncaught_exceptions()) {
  const std::lock_guard<std::mutex> hold(gLock);
  ++gDepth;
  gHeld = false;  // a held failure waits on under this one
}

DeferInterrupts::~DeferInterrupts() {
  const std::lock_guard<std::mutex> hold(gLock);
  if (--gDepth > 0) return;
  if (std::uncaught_exceptions() > unwinding_) {
    gHeld = true;
    return;
  }
  gMayEnd.notify_all();
}

void ReleaseHeldInterrupts() {
  const std::lock_guard<std::mutex> hold(gLock);
  if (!gHeld) return;
  gHeld = false;
  gMayEnd.notify_all();
}

void WaitUntilInterruptsMayEnd() {
  std::unique_lock<std::mutex> hold(gLock);
  gMayEnd.wait(hold, [] { return gDepth == 0 && !gHeld; });
}

// The control handler has a thread of its own, so the scan's threads need
// nothing done to keep interrupts away from them.
void StartThreadsWithoutInterrupts(const std::function<void()>& start) { start(); }

}  // namespace brimlo
