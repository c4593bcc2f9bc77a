#include "base/defer_interrupts.h"
#include "platform/posix/interrupts.h"

#include <gtest/gtest.h>
#include <signal.h>

namespace brimlo {
namespace {

bool Blocked(int signal) {
  sigset_t current;
  sigprocmask(SIG_BLOCK, nullptr, &current);
  return sigismember(&current, signal) == 1;
}

bool AllEndingSignalsBlocked() {
  for (int signal : kEndingSignals) {
    if (!Blocked(signal)) return false;
  }
  return true;
}

// A store inside a write-back holds the signals back too; they must stay
// held until the outermost deferral ends, not when the inner store's does.
TEST(DeferInterruptsTest, NestedDeferralsHoldTheSignalsUntilTheOutermostEnds) {
  ASSERT_FALSE(Blocked(SIGINT));
  {
    const DeferInterrupts writeBack;
    EXPECT_TRUE(AllEndingSignalsBlocked());
    {
      const DeferInterrupts store;
      EXPECT_TRUE(AllEndingSignalsBlocked());
    }
    EXPECT_TRUE(AllEndingSignalsBlocked()) << "the inner deferral let the signals through";
  }
  for (int signal : kEndingSignals) EXPECT_FALSE(Blocked(signal)) << "signal " << signal;
}

// A signal that arrives while deferred is taken when the deferral ends.
TEST(DeferInterruptsTest, ASignalRaisedMeanwhileIsTakenAfterwards) {
  static volatile sig_atomic_t taken = 0;
  struct sigaction action {};
  action.sa_handler = [](int) { taken = 1; };
  struct sigaction previous {};
  sigaction(SIGHUP, &action, &previous);
  {
    const DeferInterrupts wholeRecord;
    raise(SIGHUP);
    EXPECT_EQ(taken, 0);
  }
  EXPECT_EQ(taken, 1);
  sigaction(SIGHUP, &previous, nullptr);
}

// A deferral that ends while a failure unwinds keeps the signals waiting;
// one made after it, and ended normally, lets them in as the first found
// them, also when the failure's were never let in.
TEST(DeferInterruptsTest, ADeferralAfterAFailedOneEndsWithTheMaskFromBeforeIt) {
  ASSERT_FALSE(Blocked(SIGINT));
  try {
    const DeferInterrupts failing;
    throw 1;
  } catch (int) {
  }
  EXPECT_TRUE(AllEndingSignalsBlocked()) << "the failure's signals were let in before its message";
  { const DeferInterrupts next; }
  for (int signal : kHeldSignals) EXPECT_FALSE(Blocked(signal)) << "signal " << signal;
  ReleaseHeldInterrupts();
  EXPECT_FALSE(Blocked(SIGINT));
}

}  // namespace
}  // namespace brimlo
