// One start of a program as a user starts it, for startup_bench: the
// program's main window (startup_child_program: what main does), its form
// alone (startup_child_form_alone, bench/form_alone.h) or a bare Qt window
// with one tab widget (startup_child_bare); the last two are linked with Qt
// Widgets alone. The window is closed as soon as its first frame is finished
// (bench/frame_watch.h), so that the loop ends, the window and the
// application object go and the process exits, as when a user closes the
// window at once. Prints, in nanoseconds, the monotonic clock and the
// process's CPU clock at the start of main and at the finished frame, and the
// monotonic clock at the end of main; exits with 1 when no frame came within
// a minute (long enough for a start under callgrind, bench/figures.sh).
#ifdef STARTUP_PROGRAM
#include "app/Application.h"
#include "app/Unit1.h"
#include "platform/ui/Translations.h"
#else
#ifdef STARTUP_FORM_ALONE
#include "bench/form_alone.h"
#else
#include "bench/bare_window.h"
#endif

#include <QApplication>
#endif
#include "bench/frame_watch.h"
#include "bench/measure.h"

#include <QTimer>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

constexpr int kNoFrameMs = 60000;

long long now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void reportAndClose(QWidget& window) {
  std::printf("%lld %lld\n", now(), benchmeasure::processCpuNanoseconds());
  std::fflush(stdout);
  window.close();
}

}  // namespace

int main(int argc, char** argv) {
  std::printf("%lld %lld\n", now(), benchmeasure::processCpuNanoseconds());
  int result = 1;
  bool framed = false;
#ifdef STARTUP_PROGRAM
  DisplayCheck display = CheckDisplay();
  if (!display.problem.isEmpty()) return 1;
  if (!display.platform.isEmpty()) qputenv("QT_QPA_PLATFORM", display.platform);
  {
    TApplication application(argc, argv);
    display.connection.reset();
    InstallPlatformTranslations(application);
    const auto window = std::make_unique<TForm1>();
    Form1 = window.get();
    FrameWatch watch(*window, [&window] { reportAndClose(*window); });
    QTimer::singleShot(kNoFrameMs, [] { QCoreApplication::exit(1); });
    window->showMaximized();
    result = TApplication::exec();
    framed = watch.done();
    Form1 = nullptr;
  }
  FinalizeUnit1();
#else
  {
    QApplication application(argc, argv);
#ifdef STARTUP_FORM_ALONE
    const auto window = MakeFormAlone();
#else
    const auto window = MakeBareWindow();
#endif
    FrameWatch watch(*window, [&window] { reportAndClose(*window); });
    QTimer::singleShot(kNoFrameMs, [] { QCoreApplication::exit(1); });
    window->showMaximized();
    result = QApplication::exec();
    framed = watch.done();
  }
#endif
  std::printf("%lld\n", now());
  return framed ? result : 1;
}
