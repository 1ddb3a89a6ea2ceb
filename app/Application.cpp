#include "app/Application.h"

#include "platform/ui/Dialogs.h"

#include <xcb/xcb.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <exception>
#include <utility>

namespace {

// A connection to the X server, or null when it cannot be reached.
std::shared_ptr<void> connectX11(const QByteArray& display) {
  std::shared_ptr<xcb_connection_t> connection(xcb_connect(display.constData(), nullptr), xcb_disconnect);
  if (xcb_connection_has_error(connection.get())) return nullptr;
  return connection;
}

bool canReachWayland(const QByteArray& name) {
  QByteArray path = name;
  if (!path.startsWith('/')) {
    const QByteArray folder = qgetenv("XDG_RUNTIME_DIR");
    if (folder.isEmpty()) return false;
    path = folder + '/' + name;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (static_cast<size_t>(path.size()) >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
  const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket < 0) return false;
  const bool reached = ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(socket);
  return reached;
}

// NAME=value for the message, its control characters made harmless so that
// the message stays one line.
QString shown(const char* name, const QByteArray& value) {
  QString text = QString::fromUtf8(value);
  for (QChar& c : text) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = u'?';
  }
  return QString::fromLatin1(name) + u'=' + text;
}

}  // namespace

DisplayCheck CheckDisplay() {
  if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return {{}, {}, nullptr};
  const QByteArray x11 = qgetenv("DISPLAY");
  const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
  const auto noWindow = [](const QString& why) {
    return DisplayCheck{{}, QStringLiteral("não há tela onde abrir a janela (") + why + u')', nullptr};
  };
  if (x11.isEmpty() && wayland.isEmpty())
    return noWindow(QStringLiteral("DISPLAY, WAYLAND_DISPLAY e QT_QPA_PLATFORM estão vazios"));

  std::shared_ptr<void> x11Connection = x11.isEmpty() ? nullptr : connectX11(x11);
  const bool waylandReached = !wayland.isEmpty() && canReachWayland(wayland);
  if (x11Connection && waylandReached) return {{}, {}, std::move(x11Connection)};
  if (x11Connection) return {QByteArrayLiteral("xcb"), {}, std::move(x11Connection)};
  if (waylandReached) return {QByteArrayLiteral("wayland"), {}, nullptr};

  QStringList unreached;
  if (!x11.isEmpty()) unreached << shown("DISPLAY", x11);
  if (!wayland.isEmpty()) unreached << shown("WAYLAND_DISPLAY", wayland);
  return noWindow(QStringLiteral("não foi possível alcançar ") + unreached.join(QStringLiteral(" nem ")));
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
