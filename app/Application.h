// The application object and what start-up checks before making it.
#pragma once

#include <QApplication>

// Whether a window can be shown at all: QT_QPA_PLATFORM, DISPLAY or
// WAYLAND_DISPLAY is set. Needs no application object.
bool HasDisplay();

// The application object. An exception that a command lets escape does not
// end the program: its message is shown in an error box and the message loop
// goes on with the next event.
class TApplication : public QApplication {
  Q_OBJECT

 public:
  TApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;
};
