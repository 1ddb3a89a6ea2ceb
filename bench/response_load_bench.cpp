// Loading a response as the response tab does, beside libxml2's own parse of
// the same file, for responses of 1, 1 000 and 100 000 records.
//
// xmlReadFile/L/N: xmlReadFile with the options the document layer parses
//   with, then xmlFreeDoc; nothing more. The options include
//   XML_PARSE_COMPACT, as Python's lxml parses: in memory this stands in for
//   lxml, which is not installed here.
// xmlReadFile-nocompact/L/N: the same without XML_PARSE_COMPACT.
// load+reads/L/N: LoadRetConsCad, the 33 reads of the response tab (root
//   versao, the nine of infCons, the sixteen of record 0 and the seven of its
//   address, each read walking from the root as the tab does), release.
// paired/L/100000: the two parses and load+reads in turns within each
//   iteration, for ratios that other work on the machine sways less.
// reads/L/N: the 33 reads alone, on a response loaded beforehand.
// record0/L/N: only the 23 reads of record 0 and its address, likewise.
//   Reading record 0 must cost the same however many records follow it.
//
// L is the layout of the generated file: "complete" holds every element the
// tab reads; "typical" is a query by CNPJ answered as the registry answers
// it, so infCons has no IE or CPF and a record no CPF, dBaixa or xCpl; the
// tab's reads of those append them, infCons's behind its last record.
//
// Times are CPU times (the kernel's reading of the file and faulting in of
// pages included), so that other work on the machine does not count.
// Every run reports peak_MiB: the largest rise of the heap during one
// iteration, counted through libxml2's allocation hooks and the global
// operator new and delete. The program writes its files into a temporary
// folder and removes them at exit. At the end it prints the ratios of
// load+reads to both parses (targets at 100 000 records: 1.3 in time, and
// in memory at most xmlReadFile's, lxml's stand-in) and of the reads at
// 100 000 records to those at 1.
#include "bench/raw_libxml2.h"
#include "bench/bench_main.h"
#include "bench/heap_count.h"
#include "bench/bench_main.h"
#include "bench/response_files.h"
#include "bench/bench_main.h"
#include "bench/response_reads.h"
#include "documents/retConsCad_v200.h"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// ---------------------------------------------------------------- responses

