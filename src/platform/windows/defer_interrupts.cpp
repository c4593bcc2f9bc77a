// Interrupts held back on Windows. The console's control handler runs on a
// thread of its own: while a store writes it waits in
// WaitUntilInterruptsMayEnd, and the program ends once the write is done.
#include "base/defer_interrupts.h"

#include <condition_variable>
#include <cstdlib>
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
// The control handler waits to end the program.
bool gArrived = false;

// Lets the waiting handler go on and stops this thread for good: the
// handler ends the program, as a signal taken on this thread would.
[[noreturn]] void HandOverToTheHandler(std::unique_lock<std::mutex>& hold) {
  gMayEnd.notify_all();
  gMayEnd.wait(hold, [] { return false; });
  std::abort();  // never reached: the wait above does not end
}

}  // namespace

DeferInterrupts::DeferInterrupts() : unwinding_(std::uncaught_exceptions()) {
  const std::lock_guard<std::mutex> hold(gLock);
  ++gDepth;
  gHeld = false;  // a held failure waits on under this one
}

DeferInterrupts::~DeferInterrupts() {
  std::unique_lock<std::mutex> hold(gLock);
  if (--gDepth > 0) return;
  if (std::uncaught_exceptions() > unwinding_) {
    gHeld = true;
    return;
  }
  if (gArrived) HandOverToTheHandler(hold);
}

void ReleaseHeldInterrupts() {
  std::unique_lock<std::mutex> hold(gLock);
  if (!gHeld) return;
  gHeld = false;
  if (gArrived) HandOverToTheHandler(hold);
}

void WaitUntilInterruptsMayEnd() {
  std::unique_lock<std::mutex> hold(gLock);
  gArrived = true;
  gMayEnd.wait(hold, [] { return gDepth == 0 && !gHeld; });
}

}  // namespace brimlo
