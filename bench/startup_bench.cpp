// From main's start to the window's first shown frame, for the program's main
// window beside a bare Qt window with one tab widget, on the offscreen
// platform.
//
// Cold/*: each iteration starts this program afresh as a child that does what
//   main does (application object, translations for the main window, window,
//   shown maximised) and reports the time from its own main's start to the
//   first frame; that time is the iteration's.
// Warm/*: in this process, with the application object already made: make the
//   window, show it maximised, wait for its first frame.
// The goal: the main window within twice the bare window's time.
#include "app/Application.h"
#include "app/Unit1.h"
#include "platform/ui/Translations.h"

#include <QElapsedTimer>
#include <QTabWidget>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
Clock::time_point mainStart;
std::string self;

// Counts the paint events that the window itself receives.
class PaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

std::unique_ptr<QWidget> bareWindow() {
  auto window = std::make_unique<QWidget>();
  auto* layout = new QVBoxLayout(window.get());
  layout->setContentsMargins(0, 0, 0, 0);
  auto* tabs = new QTabWidget(window.get());
  tabs->addTab(new QWidget(tabs), QStringLiteral("Página"));
  layout->addWidget(tabs);
  return window;
}

// Shows the window maximised and returns once its first frame was painted;
// false when none came within ten seconds.
bool showUntilFirstFrame(QWidget& window) {
  PaintCounter counter;
  window.installEventFilter(&counter);
  window.showMaximized();
  QElapsedTimer patience;
  patience.start();
  while (counter.paints == 0 && patience.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  window.removeEventFilter(&counter);
  return counter.paints > 0;
}

// The child: what main does, then prints the nanoseconds since its start.
int runChild(int argc, char** argv, bool mainWindow) {
  TApplication application(argc, argv);
  std::unique_ptr<QWidget> window;
  if (mainWindow) {
    InstallPlatformTranslations(application);
    window = std::make_unique<TForm1>();
  } else {
    window = bareWindow();
  }
  if (!showUntilFirstFrame(*window)) return 1;
  const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - mainStart).count();
  std::printf("%lld\n", static_cast<long long>(elapsed));
  return 0;
}

void coldStart(benchmark::State& state, const char* kind) {
  const std::string command = "QT_QPA_PLATFORM=offscreen '" + self + "' --child=" + kind;
  for (auto _ : state) {
    FILE* child = popen(command.c_str(), "r");
    long long nanoseconds = -1;
    if (child == nullptr || std::fscanf(child, "%lld", &nanoseconds) != 1) nanoseconds = -1;
    if (child != nullptr && pclose(child) != 0) nanoseconds = -1;
    if (nanoseconds < 0) {
      state.SkipWithError("the child did not report a first frame");
      break;
    }
    state.SetIterationTime(static_cast<double>(nanoseconds) * 1e-9);
  }
}

void BM_ColdStartBareWindow(benchmark::State& state) { coldStart(state, "bare"); }
void BM_ColdStartMainWindow(benchmark::State& state) { coldStart(state, "form"); }
BENCHMARK(BM_ColdStartBareWindow)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColdStartMainWindow)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

template <class MakeWindow>
void warmStart(benchmark::State& state, MakeWindow makeWindow) {
  for (auto _ : state) {
    std::unique_ptr<QWidget> window = makeWindow();
    if (!showUntilFirstFrame(*window)) {
      state.SkipWithError("no first frame");
      break;
    }
    state.PauseTiming();
    window.reset();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
}

void BM_WarmStartBareWindow(benchmark::State& state) { warmStart(state, bareWindow); }
void BM_WarmStartMainWindow(benchmark::State& state) {
  warmStart(state, [] { return std::unique_ptr<QWidget>(std::make_unique<TForm1>()); });
}
BENCHMARK(BM_WarmStartBareWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WarmStartMainWindow)->Unit(benchmark::kMillisecond);

// The main window's construction alone, without showing it.
void BM_MainWindowConstruction(benchmark::State& state) {
  for (auto _ : state) {
    auto window = std::make_unique<TForm1>();
    benchmark::DoNotOptimize(window.get());
    state.PauseTiming();
    window.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_MainWindowConstruction)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  mainStart = Clock::now();
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--child=bare") == 0) return runChild(argc, argv, false);
    if (std::strcmp(argv[i], "--child=form") == 0) return runChild(argc, argv, true);
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  self = std::filesystem::read_symlink("/proc/self/exe").string();
  benchmark::Initialize(&argc, argv);
  // The warm runs share one application object; the cold ones start their own.
  TApplication application(argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
