// What the main of each benchmark program shares.
#pragma once

#include "bench/measure.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace benchmain {

// The heap keeps what it has grown to: freed memory goes back to malloc,
// never to the system, so no iteration pays for faulting its pages in
// again (on a virtual machine that costs more than a parse itself, and
// whether glibc trims depends on what else lies at the top of the heap).
inline void keepTheHeap() {
  mallopt(M_MMAP_THRESHOLD, 32 << 20);  // the largest it takes; also stops it moving
  mallopt(M_TRIM_THRESHOLD, INT_MAX);
}

// The console's table, in colour on a terminal.
inline benchmark::ConsoleReporter::OutputOptions consoleFormat() {
  return isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular : benchmark::ConsoleReporter::OO_Tabular;
}

// argv with each of defaults ("--flag=value") put in front unless the
// command line gives that flag itself; null-terminated, for
// benchmark::Initialize. The strings must outlive the result.
inline std::vector<char*> withDefaultFlags(int argc, char** argv, const std::vector<const char*>& defaults) {
  std::vector<char*> args(argv, argv + argc);
  for (const char* flag : defaults) {
    const size_t nameLength = std::strchr(flag, '=') ? std::strchr(flag, '=') - flag : std::strlen(flag);
    const bool given = std::any_of(args.begin() + 1, args.end(), [&](const char* a) {
      return std::strncmp(a, flag, nameLength) == 0 && (a[nameLength] == '=' || a[nameLength] == '\0');
    });
    if (!given) args.insert(args.begin() + 1, const_cast<char*>(flag));
  }
  args.push_back(nullptr);
  return args;
}

// The defaults of every program, which the command line can override: 5
// repetitions, so that each figure is the median of five, run in random
// order, so that the sides meet the machine's changing conditions alike.
inline std::vector<char*> withSharedDefaults(int argc, char** argv) {
  return withDefaultFlags(argc, argv, {"--benchmark_repetitions=5", "--benchmark_enable_random_interleaving=true"});
}

// Reads Google Benchmark's options from args (count and args lose them) and
// prints the load average before the run. False when an argument is not
// understood.
inline bool initialize(int& count, char** args) {
  benchmark::Initialize(&count, args);
  if (benchmark::ReportUnrecognizedArguments(count, args)) return false;
  benchmeasure::printLoadAverage(true);
  return true;
}

// With the shared defaults: registers the benchmarks and runs those the
// arguments select through reporter. False when an argument is not
// understood.
inline bool runAll(int argc, char** argv, void (*registerAll)(), benchmark::BenchmarkReporter& reporter) {
  std::vector<char*> args = withSharedDefaults(argc, argv);
  int count = static_cast<int>(args.size()) - 1;
  if (!initialize(count, args.data())) return false;
  registerAll();
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return true;
}

}  // namespace benchmain
