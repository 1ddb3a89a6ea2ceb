#include "app/Application.h"
#include "app/Unit1.h"
#include "platform/ui/Translations.h"

#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
  DisplayCheck display = CheckDisplay();
  if (!display.problem.isEmpty()) {
    std::fputs(("consultacadastro: " + display.problem + u'\n').toUtf8().constData(), stderr);
    return 1;
  }
  if (!display.platform.isEmpty()) qputenv("QT_QPA_PLATFORM", display.platform);
  int result = 0;
  {
    TApplication application(argc, argv);
    display.connection.reset();
    InstallPlatformTranslations(application);
    // A top-level window has no parent widget; the pointer owns it, and it
    // goes before the application object does.
    const auto window = std::make_unique<TForm1>();
    Form1 = window.get();
    window->showMaximized();
    result = TApplication::exec();
    Form1 = nullptr;
  }
  FinalizeUnit1();
  return result;
}