namespace {

using namespace retConsCad_v200;
using namespace benchfiles;
using heapcount::PeakScope;

using rawxml::XmlDocPtr;

constexpr std::array<int, 3> recordCounts{1, 1000, 100000};

using benchreads::readRecord0;
using benchreads::readResponseTab;

// What the generator wrote, read back once: the benchmark measures the
// right document, or reports an error instead of a time.
std::string checkResponse(const Ref<IXMLTRetConsCad>& root, int records) {
  Ref<IXMLInfCadList> list = root->Get_infCons()->Get_infCad();
  if (list->Get_Count() != records) return "wrong number of records";
  Ref<IXMLInfCad> first = list->Get_Item(0);
  if (first->Get_IE() != u"100000000000" || first->Get_ender()->Get_xMun() != u"SÃO PAULO")
    return "record 0 does not read back";
  return {};
}

// Loads the file and checks it; on failure the benchmark ends with the error.
Ref<IXMLTRetConsCad> loadChecked(benchmark::State& state, Layout layout, int records) {
  try {
    Ref<IXMLTRetConsCad> root = LoadRetConsCad(toUtf16(responseFile(layout, records)));
    if (std::string error = checkResponse(root, records); !error.empty()) {
      state.SkipWithError(error.c_str());
      return nullptr;
    }
    return root;
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return nullptr;
  }
}

// ---------------------------------------------------------------- benchmarks

// The options the document layer parses with, less its silencing of errors.
constexpr int parseOptions = XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_COMPACT;
constexpr int parseOptionsNotCompact = parseOptions & ~XML_PARSE_COMPACT;

void setMemory(benchmark::State& state, size_t peak) {
  state.counters["peak_MiB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
}

using rawxml::Libxml2Loader;

// The response that the read benchmarks keep loaded between their runs.
struct Loaded {
  std::pair<Layout, int> key{};
  Ref<IXMLTRetConsCad> root;
};
Loaded& kept() {
  static Loaded k;
  return k;
}

void libxml2Parse(benchmark::State& state, Layout layout, int records, int options) {
  kept().root.reset();
  const std::string& file = responseFile(layout, records);
  Libxml2Loader loader;
  // Parsed once untimed and checked, as loadAndRead checks its document.
  if (XmlDocPtr doc{xmlReadFile(file.c_str(), nullptr, options)}; !doc) {
    const xmlError* e = xmlGetLastError();
    state.SkipWithError(("xmlReadFile failed: " + std::string(e && e->message ? e->message : "?")).c_str());
    return;
  }
  size_t peak = 0;
  for (auto _ : state) {
    PeakScope scope;
    {
      XmlDocPtr doc{xmlReadFile(file.c_str(), nullptr, options)};
      benchmark::DoNotOptimize(doc.get());
    }
    peak = std::max(peak, scope.rise());
  }
  setMemory(state, peak);
}

void loadAndRead(benchmark::State& state, Layout layout, int records) {
  kept().root.reset();
  if (!loadChecked(state, layout, records)) return;
  const std::u16string file = toUtf16(responseFile(layout, records));
  size_t peak = 0;
  for (auto _ : state) {
    PeakScope scope;
    readResponseTab(LoadRetConsCad(file));
    peak = std::max(peak, scope.rise());
  }
  setMemory(state, peak);
}

// reads: the 33 reads of the tab; record0: only the 23 of record 0 and its
// address. Both on a response loaded once, after a first round of reads
// has created what the file lacks.
template <void (*Reads)(const Ref<IXMLTRetConsCad>&)>
void readsOnly(benchmark::State& state, Layout layout, int records) {
  Loaded& k = kept();
  if (!k.root || k.key != std::pair{layout, records}) {
    k.root.reset();
    k.root = loadChecked(state, layout, records);
    if (!k.root) return;
    k.key = {layout, records};
  }
  Ref<IXMLTRetConsCad> root = k.root;
  readResponseTab(root);
  size_t peak = 0;
  for (auto _ : state) {
    PeakScope scope;
    Reads(root);
    peak = std::max(peak, scope.rise());
  }
  setMemory(state, peak);
}

double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// paired: in each iteration the two parses and load+reads one after the
// other, in turns, so that whatever else the machine does weighs on all
// three alike. Its counters are the medians of the iterations' ratios of
// load+reads to each parse, in CPU time and in peak heap.
void paired(benchmark::State& state, Layout layout, int records) {
  kept().root.reset();
  if (!loadChecked(state, layout, records)) return;
  const std::string& file = responseFile(layout, records);
  const std::u16string file16 = toUtf16(file);
  struct Side {
    std::function<void()> run;
    double seconds = 0;
    size_t peak = 0;
  };
  auto parse = [&](int options) {
    Libxml2Loader loader;
    XmlDocPtr doc{xmlReadFile(file.c_str(), nullptr, options)};
    if (!doc) state.SkipWithError("xmlReadFile failed");
    benchmark::DoNotOptimize(doc.get());
  };
  std::array<Side, 3> sides{Side{[&] { readResponseTab(LoadRetConsCad(file16)); }},
                            Side{[&] { parse(parseOptions); }}, Side{[&] { parse(parseOptionsNotCompact); }}};
  std::vector<double> timeCompact, timePlain, memoryCompact, memoryPlain;
  size_t turn = 0;
  for (auto _ : state) {
    double total = 0;
    for (size_t k = 0; k < sides.size(); ++k) {
      Side& side = sides[(turn + k) % sides.size()];
      PeakScope scope;
      double start = cpuSeconds();
      side.run();
      side.seconds = cpuSeconds() - start;
      side.peak = scope.rise();
      total += side.seconds;
    }
    ++turn;
    state.SetIterationTime(total);
    timeCompact.push_back(sides[0].seconds / sides[1].seconds);
    timePlain.push_back(sides[0].seconds / sides[2].seconds);
    memoryCompact.push_back(static_cast<double>(sides[0].peak) / static_cast<double>(sides[1].peak));
    memoryPlain.push_back(static_cast<double>(sides[0].peak) / static_cast<double>(sides[2].peak));
  }
  state.counters["time/compact"] = median(timeCompact);
  state.counters["time/nocompact"] = median(timePlain);
  state.counters["memory/compact"] = median(memoryCompact);
  state.counters["memory/nocompact"] = median(memoryPlain);
  setMemory(state, sides[0].peak);
  state.counters["compact_MiB"] = static_cast<double>(sides[1].peak) / (1024.0 * 1024.0);
  state.counters["nocompact_MiB"] = static_cast<double>(sides[2].peak) / (1024.0 * 1024.0);
}

std::string nameOf(const char* what, Layout layout, int records) {
  return std::string(what) + "/" + layoutName(layout) + "/" + std::to_string(records);
}

void registerAll() {
  for (Layout layout : {Layout::Complete, Layout::Typical}) {
    for (int records : recordCounts) {
      double minTime = records >= 100000 ? 3.0 : 0.5;
      benchmark::RegisterBenchmark(nameOf("xmlReadFile", layout, records).c_str(), libxml2Parse, layout, records,
                                   parseOptions)
          ->Unit(benchmark::kMillisecond)
          ->MinTime(minTime);
      benchmark::RegisterBenchmark(nameOf("xmlReadFile-nocompact", layout, records).c_str(), libxml2Parse, layout,
                                   records, parseOptionsNotCompact)
          ->Unit(benchmark::kMillisecond)
          ->MinTime(minTime);
      benchmark::RegisterBenchmark(nameOf("load+reads", layout, records).c_str(), loadAndRead, layout, records)
          ->Unit(benchmark::kMillisecond)
          ->MinTime(minTime);
    }
    benchmark::RegisterBenchmark(nameOf("paired", layout, 100000).c_str(), paired, layout, 100000)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(7);
    for (int records : recordCounts) {
      benchmark::RegisterBenchmark(nameOf("reads", layout, records).c_str(), readsOnly<readResponseTab>, layout,
                                   records)
          ->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark(nameOf("record0", layout, records).c_str(), readsOnly<readRecord0>, layout,
                                   records)
          ->Unit(benchmark::kMicrosecond);
    }
  }
}

// ---------------------------------------------------------------- summary

struct Result {
  double seconds = 0;  // CPU time per iteration, mean over repetitions
  double peakMiB = 0;
  int runs = 0;
  std::map<std::string, double> counters;  // of the last repetition
};

// The console's report, and each run's time and peak kept for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  using ConsoleReporter::ConsoleReporter;
  std::map<std::string, Result> results;

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      Result& r = results[run.run_name.function_name];
      double seconds = run.GetAdjustedCPUTime() * timeUnitSeconds(run.time_unit);
      auto peak = run.counters.find("peak_MiB");
      r.seconds = (r.seconds * r.runs + seconds) / (r.runs + 1);
      if (peak != run.counters.end()) r.peakMiB = (r.peakMiB * r.runs + peak->second.value) / (r.runs + 1);
      ++r.runs;
      for (const auto& [name, counter] : run.counters) r.counters[name] = counter.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }

