// What the benchmarks that print ratios share: a console reporter that keeps
// every repetition's figures, so that a ratio is taken between the medians of
// the repetitions of two benchmarks (with repetitions, the last row reported
// for a name is a summary row: mean, median or standard deviation), and
// default flags that the command line can override.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace benchratio {

inline double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t half = values.size() / 2;
  return values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2;
}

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

}  // namespace benchratio
