// Reading every taxpayer record of a response through the record list,
// beside walking the same tree with libxml2 directly, for responses of
// 1 000, 10 000 and 100 000 records.
//
// records/L/N, one iteration:
//   walk: the file parsed with xmlReadFile as the document layer parses it
//     (untimed), then for every infCad child of infCons its 16 fields and the
//     7 of its ender, each the text of the first child element of that name
//     in the parent's namespace, as UTF-16 text (empty where the element is
//     missing or holds other than one text node);
//   records: the file loaded with LoadRetConsCad (untimed), then Get_infCad,
//     Get_Count, and for every position Get_Item, its 16 reads, Get_ender and
//     its 7 reads: the natural use of the list, node objects made on the way;
//   again: the same reads once more on the same response, every node object
//     already there.
//   Counters: walk_ms, records_ms, again_ms, the CPU time of each, per
//   iteration; objects_MiB, the heap that the first read through leaves
//   (the node objects).
// count/L/N: the first Get_Count of a freshly loaded response, with the
//   number of blocks it allocates (allocs): the same at every size.
//
// Before timing, both sides read every value once and must agree, or the
// benchmark reports an error instead of a time. L is the layout of
// bench/response_files.h; in "typical" the record list's reads create the
// three elements a record lacks (as reads of missing elements must), the walk
// creates nothing. 5 repetitions in random order unless the command line
// says otherwise. At the end the program prints the ratios records/walk and
// again/walk between the medians of the repetitions (target at 100 000
// records: at most 1.50) and the allocations of count at each size.
#include "bench/bench_main.h"
#include "bench/heap_count.h"
#include "bench/ratio_reporter.h"
#include "bench/raw_libxml2.h"
#include "bench/response_files.h"
#include "documents/nfe_namespace.h"
#include "documents/retConsCad_v200.h"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace retConsCad_v200;
using namespace benchfiles;

constexpr std::array<int, 3> recordCounts{1000, 10000, 100000};
constexpr int kLargest = 100000;

using rawxml::XmlDocPtr;

// What the document layer parses with, less its silencing of errors.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_COMPACT;

// The fields in the order a reader of the record takes them.
constexpr const char* recordFields[] = {"IE",       "CNPJ",  "CPF",     "UF",       "cSit",   "indCredNFe",
                                        "indCredCTe", "xNome", "xFant",   "xRegApur", "CNAE",   "dIniAtiv",
                                        "dUltSit",  "dBaixa", "IEUnica", "IEAtual"};
constexpr const char* addressFields[] = {"xLgr", "nro", "xCpl", "xBairro", "cMun", "xMun", "CEP"};
using RecordRead = std::u16string (IXMLInfCad::*)();
using AddressRead = std::u16string (IXMLTEndereco::*)();
constexpr RecordRead recordReads[] = {
    &IXMLInfCad::Get_IE,       &IXMLInfCad::Get_CNPJ,       &IXMLInfCad::Get_CPF,        &IXMLInfCad::Get_UF,
    &IXMLInfCad::Get_cSit,     &IXMLInfCad::Get_indCredNFe, &IXMLInfCad::Get_indCredCTe, &IXMLInfCad::Get_xNome,
    &IXMLInfCad::Get_xFant,    &IXMLInfCad::Get_xRegApur,   &IXMLInfCad::Get_CNAE,       &IXMLInfCad::Get_dIniAtiv,
    &IXMLInfCad::Get_dUltSit,  &IXMLInfCad::Get_dBaixa,     &IXMLInfCad::Get_IEUnica,    &IXMLInfCad::Get_IEAtual};
constexpr AddressRead addressReads[] = {&IXMLTEndereco::Get_xLgr,    &IXMLTEndereco::Get_nro,
                                        &IXMLTEndereco::Get_xCpl,    &IXMLTEndereco::Get_xBairro,
                                        &IXMLTEndereco::Get_cMun,    &IXMLTEndereco::Get_xMun,
                                        &IXMLTEndereco::Get_CEP};
static_assert(std::size(recordFields) == std::size(recordReads) && std::size(addressFields) == std::size(addressReads));

// ---------------------------------------------------------------- libxml2

const xmlChar* x(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

xmlNode* firstChild(xmlNode* parent, const char* name) {
  const xmlChar* ns = parent->ns ? parent->ns->href : nullptr;
  for (xmlNode* c = parent->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, x(name)) && xmlStrEqual(c->ns ? c->ns->href : nullptr, ns))
      return c;
  return nullptr;
}

std::u16string textOf(const xmlNode* element) {
  const xmlNode* t = element ? element->children : nullptr;
  if (!t || t != element->last || (t->type != XML_TEXT_NODE && t->type != XML_CDATA_SECTION_NODE)) return {};
  return toUtf16(reinterpret_cast<const char*>(t->content));
}

// Every field of every record, straight from the tree.
template <class Out>
void walkRecords(xmlDoc* doc, Out&& out) {
  xmlNode* infCons = firstChild(xmlDocGetRootElement(doc), "infCons");
  for (xmlNode* c = infCons->children; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE || !xmlStrEqual(c->name, x("infCad"))) continue;
    for (const char* f : recordFields) out(textOf(firstChild(c, f)));
    xmlNode* ender = firstChild(c, "ender");
    for (const char* f : addressFields) out(textOf(ender ? firstChild(ender, f) : nullptr));
  }
}

// ---------------------------------------------------------------- the list

