// The console reporter of every benchmark program: it keeps every
// repetition's figures, so that a ratio is taken between the medians of the
// repetitions of two benchmarks (with repetitions, the last row reported for
// a name is a summary row: mean, median or standard deviation).
#pragma once

#include "bench/measure.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace benchratio {

using benchmeasure::median;

class MedianReporter : public benchmark::ConsoleReporter {
 public:
  using ConsoleReporter::ConsoleReporter;

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      Figures& f = figures_[run.run_name.function_name];
      const double unit = secondsPer(run.time_unit);
      f.realSeconds.push_back(run.GetAdjustedRealTime() * unit);
      f.cpuSeconds.push_back(run.GetAdjustedCPUTime() * unit);
      for (const auto& [name, counter] : run.counters) f.counters[name].push_back(counter.value);
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Medians over the repetitions of the benchmark registered under name
  // (without the options that the console adds to it); 0 when it has none.
  double medianRealSeconds(const std::string& name) const { return median(find(name).realSeconds); }
  double medianCpuSeconds(const std::string& name) const { return median(find(name).cpuSeconds); }
  double medianCounter(const std::string& name, const std::string& counter) const {
    const Figures& f = find(name);
    auto it = f.counters.find(counter);
    return it == f.counters.end() ? 0 : median(it->second);
  }
  size_t repetitions(const std::string& name) const { return find(name).realSeconds.size(); }

 private:
  struct Figures {
    std::vector<double> realSeconds, cpuSeconds;
    std::map<std::string, std::vector<double>> counters;
  };

  const Figures& find(const std::string& name) const {
    static const Figures none;
    auto it = figures_.find(name);
    return it == figures_.end() ? none : it->second;
  }

  static double secondsPer(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kNanosecond: return 1e-9;
      case benchmark::kMicrosecond: return 1e-6;
      case benchmark::kMillisecond: return 1e-3;
      default: return 1.0;
    }
  }

  std::map<std::string, Figures> figures_;
};

// One line of the ratios printed at the end: what, ours / theirs, and where
// there is a target (at most atMost; 0 for none), whether it was met. A side
// that did not run leaves the line out.
inline void printRatio(const std::string& what, double ours, double theirs, double atMost = 0, int decimals = 2) {
  if (ours <= 0 || theirs <= 0) return;
  const double ratio = ours / theirs;
  std::printf("%-64s %8.*f", what.c_str(), decimals, ratio);
  if (atMost > 0) std::printf("  (target: at most %.2f: %s)", atMost, ratio <= atMost ? "met" : "MISS");
  std::printf("\n");
}

}  // namespace benchratio
