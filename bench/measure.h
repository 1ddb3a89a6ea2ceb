// What every benchmark measures with: the median of repeated figures, the
// CPU clocks, the machine's load average, printed with the figures so that
// a reader can tell whether they were taken on an otherwise idle machine,
// and the spans whose instructions callgrind counts.
#pragma once

#include <time.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define BENCH_TOGGLE_COLLECT() CALLGRIND_TOGGLE_COLLECT
#else
#define BENCH_TOGGLE_COLLECT() ((void)0)
#endif

#include <algorithm>
#include <cstdio>
#include <vector>

namespace benchmeasure {

// The middle value, or the mean of the two middle ones; 0 when there is none.
inline double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t half = values.size() / 2;
  return values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2;
}

// The CPU time of the calling thread, in seconds.
inline double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The CPU time of all the process's threads, in nanoseconds.
inline long long processCpuNanoseconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1000000000LL + t.tv_nsec;
}

// The calling thread's CPU time that f takes, in seconds.
template <class F>
double threadCpuSecondsOf(F&& f) {
  const double start = threadCpuSeconds();
  f();
  return threadCpuSeconds() - start;
}

// The load average over the last minute, 5 and 15 minutes; false when
// /proc/loadavg cannot be read.
inline bool loadAverage(double (&averages)[3]) {
  std::FILE* file = std::fopen("/proc/loadavg", "r");
  if (!file) return false;
  const bool read = std::fscanf(file, "%lf %lf %lf", &averages[0], &averages[1], &averages[2]) == 3;
  std::fclose(file);
  return read;
}

// One line on standard output: the load average before the run, with a
// warning when the last minute's is 1 or more (other work then shares the
// processors, and every ratio shrinks towards 1); or after it, where the
// benchmark's own work counts too and no verdict is drawn.
inline void printLoadAverage(bool beforeRun) {
  const char* when = beforeRun ? "before the run" : "after the run (its own work included)";
  double averages[3];
  if (!loadAverage(averages)) {
    std::printf("load average %s: unknown (/proc/loadavg unreadable)\n", when);
  } else {
    std::printf("load average %s: %.2f %.2f %.2f (1, 5, 15 minutes)%s\n", when, averages[0], averages[1], averages[2],
                !beforeRun || averages[0] < 1 ? "" : "; the machine is not idle: these figures do not count");
  }
  std::fflush(stdout);
}

// The timed work of one iteration. Under callgrind started with
// --collect-atstart=no (bench/figures.sh), the instructions executed while
// one lives are all that is counted, so that the count leaves out the
// set-up and the benchmark's own machinery; elsewhere it costs a few
// instructions.
class CountedSpan {
 public:
  CountedSpan() { BENCH_TOGGLE_COLLECT(); }
  ~CountedSpan() { BENCH_TOGGLE_COLLECT(); }
  CountedSpan(const CountedSpan&) = delete;
  CountedSpan& operator=(const CountedSpan&) = delete;
};

}  // namespace benchmeasure
