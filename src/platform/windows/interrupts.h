#pragma once
// Interrupts held back on Windows: Ctrl-C, Ctrl-Break and closing the
// window arrive on a thread of their own, which waits here while a store
// writes.

namespace brimlo {

/// Returns once no DeferInterrupts lives and no failed write keeps the
/// interrupts waiting (see base/defer_interrupts.h); at once when none does.
void WaitUntilInterruptsMayEnd();

}  // namespace brimlo