template <class Out>
void readRecords(const Ref<IXMLTRetConsCad>& root, Out&& out) {
  Ref<IXMLInfCadList> list = root->Get_infCons()->Get_infCad();
  for (int32_t i = 0, n = list->Get_Count(); i < n; ++i) {
    Ref<IXMLInfCad> record = list->Get_Item(i);
    for (RecordRead read : recordReads) out(((*record).*read)());
    Ref<IXMLTEndereco> ender = record->Get_ender();
    for (AddressRead read : addressReads) out(((*ender).*read)());
  }
}

// ---------------------------------------------------------------- benchmarks

XmlDocPtr parse(const std::string& file) {
  rawxml::Libxml2Loader loader;
  return XmlDocPtr{xmlReadFile(file.c_str(), nullptr, kParseOptions)};
}

Ref<IXMLTRetConsCad> load(const std::string& file) { return LoadRetConsCad(toUtf16(file)); }

void consume(const std::u16string& s) { benchmark::DoNotOptimize(s.data()); }

// Every value either side reads, in order; both sides must give the same.
bool sameValues(const std::string& file, int records) {
  std::vector<std::u16string> walked, read;
  XmlDocPtr doc = parse(file);
  if (!doc) return false;
  walkRecords(doc.get(), [&](std::u16string s) { walked.push_back(std::move(s)); });
  readRecords(load(file), [&](std::u16string s) { read.push_back(std::move(s)); });
  return walked.size() == static_cast<size_t>(records) * 23 && walked == read;
}

using benchmeasure::threadCpuSecondsOf;

// Each iteration times the walk, the first read through and the second on
// the same response, one after the other, so that whatever else the machine
// does weighs on all three alike. Parsing, loading and freeing are not
// timed.
void sideBySide(benchmark::State& state, Layout layout, int records) {
  const std::string& file = responseFile(layout, records);
  if (!sameValues(file, records)) {
    state.SkipWithError("the record list and the walk read different values");
    return;
  }
  double walkSum = 0, firstSum = 0, againSum = 0;
  size_t heap = 0;
  for (auto _ : state) {
    XmlDocPtr doc = parse(file);
    double walk = threadCpuSecondsOf([&] { walkRecords(doc.get(), consume); });
    doc.reset();
    Ref<IXMLTRetConsCad> root = load(file);
    heapcount::PeakScope scope;
    double first = threadCpuSecondsOf([&] { readRecords(root, consume); });
    heap = std::max(heap, scope.rise());
    double again = threadCpuSecondsOf([&] { readRecords(root, consume); });
    root.reset();
    state.SetIterationTime(walk + first + again);
    walkSum += walk;
    firstSum += first;
    againSum += again;
  }
  auto perIteration = [](double seconds) {
    return benchmark::Counter(seconds * 1e3, benchmark::Counter::kAvgIterations);
  };
  state.counters["walk_ms"] = perIteration(walkSum);
  state.counters["records_ms"] = perIteration(firstSum);
  state.counters["again_ms"] = perIteration(againSum);
  state.counters["objects_MiB"] = static_cast<double>(heap) / (1024.0 * 1024.0);
}

void countFirst(benchmark::State& state, Layout layout, int records) {
  const std::string& file = responseFile(layout, records);
  size_t allocations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Ref<IXMLTRetConsCad> root = load(file);
    Ref<IXMLInfCadList> list = root->Get_infCons()->Get_infCad();
    size_t before = heapcount::allocations();
    state.ResumeTiming();
    int32_t n = list->Get_Count();
    state.PauseTiming();
    allocations = heapcount::allocations() - before;
    if (n != records) state.SkipWithError("wrong number of records");
    list.reset();
    root.reset();
    state.ResumeTiming();
  }
  state.counters["allocs"] = static_cast<double>(allocations);
}

std::string nameOf(const char* what, Layout layout, int records) {
  return std::string(what) + "/" + layoutName(layout) + "/" + std::to_string(records);
}

void registerAll() {
  for (Layout layout : {Layout::Complete, Layout::Typical})
    for (int records : recordCounts)
      benchmark::RegisterBenchmark(nameOf("records", layout, records).c_str(), sideBySide, layout, records)
          ->Unit(benchmark::kMillisecond)
          ->UseManualTime()
          ->Iterations(records >= kLargest ? 3 : records >= 10000 ? 7 : 31);
  for (int records : {1000, kLargest})
    benchmark::RegisterBenchmark(nameOf("count", Layout::Complete, records).c_str(), countFirst, Layout::Complete,
                                 records)
        ->Unit(benchmark::kMicrosecond)
        ->Iterations(5);
}

// ---------------------------------------------------------------- summary

void printSummary(const benchratio::MedianReporter& reporter) {
  std::printf("\nCPU time, medians of the repetitions:\n");
  for (Layout layout : {Layout::Complete, Layout::Typical}) {
    for (int records : recordCounts) {
      const std::string name = nameOf("records", layout, records);
      const std::string where = std::string(" (") + layoutName(layout) + ", " + std::to_string(records) + " records)";
      const double target = records == kLargest ? 1.5 : 0;
      const double walk = reporter.medianCounter(name, "walk_ms");
      benchratio::printRatio("records / walk" + where, reporter.medianCounter(name, "records_ms"), walk, target);
      benchratio::printRatio("again / walk" + where, reporter.medianCounter(name, "again_ms"), walk, target);
    }
  }
  for (int records : {1000, kLargest}) {
    const std::string name = nameOf("count", Layout::Complete, records);
    if (reporter.repetitions(name))
      std::printf("first Get_Count at %d records: %.0f allocations\n", records, reporter.medianCounter(name, "allocs"));
  }
  std::printf("target: the first Get_Count allocates as much at %d records as at 1000\n", kLargest);
}

}  // namespace

int main(int argc, char** argv) {
  benchmain::keepTheHeap();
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
