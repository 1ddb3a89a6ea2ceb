/*
 * Decides, before the Qt application exists, which display platform can show a window, and turns
 * an exception that escapes an event handler into an error box. CheckDisplay reads the
 * environment. When QT_QPA_PLATFORM is set, it hands over to checkNamedPlatforms, which tries each
 * named display once and filters the list; otherwise it tries DISPLAY and WAYLAND_DISPLAY itself.
 * Both paths build their one-line problem text from kNoWindow and shown. Both also return any open
 * X connection, so the caller can hold it until the application has connected.
 */
#include "app/Application.h"

#include "platform/ui/Dialogs.h"

#include <xcb/xcb.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <exception>
#include <optional>
#include <utility>

namespace {

// A connection to the X server, or null when it cannot be reached.
std::shared_ptr<void> connectX11(const QByteArray& display) {
  // xcb_connect returns a connection object even when it fails, so the deleter owns it from the
  // start; on error, returning null releases it at once.
  std::shared_ptr<xcb_connection_t> connection(xcb_connect(display.constData(), nullptr), xcb_disconnect);
  if (xcb_connection_has_error(connection.get())) return nullptr;
  return connection;
}

bool canReachWayland(const QByteArray& name) {
  QByteArray path = name;
  // A name without a leading slash is relative to XDG_RUNTIME_DIR; with that unset there is
  // nowhere to look.
  if (!path.startsWith('/')) {
    const QByteArray folder = qgetenv("XDG_RUNTIME_DIR");
    if (folder.isEmpty()) return false;
    path = folder + '/' + name;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Using >= keeps one byte for the terminating null, which the zeroed address already holds.
  if (static_cast<size_t>(path.size()) >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
  const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket < 0) return false;
  // Only whether the connect succeeds matters; the socket is closed straight away.
  const bool reached = ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(socket);
  return reached;
}

// NAME=value for the message, its control characters made harmless so that
// the message stays one line.
QString shown(const char* name, const QByteArray& value) {
  QString text = QString::fromUtf8(value);
  for (QChar& c : text) {
    // C0 controls and DEL become '?', so a DISPLAY of "a", newline, "b" is shown as DISPLAY=a?b.
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = u'?';
  }
  return QString::fromLatin1(name) + u'=' + text;
}

const QString kNoWindow = QStringLiteral("não há tela onde abrir a janela (");

// QT_QPA_PLATFORM naming only xcb and wayland, alone or as a list that Qt
// tries in its order: each named display is tried, the list keeps those that
// answer. Any other platform in it is left to Qt.
std::optional<DisplayCheck> checkNamedPlatforms(const QByteArray& value) {
  // An entry may carry options after a colon ("xcb:option"); Qt ignores case.
  const auto platformName = [](const QByteArray& entry) {
    const qsizetype colon = entry.indexOf(':');
    return (colon < 0 ? entry : entry.left(colon)).trimmed().toLower();
  };
  QList<QByteArray> entries;
  for (const QByteArray& entry : value.split(';')) {
    if (entry.trimmed().isEmpty()) continue;
    // Any entry other than xcb or wayland gives up and leaves the whole value to Qt; empty
    // entries, such as after a trailing ';', are skipped.
    if (platformName(entry) != "xcb" && platformName(entry) != "wayland") return std::nullopt;
    entries << entry;
  }
  if (entries.isEmpty()) return std::nullopt;

  const QByteArray x11 = qgetenv("DISPLAY");
  const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
  std::optional<std::shared_ptr<void>> x11Connection;
  std::optional<bool> waylandReached;
  QList<QByteArray> answered;
  QStringList unreached;
  bool noX11 = false;
  for (const QByteArray& entry : entries) {
    if (platformName(entry) == "xcb") {
      // Each display is tried at most once, however often the list names it; an engaged but null
      // x11Connection means DISPLAY is empty or did not answer.
      if (!x11Connection) {
        x11Connection = x11.isEmpty() ? nullptr : connectX11(x11);
        if (x11.isEmpty())
          noX11 = true;
        else if (!*x11Connection)
          unreached << shown("DISPLAY", x11);
      }
      if (*x11Connection) answered << entry;
    } else {
      if (!waylandReached) {
        // Without WAYLAND_DISPLAY, Qt connects to the compositor's usual name.
        waylandReached = canReachWayland(wayland.isEmpty() ? QByteArrayLiteral("wayland-0") : wayland);
        if (!*waylandReached)
          unreached << (wayland.isEmpty() ? QStringLiteral("wayland-0") : shown("WAYLAND_DISPLAY", wayland));
      }
      if (*waylandReached) answered << entry;
    }
  }
  // An X connection that answered is returned with any success; on failure none is.
  std::shared_ptr<void> connection = x11Connection ? *x11Connection : nullptr;
  if (answered.isEmpty()) {
    QStringList why;
    if (!unreached.isEmpty())
      why << QStringLiteral("não foi possível alcançar ") + unreached.join(QStringLiteral(" nem "));
    if (noX11) why << QStringLiteral("DISPLAY está vazio");
    return DisplayCheck{{}, kNoWindow + shown("QT_QPA_PLATFORM", value) + QStringLiteral(": ") +
                                why.join(QStringLiteral("; ")) + u')', nullptr};
  }
  // When every entry answered, platform stays empty, so Qt keeps QT_QPA_PLATFORM as set.
  // Otherwise, for example, "wayland;xcb" with only X reachable gives platform "xcb", and kept
  // entries keep their options.
  if (answered == entries) return DisplayCheck{{}, {}, std::move(connection)};
  return DisplayCheck{answered.join(';'), {}, std::move(connection)};
}

}  // namespace

DisplayCheck CheckDisplay() {
  const QByteArray named = qgetenv("QT_QPA_PLATFORM");
  // A value naming another platform yields an empty check, so Qt makes its own choice.
  if (!named.isEmpty()) return checkNamedPlatforms(named).value_or(DisplayCheck{{}, {}, nullptr});
  const QByteArray x11 = qgetenv("DISPLAY");
  const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
  const auto noWindow = [](const QString& why) { return DisplayCheck{{}, kNoWindow + why + u')', nullptr}; };
  if (x11.isEmpty() && wayland.isEmpty())
    return noWindow(QStringLiteral("DISPLAY, WAYLAND_DISPLAY e QT_QPA_PLATFORM estão vazios"));

  std::shared_ptr<void> x11Connection = x11.isEmpty() ? nullptr : connectX11(x11);
  // Unlike the named path, an unset WAYLAND_DISPLAY is not tried as wayland-0.
  const bool waylandReached = !wayland.isEmpty() && canReachWayland(wayland);
  // If both answer, Qt chooses; if only one answers, it is named so that Qt does not start on the
  // other.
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
  // False reports the event as not handled.
  return false;
}
