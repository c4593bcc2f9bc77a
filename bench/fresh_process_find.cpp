/*
 * Times one item search and counts its page faults, either in this process or in a newly started
 * copy of the program. The parent starts the copy with its stdout on a pipe, the copy prints one
 * line of four numbers, and the parent parses them after the copy has exited. The printing and the
 * parsing must agree on the order and types of those numbers.
 */
#include "fresh_process_find.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/runtime_error.h"
#include "savefile/host.h"
#include "savefile/save.h"

extern char** environ;

namespace brimlo::bench {

using Clock = std::chrono::steady_clock;

TimedFind FindItemsTimed(const std::string& path) {
  rusage before{};
  rusage after{};
  ::getrusage(RUSAGE_SELF, &before);
  // The clock starts after the first usage reading and stops before the second, so neither call
  // counts in the time. Opening the save does.
  const Clock::time_point start = Clock::now();
  Save save(path, SystemHost(), false);
  const auto list = save.FindItems({});
  TimedFind found;
  found.time = Clock::now() - start;
  ::getrusage(RUSAGE_SELF, &after);
  // The usage counters run from the start of the process, so only the difference belongs to the
  // search.
  found.minorFaults = after.ru_minflt - before.ru_minflt;
  found.majorFaults = after.ru_majflt - before.ru_majflt;
  found.items = FoundRecordCount(list);
  return found;
}

int FindItemsOnce(const std::string& path) {
  try {
    const TimedFind found = FindItemsTimed(path);
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(found.time).count();
    std::printf("%lld %ld %ld %d\n", static_cast<long long>(nanoseconds), found.minorFaults, found.majorFaults,
                static_cast<int>(found.items));
    // A failed flush becomes exit status 1, which the parent treats as a failed search.
    return std::fflush(stdout) == 0 ? 0 : 1;
  } catch (const RuntimeError& error) {
    std::fprintf(stderr, "brimlo_bench: %s\n", RuntimeErrorMessage(error).c_str());
    return 1;
  }
}

// Returns an empty string on success, otherwise a message. The process time runs from before the
// spawn until the child is reaped, so it includes startup and exit.
std::string FindItemsInFreshProcess(const std::string& path, TimedFind& found, Clock::duration& process) {
  int fds[2];
  if (::pipe(fds) != 0) return "cannot make a pipe";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  const char* arguments[] = {"brimlo_bench", kFindItemsOnceOption, path.c_str(), nullptr};
  const Clock::time_point start = Clock::now();
  pid_t child = 0;
  const int spawned = ::posix_spawn(&child, "/proc/self/exe", &actions, nullptr,
                                    const_cast<char* const*>(arguments), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (spawned != 0) {
    ::close(fds[0]);
    return "cannot start the fresh process";
  }
  std::string said;
  char buffer[256];
  for (;;) {
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // End of file comes only when no write end is open, which is why the parent closed its own
    // after the spawn.
    if (n <= 0) break;
    said.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  process = Clock::now() - start;
  long long nanoseconds = 0;
  int items = 0;
  // For "1500000 210 0 40", sscanf returns 4 and the search took 1.5 ms.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      std::sscanf(said.c_str(), "%lld %ld %ld %d", &nanoseconds, &found.minorFaults, &found.majorFaults, &items) != 4) {
    return "the fresh process did not find the items";
  }
  found.time = std::chrono::nanoseconds(nanoseconds);
  found.items = items;
  return "";
}

}  // namespace brimlo::bench
