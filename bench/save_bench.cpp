// Saving a document, beside libxml2's own writer on the same tree: the cost
// of the check that what a save writes reads back as the tree it came from
// (the bytes parsed again and the two trees compared).
//
// xmlSaveDoc/W: libxml2's writer alone, into memory through the same sink,
//   on the tree that xmlReadMemory makes of what saveToBytes/W writes.
// saveToBytes/W: the document layer's save into memory, the check included.
//
// W is what is saved: "request", a request as "1.Novo" builds it; or
// "response/N", a generated response of N records loaded beforehand (a
// request reopened by "Abrir" is saved from a loaded tree alike).
//
// Times are CPU times, the heap kept grown between iterations (see main);
// 5 repetitions in random order unless the command line says otherwise. At
// the end the program prints, for each W, the ratio of the medians of
// saveToBytes and xmlSaveDoc.
#include "bench/bench_main.h"
#include "bench/ratio_reporter.h"
#include "bench/raw_libxml2.h"
#include "bench/response_files.h"
#include "documents/consCad_v200.h"
#include "documents/retConsCad_v200.h"
#include "platform/xml/xmldocument.h"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/xmlsave.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using rawxml::XmlDocPtr;

// The sink the document layer writes through.
int appendTo(void* context, const char* bytes, int len) {
  static_cast<std::string*>(context)->append(bytes, static_cast<size_t>(len));
  return len;
}
int closeNothing(void*) { return 0; }

constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOBLANKS;
constexpr int kRecordCounts[] = {1000, 100000};

Ref<TXMLDocument> newRequest() {
  Ref<consCad_v200::IXMLTConsCad> root = consCad_v200::NewConsCad();
  root->ownerDocument()->setEncoding(u"UTF-8");
  root->Set_versao(u"2.00");
  root->Get_infCons()->Set_xServ(u"CONS-CAD");
  root->Get_infCons()->Set_UF(u"BA");
  root->Get_infCons()->Set_IE(u"110042490114");
  return root->ownerDocument();
}

Ref<TXMLDocument> loadResponse(int records) {
  return retConsCad_v200::LoadRetConsCad(
             toUtf16(benchfiles::responseFile(benchfiles::Layout::Complete, records)))
      ->ownerDocument();
}

// The document that a benchmark saves, kept between its runs.
Ref<TXMLDocument>& kept(const std::string& what) {
  static std::map<std::string, Ref<TXMLDocument>> documents;
  return documents[what];
}
Ref<TXMLDocument> documentOf(const std::string& what, int records) {
  Ref<TXMLDocument>& doc = kept(what);
  if (!doc) doc = records ? loadResponse(records) : newRequest();
  return doc;
}

void saveToBytes(benchmark::State& state, std::string what, int records) {
  try {
    Ref<TXMLDocument> doc = documentOf(what, records);
    size_t size = 0;
    for (auto _ : state) {
      benchmeasure::CountedSpan counted;
      std::string bytes = doc->saveToBytes();
      size = bytes.size();
      benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["MiB"] = static_cast<double>(size) / (1024.0 * 1024.0);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

void xmlSaveDocOnly(benchmark::State& state, std::string what, int records) {
  std::string bytes;
  try {
    bytes = documentOf(what, records)->saveToBytes();
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  XmlDocPtr doc{xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "saved", nullptr, kParseOptions)};
  if (!doc) {
    state.SkipWithError("xmlReadMemory failed");
    return;
  }
  const char* encoding = doc->encoding ? reinterpret_cast<const char*>(doc->encoding) : nullptr;
  for (auto _ : state) {
    benchmeasure::CountedSpan counted;
    std::string written;
    xmlSaveCtxtPtr save = xmlSaveToIO(appendTo, closeNothing, &written, encoding, 0);
    xmlSaveDoc(save, doc.get());
    xmlSaveClose(save);
    benchmark::DoNotOptimize(written.data());
  }
}

std::vector<std::pair<std::string, int>> workloads() {
  std::vector<std::pair<std::string, int>> all{{"request", 0}};
  for (int records : kRecordCounts) all.emplace_back("response/" + std::to_string(records), records);
  return all;
}

void registerAll() {
  for (const auto& [what, records] : workloads()) {
    benchmark::RegisterBenchmark(("xmlSaveDoc/" + what).c_str(), xmlSaveDocOnly, what, records)
        ->Unit(records ? benchmark::kMillisecond : benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("saveToBytes/" + what).c_str(), saveToBytes, what, records)
        ->Unit(records ? benchmark::kMillisecond : benchmark::kMicrosecond);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Also the tree that the check parses, every iteration.
  benchmain::keepTheHeap();
  benchratio::MedianReporter reporter(benchmain::consoleFormat());
  if (!benchmain::runAll(argc, argv, registerAll, reporter)) return 1;
  std::printf("\nsaveToBytes / xmlSaveDoc, CPU time, medians of the repetitions (no target):\n");
  for (const auto& [what, records] : workloads())
    benchratio::printRatio(what, reporter.medianCpuSeconds("saveToBytes/" + what),
                           reporter.medianCpuSeconds("xmlSaveDoc/" + what));
  benchmeasure::printLoadAverage(false);
  return 0;
}
