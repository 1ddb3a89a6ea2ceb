// What the main of each benchmark program shares.
#pragma once

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <climits>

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

// Registers the benchmarks and runs those the arguments select through
// reporter. False when an argument is not understood.
inline bool runAll(int argc, char** argv, void (*registerAll)(), benchmark::BenchmarkReporter& reporter) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return false;
  registerAll();
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return true;
}

}  // namespace benchmain