 private:
  static double timeUnitSeconds(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kNanosecond: return 1e-9;
      case benchmark::kMicrosecond: return 1e-6;
      case benchmark::kMillisecond: return 1e-3;
      default: return 1.0;
    }
  }
};

void printSummary(const std::map<std::string, Result>& results) {
  auto find = [&](const std::string& name) -> const Result* {
    auto it = results.find(name);
    return it == results.end() || it->second.seconds <= 0 ? nullptr : &it->second;
  };
  std::printf("\n");
  for (Layout layout : {Layout::Complete, Layout::Typical}) {
    for (int records : recordCounts) {
      const Result* ours = find(nameOf("load+reads", layout, records));
      for (const char* baseline : {"xmlReadFile", "xmlReadFile-nocompact"}) {
        const Result* theirs = find(nameOf(baseline, layout, records));
        if (!ours || !theirs || theirs->peakMiB <= 0) continue;
        std::printf("load+reads / %s: time %.2f, memory %.3f  (%s, %d records)\n", baseline,
                    ours->seconds / theirs->seconds, ours->peakMiB / theirs->peakMiB, layoutName(layout), records);
      }
    }
  }
  for (Layout layout : {Layout::Complete, Layout::Typical}) {
    auto it = results.find(nameOf("paired", layout, 100000));
    if (it == results.end() || !it->second.counters.count("time/compact")) continue;
    const auto& c = it->second.counters;
    std::printf("paired, load+reads / xmlReadFile: time %.2f, memory %.5f; / xmlReadFile-nocompact: time %.2f, "
                "memory %.5f  (%s, 100000 records; peaks %.2f, %.2f and %.2f MiB)\n",
                c.at("time/compact"), c.at("memory/compact"), c.at("time/nocompact"), c.at("memory/nocompact"),
                layoutName(layout), c.at("peak_MiB"), c.at("compact_MiB"), c.at("nocompact_MiB"));
  }
  for (const char* what : {"reads", "record0"}) {
    for (Layout layout : {Layout::Complete, Layout::Typical}) {
      const Result* one = find(nameOf(what, layout, 1));
      const Result* many = find(nameOf(what, layout, 100000));
      if (!one || !many) continue;
      std::printf("%s at 100000 records / at 1 record: time %.2f  (%s)\n", what, many->seconds / one->seconds,
                  layoutName(layout));
    }
  }
  std::printf("targets: at 100000 records load+reads within 1.30 of xmlReadFile in time and at most 1.00 in "
              "memory (xmlReadFile parses with XML_PARSE_COMPACT, as lxml does); "
              "reads and record0 at 100000 records as fast as at 1\n");
}

}  // namespace

int main(int argc, char** argv) {
  benchmain::keepTheHeap();
  // Before libxml2 allocates anything, so that every block it frees was counted.
  if (!heapcount::install()) {
    std::fprintf(stderr, "xmlMemSetup failed\n");
    return 1;
  }
  rawxml::rememberLoader();
  SummaryReporter reporter(benchmain::consoleFormat());
  if (!benchmain::runAll(argc, argv, registerAll, reporter)) return 1;
  printSummary(reporter.results);
  return 0;
}
