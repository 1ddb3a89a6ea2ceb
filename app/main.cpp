#include "app/Application.h"
#include "app/Unit1.h"
#include "platform/ui/Translations.h"

#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
  if (!HasDisplay()) {
    std::fputs("consultacadastro: não há tela onde abrir a janela (DISPLAY, WAYLAND_DISPLAY e QT_QPA_PLATFORM "
               "estão vazios)\n",
               stderr);
    return 1;
  }
  int result = 0;
  {
    TApplication application(argc, argv);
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
