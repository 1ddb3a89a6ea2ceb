// Writes a PNG of each tab of the main window into the folder given:
//   screenshots OUTPUT_FOLDER [WIDTHxHEIGHT]
// The window is shown at its designed client size (996x640) unless a size is
// given, e.g. 1366x705 for a maximised window on a common screen. Runs on the
// offscreen platform unless QT_QPA_PLATFORM names another.
#include "app/Application.h"
#include "app/Unit1.h"

#include <QDir>
#include <QPixmap>
#include <QRegularExpression>
#include <QTabWidget>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fputs("usage: screenshots OUTPUT_FOLDER [WIDTHxHEIGHT]\n", stderr);
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  TApplication application(argc, argv);
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  if (!folder.exists() && !QDir().mkpath(folder.path())) {
    std::fprintf(stderr, "screenshots: cannot make %s\n", argv[1]);
    return 1;
  }

  TForm1 window;
  if (argc == 3) {
    const auto match = QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)$")).match(QString::fromLocal8Bit(argv[2]));
    if (!match.hasMatch()) {
      std::fprintf(stderr, "screenshots: size must be WIDTHxHEIGHT, not %s\n", argv[2]);
      return 2;
    }
    window.resize(match.captured(1).toInt(), match.captured(2).toInt());
  }
  window.show();
  auto* pages = window.findChild<QTabWidget*>(QStringLiteral("PageControl25"));
  for (int index = 0; index < pages->count(); ++index) {
    pages->setCurrentIndex(index);
    QCoreApplication::processEvents();
    const QString file =
        folder.filePath(QStringLiteral("tab%1-%2.png").arg(index).arg(pages->widget(index)->objectName()));
    if (!window.grab().save(file)) {
      std::fprintf(stderr, "screenshots: cannot write %s\n", qPrintable(file));
      return 1;
    }
    std::printf("%s\n", qPrintable(file));
  }
  return 0;
}
