#pragma once
// Expecting the end of a test console's keys: how a test leaves a screen
// that is still waiting for a key, so its grid and cursor can be read. The
// end is told by its code and place, so a screen that fails in any other way
// (a read past the end of a file, an error of another code, any other
// exception) or returns before the keys run out fails the test.
#include <gtest/gtest.h>

#include <exception>
#include <utility>

#include "base/runtime_error.h"
#include "source_place.h"
#include "test_console.h"

namespace brimlo::test {

/// Runs `run` (e.g. [&] { EditAttributes(console, record); }) and checks that
/// it ends with the test console's end of keys: RuntimeError kReadPastEnd
/// (100) at kEndOfKeysPlace. Anything else fails the test, reported at the
/// caller's line.
template <typename Run>
void ExpectEndOfKeys(Run&& run, SourcePlace where = SourcePlace::Current()) {
  const ::testing::ScopedTrace trace(where.file_name(), static_cast<int>(where.line()), "ExpectEndOfKeys");
  try {
    std::forward<Run>(run)();
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.code, kReadPastEnd) << "runtime error at " << error.place;
    EXPECT_EQ(error.place, kEndOfKeysPlace) << "runtime error " << error.code;
    return;
  } catch (const std::exception& error) {
    ADD_FAILURE() << "threw \"" << error.what() << "\" instead of running out of keys";
    return;
  } catch (...) {
    ADD_FAILURE() << "threw something other than a RuntimeError instead of running out of keys";
    return;
  }
  ADD_FAILURE() << "returned before its keys ran out";
}

}  // namespace brimlo::test
