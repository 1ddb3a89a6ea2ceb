// Start-up of the program's main window beside its form alone (the layout
// of app/Unit1.ui in plain Qt widgets, bench/form_alone.h) and beside a bare
// Qt window with one tab widget, each to its finished first frame
// (bench/frame_watch.h), on the offscreen platform unless QT_QPA_PLATFORM
// names another.
//
// Cold/program, Cold/form_alone, Cold/bare: each iteration starts a program
//   afresh: for the main window one that does what main does
//   (startup_child_program, linked as the program is), for the form alone
//   and the bare window Qt programs linked with Qt Widgets alone
//   (startup_child_form_alone, startup_child_bare). Each closes its window
//   at the finished first frame, so that its loop ends and it exits as when
//   a user closes the window. Time: from the child's main to the finished
//   frame. process_ms: the whole process (start, first frame, quit), from
//   spawning it to its exit; of that, to_main_ms before its main and quit_ms
//   after the finished frame (both clocks are the machine's monotonic
//   clock). cpu_frame_ms and cpu_process_ms: the CPU time of all the child's
//   threads over the same two spans, which other work on the machine
//   disturbs less.
// Warm/program, Warm/form_alone, Warm/bare: in this process, with the
//   application object already made: make the window, show it maximised,
//   wait for its finished first frame.
// Construction/program, Construction/form_alone: the window's construction
//   alone, not shown.
//
// Repetitions (default 5 of 10 iterations for the cold starts) run in random
// order; at the end the program prints the ratios between the medians of the
// repetitions. Target: the program at most 1.10 times its form alone, for
// the whole process and to the finished frame; the bare window is for
// reference.
#include "app/Application.h"
#include "app/Unit1.h"
#include "bench/bare_window.h"
#include "bench/bench_main.h"
#include "bench/form_alone.h"
#include "bench/frame_watch.h"
#include "bench/ratio_reporter.h"

#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The readings of one start of a child program, in nanoseconds.
struct ChildStart {
  long long toMain = 0;      // spawning it to the start of its main
  long long toFrame = 0;     // the start of its main to the finished frame
  long long quit = 0;        // the finished frame to its exit
  long long process = 0;     // spawning it to its exit
  long long cpuToFrame = 0;  // CPU time of all its threads, from main to the frame
  long long cpuProcess = 0;  // CPU time of all its threads, the whole process
};

