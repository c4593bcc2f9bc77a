#pragma once
// Interrupts held back on Windows: Ctrl-C, Ctrl-Break and closing the
// window arrive on a thread of their own, which waits here while a store
// writes.

namespace brimlo {

/// For the control handler: marks an interrupt as arrived and returns once
/// no DeferInterrupts lives and no failed write keeps the interrupts waiting
/// (see base/defer_interrupts.h); at once when none does. The thread whose
/// deferral ends meanwhile then stops there, so that nothing runs after the
/// guarded write while the handler ends the program.
void WaitUntilInterruptsMayEnd();

}  // namespace brimlo
