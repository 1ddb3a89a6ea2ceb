#include "app/Application.h"

#include "platform/ui/Dialogs.h"

#include <exception>

bool HasDisplay() {
  return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
         !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  QString message;
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    message = QString::fromUtf8(error.what());
  } catch (...) {
    message = QStringLiteral("Erro desconhecido.");
  }
  // Shown outside the handler, so a failure inside the box is not taken for
  // the one being reported.
  MessageBox(nullptr, message, applicationName(), MB_OK | MB_ICONERROR);
  return false;
}
