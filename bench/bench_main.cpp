// The benchmarks' main: Google Benchmark's, and the mode in which a
// benchmark starts the program again to run one item search in a fresh
// process (fresh_process_find.h).
#include <benchmark/benchmark.h>

#include <cstring>

#include "fresh_process_find.h"

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], brimlo::bench::kFindItemsOnceOption) == 0) {
    return brimlo::bench::FindItemsOnce(argv[2]);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
