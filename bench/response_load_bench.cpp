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
// pages included), which other work on the machine sways less.
// Every run reports peak_MiB: the largest rise of the heap during one
// iteration, counted through libxml2's allocation hooks and the global
// operator new and delete. The program writes its files into a temporary
// folder and removes them at exit. 5 repetitions in random order unless
// the command line says otherwise. At the end it prints the ratios between
// the medians of the repetitions: of load+reads to both parses (targets for
// paired: at most 1.30 in time, and in memory at most xmlReadFile's, lxml's
// stand-in) and of the reads at 100 000 records to those at 1.
#include "bench/bench_main.h"
#include "bench/heap_count.h"
#include "bench/ratio_reporter.h"
#include "bench/raw_libxml2.h"
#include "bench/response_files.h"
#include "bench/response_reads.h"
#include "documents/retConsCad_v200.h"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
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
      benchmeasure::CountedSpan counted;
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
    {
      benchmeasure::CountedSpan counted;
      readResponseTab(LoadRetConsCad(file));
    }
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

// paired: in each iteration the two parses and load+reads one after the
// other, in turns, so that whatever else the machine does weighs on all
// three alike. Its counters: the CPU time of each side per iteration
// (load_ms, compact_ms, nocompact_ms) and the largest peak of each.
void paired(benchmark::State& state, Layout layout, int records) {
  kept().root.reset();
  if (!loadChecked(state, layout, records)) return;
  const std::string& file = responseFile(layout, records);
  const std::u16string file16 = toUtf16(file);
  auto parse = [&](int options) {
    Libxml2Loader loader;
    XmlDocPtr doc{xmlReadFile(file.c_str(), nullptr, options)};
    if (!doc) state.SkipWithError("xmlReadFile failed");
    benchmark::DoNotOptimize(doc.get());
  };
  const std::array<std::function<void()>, 3> sides{
      [&] { readResponseTab(LoadRetConsCad(file16)); }, [&] { parse(parseOptions); },
      [&] { parse(parseOptionsNotCompact); }};
  std::array<double, 3> seconds{};
  std::array<size_t, 3> peaks{};
  size_t turn = 0;
  for (auto _ : state) {
    double total = 0;
    for (size_t k = 0; k < sides.size(); ++k) {
      const size_t side = (turn + k) % sides.size();
      PeakScope scope;
      const double taken = benchmeasure::threadCpuSecondsOf(sides[side]);
      peaks[side] = std::max(peaks[side], scope.rise());
      seconds[side] += taken;
      total += taken;
    }
    ++turn;
    state.SetIterationTime(total);
  }
  auto perIteration = [](double s) { return benchmark::Counter(s * 1e3, benchmark::Counter::kAvgIterations); };
  state.counters["load_ms"] = perIteration(seconds[0]);
  state.counters["compact_ms"] = perIteration(seconds[1]);
  state.counters["nocompact_ms"] = perIteration(seconds[2]);
  setMemory(state, peaks[0]);
  state.counters["compact_MiB"] = static_cast<double>(peaks[1]) / (1024.0 * 1024.0);
  state.counters["nocompact_MiB"] = static_cast<double>(peaks[2]) / (1024.0 * 1024.0);
}

std::string nameOf(const char* what, Layout layout, int records) {
  return std::string(what) + "/" + layoutName(layout) + "/" + std::to_string(records);
}

void registerAll() {
  for (Layout layout : {Layout::Complete, Layout::Typical}) {
    for (int records : recordCounts) {
      benchmark::RegisterBenchmark(nameOf("xmlReadFile", layout, records).c_str(), libxml2Parse, layout, records,
                                   parseOptions)
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(nameOf("xmlReadFile-nocompact", layout, records).c_str(), libxml2Parse, layout,
                                   records, parseOptionsNotCompact)
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(nameOf("load+reads", layout, records).c_str(), loadAndRead, layout, records)
          ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark(nameOf("paired", layout, 100000).c_str(), paired, layout, 100000)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(3);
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

void printSummary(const benchratio::MedianReporter& reporter) {
  using benchratio::printRatio;
  std::printf("\nmedians of the repetitions; time in CPU time, memory in peak heap:\n");
  for (Layout layout : {Layout::Complete, Layout::Typical}) {
    for (int records : recordCounts) {
      const std::string ours = nameOf("load+reads", layout, records);
      const std::string where = std::string(" (") + layoutName(layout) + ", " + std::to_string(records) + ")";
      for (const char* baseline : {"xmlReadFile", "xmlReadFile-nocompact"}) {
        const std::string theirs = nameOf(baseline, layout, records);
        printRatio("load+reads / " + std::string(baseline) + ", time" + where, reporter.medianCpuSeconds(ours),
                   reporter.medianCpuSeconds(theirs));
        printRatio("load+reads / " + std::string(baseline) + ", memory" + where,
                   reporter.medianCounter(ours, "peak_MiB"), reporter.medianCounter(theirs, "peak_MiB"), 0, 5);
      }
    }
  }
  for (Layout layout : {Layout::Complete, Layout::Typical}) {
    const std::string name = nameOf("paired", layout, 100000);
    const std::string where = std::string(" (") + layoutName(layout) + ", 100000)";
    const double load = reporter.medianCounter(name, "load_ms");
    printRatio("paired, load+reads / xmlReadFile, time" + where, load, reporter.medianCounter(name, "compact_ms"),
               1.30);
    printRatio("paired, load+reads / xmlReadFile-nocompact, time" + where, load,
               reporter.medianCounter(name, "nocompact_ms"));
    const double peak = reporter.medianCounter(name, "peak_MiB");
    printRatio("paired, load+reads / xmlReadFile, memory" + where, peak,
               reporter.medianCounter(name, "compact_MiB"), 1.00, 5);
    printRatio("paired, load+reads / xmlReadFile-nocompact, memory" + where, peak,
               reporter.medianCounter(name, "nocompact_MiB"), 0, 5);
    if (peak > 0)
      std::printf("  peaks: load+reads %.2f MiB, xmlReadFile %.2f MiB, xmlReadFile-nocompact %.2f MiB\n", peak,
                  reporter.medianCounter(name, "compact_MiB"), reporter.medianCounter(name, "nocompact_MiB"));
  }
  for (const char* what : {"reads", "record0"})
    for (Layout layout : {Layout::Complete, Layout::Typical})
      printRatio(std::string(what) + " at 100000 records / at 1, time (" + layoutName(layout) + ")",
                 reporter.medianCpuSeconds(nameOf(what, layout, 100000)),
                 reporter.medianCpuSeconds(nameOf(what, layout, 1)));
  std::printf("targets: xmlReadFile parses with XML_PARSE_COMPACT, as lxml does; reads and record0 as fast at "
              "100000 records as at 1\n");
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
  benchratio::MedianReporter reporter(benchmain::consoleFormat());
  if (!benchmain::runAll(argc, argv, registerAll, reporter)) return 1;
  printSummary(reporter);
  benchmeasure::printLoadAverage(false);
  return 0;
}
