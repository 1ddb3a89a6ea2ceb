// "Abrir" of the response tab on a generated response of 100 000 records:
// the real window, offscreen, clicked through its button with the dialog
// answered through its seam, the browser view included; beside libxml2's own
// parse of the same file in the same run. Target: at most 2 times its time.
#include "app/Unit1.h"
#include "bench/response_files.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>

#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int kRecords = 100000;
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOBLANKS;

struct XmlDocFree {
  void operator()(xmlDoc* d) const noexcept { xmlFreeDoc(d); }
};
using XmlDocPtr = std::unique_ptr<xmlDoc, XmlDocFree>;

// The document layer refuses every external entity, and xmlReadFile reaches
// the file it is given through that loader: its own parse gets libxml2's.
xmlExternalEntityLoader libxml2Loader = nullptr;

const std::string& responsePath() { return benchfiles::responseFile(benchfiles::Layout::Complete, kRecords); }

void Libxml2Parse(benchmark::State& state) {
  const std::string& file = responsePath();
  const xmlExternalEntityLoader ours = xmlGetExternalEntityLoader();
  xmlSetExternalEntityLoader(libxml2Loader);
  for (auto _ : state) {
    XmlDocPtr doc{xmlReadFile(file.c_str(), nullptr, kParseOptions)};
    if (!doc) state.SkipWithError("xmlReadFile failed");
    benchmark::DoNotOptimize(doc.get());
  }
  xmlSetExternalEntityLoader(ours);
}

void OpenResponse(benchmark::State& state) {
  const QString file = QString::fromStdString(responsePath());
  TForm1 form;
  Form1 = &form;
  DialogSeam::answerFileDialogs([&](const FileDialogRequest&) { return std::optional<QString>(file); });
  auto* open = form.findChild<QPushButton*>(QStringLiteral("Button3"));
  auto* log = form.findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
  for (auto _ : state) {
    open->click();
    QApplication::processEvents();
  }
  if (!log->toPlainText().endsWith(QStringLiteral("carregado com sucesso!"))) state.SkipWithError("Abrir failed");
  DialogSeam::reset();
  RetConsCadDoc.reset();
  Form1 = nullptr;
}

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> seconds;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (!run.error_occurred) seconds[run.run_name.function_name] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  xmlInitParser();
  libxml2Loader = xmlGetExternalEntityLoader();
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RegisterBenchmark("xmlReadFile/100000", Libxml2Parse)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("Abrir/100000", OpenResponse)->Unit(benchmark::kMillisecond)->UseRealTime();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const double parse = reporter.seconds["xmlReadFile/100000"], open = reporter.seconds["Abrir/100000"];
  if (parse > 0 && open > 0)
    std::printf("\nAbrir / xmlReadFile at %d records: time %.2f (target: at most 2.00)\n", kRecords, open / parse);
  return 0;
}
