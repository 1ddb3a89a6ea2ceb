// The application object and what start-up checks before making it.
#pragma once

#include <QApplication>

#include <memory>

// Where start-up can show its window, found before the application object
// is made: Qt ends the process when its platform finds no display.
struct DisplayCheck {
  // The platform plugin to ask Qt for; empty: Qt's own choice.
  QByteArray platform;
  // Why no window can be shown, in one line; empty when one can.
  QString problem;
  // The check's own connection to the X server, to be let go only once the
  // application object has connected: a server that resets when its last
  // client leaves would otherwise refuse Qt in the meantime.
  std::shared_ptr<void> connection;
};

// Reads QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY (a socket name under
// XDG_RUNTIME_DIR, or a full path). A display is tried as a client would:
// an X server by connecting to it, a Wayland compositor by connecting to its
// socket.
// - QT_QPA_PLATFORM unset: each display that is set is tried. When only one
//   of the two answers, platform names it, so that Qt does not start on the
//   other; when none is set or none answers, problem says so and names each
//   display that did not answer.
// - QT_QPA_PLATFORM naming only xcb and wayland (one, or a list separated by
//   ";"): the display of each is tried (WAYLAND_DISPLAY unset: wayland-0).
//   When some do not answer, platform keeps the entries that do; when none
//   answers, problem names QT_QPA_PLATFORM and the displays.
// - Any other QT_QPA_PLATFORM is left to Qt.
DisplayCheck CheckDisplay();

// The application object. An exception that a command lets escape does not
// end the program: its message is shown in an error box and the message loop
// goes on with the next event.
class TApplication : public QApplication {
  Q_OBJECT

 public:
  TApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;
};