long long now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Starts the child program once and reads its clock readings (the start of
// its main and the finished frame, each with its CPU clock, and the end of
// its main); false when it failed.
bool startChild(const char* program, ChildStart& times) {
  int out[2];
  if (pipe(out) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  std::string name = program;
  char* args[] = {name.data(), nullptr};
  pid_t pid = 0;
  const long long spawnedAt = now();
  const int spawned = posix_spawn(&pid, program, &actions, nullptr, args, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    return false;
  }
  std::string text;
  char buffer[128];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return false;
  const long long exitedAt = now();
  long long mainAt = 0, mainCpu = 0, frameAt = 0, frameCpu = 0, mainEndAt = 0;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      std::sscanf(text.c_str(), "%lld %lld %lld %lld %lld", &mainAt, &mainCpu, &frameAt, &frameCpu, &mainEndAt) != 5)
    return false;
  auto nanoseconds = [](const timeval& t) { return t.tv_sec * 1000000000LL + t.tv_usec * 1000LL; };
  times = {mainAt - spawnedAt,  frameAt - mainAt,     exitedAt - frameAt,
           exitedAt - spawnedAt, frameCpu - mainCpu, nanoseconds(usage.ru_utime) + nanoseconds(usage.ru_stime)};
  return true;
}

void coldStart(benchmark::State& state, const char* program) {
  ChildStart sum;
  for (auto _ : state) {
    ChildStart times;
    if (!startChild(program, times)) {
      state.SkipWithError("the child did not report a finished first frame");
      break;
    }
    state.SetIterationTime(static_cast<double>(times.toFrame) * 1e-9);
    sum.toMain += times.toMain;
    sum.quit += times.quit;
    sum.process += times.process;
    sum.cpuToFrame += times.cpuToFrame;
    sum.cpuProcess += times.cpuProcess;
  }
  auto perIteration = [](long long nanoseconds) {
    return benchmark::Counter(static_cast<double>(nanoseconds) * 1e-6, benchmark::Counter::kAvgIterations);
  };
  state.counters["to_main_ms"] = perIteration(sum.toMain);
  state.counters["quit_ms"] = perIteration(sum.quit);
  state.counters["process_ms"] = perIteration(sum.process);
  state.counters["cpu_frame_ms"] = perIteration(sum.cpuToFrame);
  state.counters["cpu_process_ms"] = perIteration(sum.cpuProcess);
}

// Shows the window maximised and returns once its first frame is finished;
// false when none came within ten seconds.
bool showUntilFinishedFrame(QWidget& window) {
  QEventLoop loop;
  FrameWatch watch(window, [&loop] { loop.quit(); });
  QTimer::singleShot(10000, &loop, &QEventLoop::quit);
  window.showMaximized();
  if (!watch.done()) loop.exec();
  return watch.done();
}

std::unique_ptr<QWidget> makeMainWindow() { return std::make_unique<TForm1>(); }

void warmStart(benchmark::State& state, std::unique_ptr<QWidget> (*makeWindow)()) {
  for (auto _ : state) {
    std::unique_ptr<QWidget> window = makeWindow();
    if (!showUntilFinishedFrame(*window)) {
      state.SkipWithError("no finished first frame");
      break;
    }
    state.PauseTiming();
    window.reset();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
}

void construction(benchmark::State& state, std::unique_ptr<QWidget> (*makeWindow)()) {
  for (auto _ : state) {
    std::unique_ptr<QWidget> window = makeWindow();
    benchmark::DoNotOptimize(window.get());
    state.PauseTiming();
    window.reset();
    state.ResumeTiming();
  }
}

struct Side {
  const char* name;
  const char* child;
  std::unique_ptr<QWidget> (*makeWindow)();
};
constexpr Side kSides[] = {{"program", STARTUP_CHILD_PROGRAM, makeMainWindow},
                           {"form_alone", STARTUP_CHILD_FORM_ALONE, MakeFormAlone},
                           {"bare", STARTUP_CHILD_BARE, MakeBareWindow}};

void registerAll() {
  for (const Side& side : kSides)
    benchmark::RegisterBenchmark((std::string("Cold/") + side.name).c_str(), coldStart, side.child)
        ->UseManualTime()
        ->Iterations(10)
        ->Unit(benchmark::kMillisecond);
  for (const Side& side : kSides)
    benchmark::RegisterBenchmark((std::string("Warm/") + side.name).c_str(), warmStart, side.makeWindow)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  for (const Side& side : kSides)
    if (side.makeWindow != MakeBareWindow)
      benchmark::RegisterBenchmark((std::string("Construction/") + side.name).c_str(), construction, side.makeWindow)
          ->Unit(benchmark::kMillisecond);
}

// The ratios of the program to one other side; where atMost is not 0, the
// target of the whole process and of the time to the frame.
void printRatios(const benchratio::MedianReporter& reporter, const char* other, double atMost) {
  using benchratio::printRatio;
  const std::string cold = std::string("Cold/") + other;
  printRatio("whole process (start, first frame, quit)", reporter.medianCounter("Cold/program", "process_ms"),
             reporter.medianCounter(cold, "process_ms"), atMost);
  printRatio("from main to the finished first frame", reporter.medianRealSeconds("Cold/program"),
             reporter.medianRealSeconds(cold), atMost);
  printRatio("  the same in CPU time: whole process", reporter.medianCounter("Cold/program", "cpu_process_ms"),
             reporter.medianCounter(cold, "cpu_process_ms"));
  printRatio("  the same in CPU time: to the frame", reporter.medianCounter("Cold/program", "cpu_frame_ms"),
             reporter.medianCounter(cold, "cpu_frame_ms"));
  printRatio("warm, to the finished first frame", reporter.medianRealSeconds("Warm/program"),
             reporter.medianRealSeconds(std::string("Warm/") + other));
  printRatio("construction alone", reporter.medianCpuSeconds("Construction/program"),
             reporter.medianCpuSeconds(std::string("Construction/") + other));
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  std::vector<char*> args = benchmain::withSharedDefaults(argc, argv);
  int count = static_cast<int>(args.size()) - 1;
  if (!benchmain::initialize(count, args.data())) return 1;
  // The warm runs share one application object; the cold ones start their own.
  TApplication application(count, args.data());
  registerAll();
  benchratio::MedianReporter reporter(benchmain::consoleFormat());
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("\nmain window / its form alone, medians of the repetitions:\n");
  printRatios(reporter, "form_alone", 1.10);
  std::printf("main window / bare window, for reference:\n");
  printRatios(reporter, "bare", 0);
  benchmeasure::printLoadAverage(false);
  return 0;
}
