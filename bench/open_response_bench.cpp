// "Abrir" of the response tab on a generated response of 100 000 records,
// beside the same load and reads without the window, in the same run.
//
// Abrir: the real window, offscreen, its button clicked with the open dialog
//   answered through its seam: the response loaded, the 33 reads of the tab,
//   the four editors written, the file shown in the browser view, the log
//   line.
// load+reads: LoadRetConsCad and the same 33 reads (bench/response_reads.h).
// xmlReadFile: libxml2's own parse of the file, for reference.
//
// All three keep the document they loaded until the next one is loaded, as
// the window keeps its current response until "Abrir" replaces it: the
// previous document is freed only once the new one exists. The heap keeps
// what it has grown to (no trimming, no memory mapped per block): with
// glibc's defaults whether freed memory goes back to the system depends on
// what else lies at the top of the heap, so one side would fault its pages
// in again on every load and another not, and the comparison would measure
// that rather than the work.
// Each run of a side first loads twice untimed, so that its timed runs, too,
// find a previous document of its own and a heap already grown to hold two
// (as in a window that has opened responses before), and no side finds
// another's. Times are CPU
// times (the kernel's reading of the file and faulting in of pages included),
// so that other work on the machine counts less. The program runs 5
// repetitions in random order unless the command line says otherwise
// (--benchmark_repetitions, --benchmark_enable_random_interleaving), so that
// each side meets the same conditions, and prints the ratios of the medians;
// target: Abrir within 2 times load+reads.
#include "app/Unit1.h"
#include "bench/bench_main.h"
#include "bench/ratio_reporter.h"
#include "bench/raw_libxml2.h"
#include "bench/response_files.h"
#include "bench/response_reads.h"
#include "documents/retConsCad_v200.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>

#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kRecords = 100000;
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOBLANKS;

using rawxml::XmlDocPtr;

const std::string& responsePath() { return benchfiles::responseFile(benchfiles::Layout::Complete, kRecords); }

// What each side keeps between its runs; a side empties the others' first.
XmlDocPtr keptByLibxml2;
Ref<retConsCad_v200::IXMLTRetConsCad> keptByLoad;
std::unique_ptr<TForm1> form;  // keeps RetConsCadDoc as its response

enum class Side { Libxml2, Load, Abrir };
void releaseAllBut(Side side) {
  if (side != Side::Libxml2) keptByLibxml2.reset();
  if (side != Side::Load) keptByLoad.reset();
  if (side != Side::Abrir) RetConsCadDoc.reset();
}

void Libxml2Parse(benchmark::State& state) {
  releaseAllBut(Side::Libxml2);
  const std::string& file = responsePath();
  rawxml::Libxml2Loader loader;
  auto parse = [&] {
    XmlDocPtr doc{xmlReadFile(file.c_str(), nullptr, kParseOptions)};
    if (!doc) return false;
    keptByLibxml2 = std::move(doc);
    return true;
  };
  bool parsed = keptByLibxml2 || (parse() && parse());
  for (auto _ : state) parsed = parsed && parse();
  if (!parsed) state.SkipWithError("xmlReadFile failed");
}

void LoadAndRead(benchmark::State& state) {
  releaseAllBut(Side::Load);
  const std::u16string file = toUtf16(responsePath());
  auto loadAndRead = [&] {
    Ref<retConsCad_v200::IXMLTRetConsCad> loaded = retConsCad_v200::LoadRetConsCad(file);
    benchreads::readResponseTab(loaded);
    keptByLoad = loaded;
  };
  try {
    if (!keptByLoad) {
      loadAndRead();
      loadAndRead();
    }
    for (auto _ : state) loadAndRead();
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

void OpenResponse(benchmark::State& state) {
  releaseAllBut(Side::Abrir);
  if (!form) {
    form = std::make_unique<TForm1>();
    Form1 = form.get();
  }
  const QString file = QString::fromStdString(responsePath());
  DialogSeam::answerFileDialogs([&](const FileDialogRequest&) { return std::optional<QString>(file); });
  auto* open = form->findChild<QPushButton*>(QStringLiteral("Button3"));
  auto* log = form->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
  auto click = [&] {
    open->click();
    QApplication::processEvents();
  };
  if (!RetConsCadDoc) {
    click();
    click();
  }
  for (auto _ : state) click();
  if (!RetConsCadDoc || !log->toPlainText().endsWith(QStringLiteral("carregado com sucesso!")))
    state.SkipWithError("Abrir failed");
  DialogSeam::reset();
}

}  // namespace

int main(int argc, char** argv) {
  benchmain::keepTheHeap();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  rawxml::rememberLoader();
  std::vector<char*> args = benchmain::withSharedDefaults(argc, argv);
  int count = static_cast<int>(args.size()) - 1;
  QApplication application(count, args.data());
  if (!benchmain::initialize(count, args.data())) return 1;
  const std::string records = std::to_string(kRecords);
  benchmark::RegisterBenchmark(("xmlReadFile/" + records).c_str(), Libxml2Parse)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(("load+reads/" + records).c_str(), LoadAndRead)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(("Abrir/" + records).c_str(), OpenResponse)->Unit(benchmark::kMillisecond);
  benchratio::MedianReporter reporter(benchmain::consoleFormat());
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const double parse = reporter.medianCpuSeconds("xmlReadFile/" + records);
  const double load = reporter.medianCpuSeconds("load+reads/" + records);
  const double open = reporter.medianCpuSeconds("Abrir/" + records);
  std::printf("\nat %d records, CPU time, medians of the repetitions:\n", kRecords);
  benchratio::printRatio("Abrir / load+reads", open, load, 2.00);
  benchratio::printRatio("load+reads / xmlReadFile", load, parse);
  form.reset();
  Form1 = nullptr;
  releaseAllBut(Side::Abrir);
  RetConsCadDoc.reset();
  benchmeasure::printLoadAverage(false);
  return 0;
}
