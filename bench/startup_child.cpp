// One start of a program as a user starts it, for startup_bench: the main
// window's program (startup_child_form: what main does) or a bare Qt program
// whose window holds one tab widget (startup_child_bare, linked with Qt
// Widgets alone). The window is closed as soon as its first frame is finished
// (bench/frame_watch.h), so that the loop ends, the window and the
// application object go and the process exits, as when a user closes the
// window at once. Prints, in nanoseconds, the monotonic clock and the
// process's CPU clock at the start of main and at the finished frame, and the
// monotonic clock at the end of main; exits with 1 when no frame came within
// ten seconds.
#ifdef STARTUP_MAIN_WINDOW
#include "app/Application.h"
#include "app/Unit1.h"
#include "platform/ui/Translations.h"
#else
#include "bench/bare_window.h"

#include <QApplication>
#endif
#include "bench/frame_watch.h"

#include <QTimer>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <memory>

namespace {

long long now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

long long cpuNow() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1000000000LL + t.tv_nsec;
}

void reportAndClose(QWidget& window) {
  std::printf("%lld %lld\n", now(), cpuNow());
  std::fflush(stdout);
  window.close();
}

}  // namespace

int main(int argc, char** argv) {
  std::printf("%lld %lld\n", now(), cpuNow());
  int result = 1;
  bool framed = false;
#ifdef STARTUP_MAIN_WINDOW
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
    QTimer::singleShot(10000, [] { QCoreApplication::exit(1); });
    window->showMaximized();
    result = TApplication::exec();
    framed = watch.done();
    Form1 = nullptr;
  }
  FinalizeUnit1();
#else
  {
    QApplication application(argc, argv);
    const auto window = MakeBareWindow();
    FrameWatch watch(*window, [&window] { reportAndClose(*window); });
    QTimer::singleShot(10000, [] { QCoreApplication::exit(1); });
    window->showMaximized();
    result = QApplication::exec();
    framed = watch.done();
  }
#endif
  std::printf("%lld\n", now());
  return framed ? result : 1;
}
