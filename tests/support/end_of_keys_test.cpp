// ExpectEndOfKeys takes the test console's end of keys and nothing else:
// the screen tests lean on it to tell "still waiting for a key" from any
// other way a screen can fail.
#include "end_of_keys.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "base/runtime_error.h"
#include "test_console.h"

namespace brimlo::test {
namespace {

TEST(ExpectEndOfKeysTest, TakesTheTestConsolesEndOfKeys) {
  ExpectEndOfKeys([] {
    Console console = MakeTestConsole("1");
    console.readKey();
    console.readKey();
  });
}

TEST(ExpectEndOfKeysTest, FailsOnEveryOtherEnding) {
  struct Case {
    const char* label;
    void (*run)();
    const char* failure;
  };
  const Case cases[] = {
      {"returns", [] {}, "returned before its keys ran out"},
      {"another code at the same place", [] { FailRuntime(kAccessDenied, std::string(kEndOfKeysPlace)); },
       "runtime error at reading a key"},
      {"a read past the end of a file", [] { FailRuntime(kReadPastEnd, "reading SAVETREE.DAT at 4000"); },
       "reading SAVETREE.DAT at 4000"},
      {"a standard exception", [] { throw std::runtime_error("a file went missing"); }, "a file went missing"},
      {"anything else", [] { throw 42; }, "something other than a RuntimeError"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_NONFATAL_FAILURE(ExpectEndOfKeys(c.run), c.failure);
  }
}

}  // namespace
}  // namespace brimlo::test
