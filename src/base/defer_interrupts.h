#pragma once
// Keeps a record write whole when the user interrupts or stops the program.

namespace brimlo {

/// While one of these lives, the ways the user ends the program (Ctrl-C and
/// the other ending signals, Ctrl-Z on a POSIX system; Ctrl-C, Ctrl-Break
/// and closing the window on Windows) wait; when it goes, one that arrived
/// meanwhile takes effect, after the write it guarded. One made while
/// another lives changes nothing: they wait until the outermost one goes.
/// They go in the reverse order of their making, as scoped objects do. The
/// outermost one gone while an exception unwinds (the write failed) keeps
/// them waiting, so that the failure's message is printed first:
/// ReleaseHeldInterrupts then lets them in.
class DeferInterrupts {
 public:
  DeferInterrupts();
  ~DeferInterrupts();
  DeferInterrupts(const DeferInterrupts&) = delete;
  DeferInterrupts& operator=(const DeferInterrupts&) = delete;

 private:
  int unwinding_;  // exceptions under way when it was made
};

/// Lets in the interrupts a failed write kept waiting (see
/// DeferInterrupts): one that arrived meanwhile takes effect now. Does
/// nothing when none are kept waiting.
void ReleaseHeldInterrupts();

}  // namespace brimlo
