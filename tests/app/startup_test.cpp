// Start-up, end of the program, and what becomes of an escaped exception.
#include "WindowFixture.h"

#include "app/Application.h"
#include "documents/consCad_v200.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

TEST_F(WindowTest, ClosingRightAfterStartEndsTheLoopWithoutError) {
  // showMaximized puts the window on screen before the loop starts, so the queued close below acts
  // on a visible window.
  form->showMaximized();
  // Should the loop not end, this ends it with a code that fails the test.
  QTimer guard;
  // Single-shot at 10000 ms: if the loop never ends, exec returns 2 after ten seconds, and the
  // check on its result fails instead of the run hanging.
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(2); });
  guard.start(10000);
  // A zero-delay single shot fires only once exec is running, so the close happens inside the
  // loop, as when a user closes the window at once.
  QTimer::singleShot(0, form.get(), &QWidget::close);
  // Code 0 is one the guard never gives, so the loop ended through the close.
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_FALSE(form->isVisible());
}

// Puts DocTypeName back for the tests that follow.
class FinalizationTest : public testing::Test {
 protected:
  // Resets both documents even when the test stopped before FinalizeUnit1 ran, so no document from
  // here reaches a later test.
  void TearDown() override {
    DocTypeName = saved;
    ConsCadDoc.reset();
    RetConsCadDoc.reset();
  }
  // Taken when the fixture is built, before the test body or FinalizeUnit1 can clear the name.
  QString saved = DocTypeName;
};

TEST_F(FinalizationTest, ReleasesTheDocumentsAndClearsTheName) {
  ConsCadDoc = consCad_v200::NewConsCad();
  // The weak_ptr owns nothing, so its expiring after FinalizeUnit1 shows that every shared owner
  // let the document go, not only ConsCadDoc.
  std::weak_ptr<consCad_v200::IXMLTConsCad> request = ConsCadDoc;
  FinalizeUnit1();
  EXPECT_TRUE(request.expired());
  EXPECT_EQ(ConsCadDoc, nullptr);
  EXPECT_EQ(RetConsCadDoc, nullptr);
  EXPECT_TRUE(DocTypeName.isEmpty());
}

TEST_F(FinalizationTest, DoesNothingHarmfulWithoutDocuments) {
  // Two calls with nothing loaded: the second finds everything already null and empty and must
  // leave it so.
  FinalizeUnit1();
  FinalizeUnit1();
  EXPECT_EQ(ConsCadDoc, nullptr);
  EXPECT_TRUE(DocTypeName.isEmpty());
}

// What the display cases below need: an X display number that no server
// has, a runtime folder without a Wayland compositor, a socket file that no
// one listens on any more, and one that a fake compositor listens on.
class DisplayPlaces {
 public:
  DisplayPlaces() {
    // Counts up from 4711 until no /tmp/.X11-unix/X<n> file exists: with X4711 present and X4712
    // absent, display becomes ":4712", and the loop ends once display is no longer empty.
    for (int n = 4711; display.isEmpty(); ++n) {
      if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))) display = ":" + QByteArray::number(n);
    }
    // The stale socket is bound and closed at once, so its file stays with no one accepting on it;
    // the listening one keeps its descriptor in listener.
    stale = bound(QStringLiteral("gone"), false);
    listening = bound(QStringLiteral("listening"), true);
  }
  ~DisplayPlaces() {
    // Only the listening descriptor is still open here; the socket files go with the temporary
    // folder.
    if (listener >= 0) ::close(listener);
  }

  // The value of a case, with %X%, %RUNTIME%, %STALE% and %LISTENING% put in.
  QByteArray fill(QByteArray value) const {
    // value is a copy, so each replacement edits it in place and leaves the case's text untouched;
    // a placeholder absent from value changes nothing.
    return value.replace("%X%", display)
        .replace("%RUNTIME%", runtime.path().toUtf8())
        .replace("%STALE%", stale)
        .replace("%LISTENING%", listening);
  }

 private:
  // A socket file in the runtime folder: listened on, or closed at once.
  QByteArray bound(const QString& name, bool listen) {
    const QByteArray path = runtime.filePath(name).toUtf8();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The zero-filled address keeps a terminating NUL only while the path is shorter than
    // sun_path; when it does not fit, or the folder was not made, the test is marked failed but
    // the path is still returned for fill to use.
    if (!runtime.isValid() || static_cast<size_t>(path.size()) >= sizeof address.sun_path) {
      ADD_FAILURE() << "no room for socket " << path.constData();
      return path;
    }
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    // bind creates the socket file at path; listen, with a backlog of 4, is asked only for the
    // listening socket, and any failing step marks the test failed without stopping it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        (listen && ::listen(fd, 4) != 0))
      ADD_FAILURE() << "cannot make socket " << path.constData();
    // The listening descriptor stays open so connects to its file succeed; the other is closed,
    // which leaves its file but refuses connects.
    if (listen)
      listener = fd;
    else if (fd >= 0)
      ::close(fd);
    return path;
  }

  // Every socket and every %RUNTIME% value points into this folder.
  QTemporaryDir runtime;
  QByteArray display;
  QByteArray stale;
  QByteArray listening;
  // -1 until a listening socket is made; the destructor closes only values of 0 or more.
  int listener = -1;
};

// Both the child-process cases and DisplayEnvironment clear all four before applying a case, so a
// case sees only what it sets.
const char* const kDisplayVariables[] = {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"};

struct NoDisplayCase {
  const char* name;
  // Set after the four variables above are taken away.
  std::vector<std::pair<const char*, const char*>> environment;
  // The bracketed end of the program's line.
  const char* why;
  // Makes gtest print the case's name instead of the struct's bytes.
  friend void PrintTo(const NoDisplayCase& c, std::ostream* os) { *os << c.name; }
};

class NoDisplayTest : public testing::TestWithParam<NoDisplayCase> {
 protected:
  // A member, so each case gets its own folder, display number and sockets before its body runs.
  DisplayPlaces places;
};

// The program itself, where Qt would end it with an abort.
TEST_P(NoDisplayTest, ProgramSaysSoInOneLineAndFails) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // The child starts from this process's environment minus the four display variables; only the
  // case's pairs, with placeholders filled, are put back.
  for (const char* name : kDisplayVariables) environment.remove(QString::fromLatin1(name));
  for (const auto& [name, value] : GetParam().environment)
    environment.insert(QString::fromLatin1(name), QString::fromUtf8(places.fill(value)));
  QProcess program;
  program.setProcessEnvironment(environment);
  // No arguments; the program's path comes from CONSULTACADASTRO.
  program.start(QStringLiteral(CONSULTACADASTRO), {});
  // ASSERT stops the case when the program is still running after 20 seconds.
  ASSERT_TRUE(program.waitForFinished(20000));
  // A normal exit with code 1, not a signal; stderr must be exactly the fixed prefix, the filled
  // reason in brackets and a newline, and stdout empty.
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 1);
  EXPECT_EQ(QString::fromUtf8(program.readAllStandardError()),
            QStringLiteral("consultacadastro: não há tela onde abrir a janela (") +
                QString::fromUtf8(places.fill(GetParam().why)) + QStringLiteral(")\n"));
  EXPECT_TRUE(program.readAllStandardOutput().isEmpty());
}

// Shared by the case with nothing set and the case where DISPLAY and WAYLAND_DISPLAY are set but
// empty.
const char kNoneSet[] = "DISPLAY, WAYLAND_DISPLAY e QT_QPA_PLATFORM estão vazios";

// Reasons name each variable that failed, joined by "nem" when both do; a platform named in
// QT_QPA_PLATFORM prefixes its value as typed, capitals and options kept. With display 4712,
// NoXServerOnScreenOne sets DISPLAY=:4712.1 and expects that text back; LineBreakInTheName expects
// the newline shown as ?, keeping stderr one line. Wayland cases without WAYLAND_DISPLAY expect
// wayland-0 in the reason.
INSTANTIATE_TEST_SUITE_P(
    All, NoDisplayTest,
    testing::Values(
        NoDisplayCase{"NoneSet", {}, kNoneSet},
        NoDisplayCase{"EmptyOnesCountAsUnset", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, kNoneSet},
        NoDisplayCase{"NoXServer", {{"DISPLAY", "%X%"}}, "não foi possível alcançar DISPLAY=%X%"},
        NoDisplayCase{"NoXServerOnScreenOne", {{"DISPLAY", "%X%.1"}}, "não foi possível alcançar DISPLAY=%X%.1"},
        NoDisplayCase{"NoCompositor",
                      {{"XDG_RUNTIME_DIR", "%RUNTIME%"}, {"WAYLAND_DISPLAY", "wayland-9"}},
                      "não foi possível alcançar WAYLAND_DISPLAY=wayland-9"},
        NoDisplayCase{"CompositorGone", {{"WAYLAND_DISPLAY", "%STALE%"}},
                      "não foi possível alcançar WAYLAND_DISPLAY=%STALE%"},
        // Without a runtime folder a socket name leads nowhere.
        NoDisplayCase{"NoRuntimeFolder", {{"WAYLAND_DISPLAY", "listening"}},
                      "não foi possível alcançar WAYLAND_DISPLAY=listening"},
        NoDisplayCase{"Neither",
                      {{"DISPLAY", "%X%"}, {"XDG_RUNTIME_DIR", "%RUNTIME%"}, {"WAYLAND_DISPLAY", "gone"}},
                      "não foi possível alcançar DISPLAY=%X% nem WAYLAND_DISPLAY=gone"},
        NoDisplayCase{"LineBreakInTheName", {{"DISPLAY", "%X%\n"}}, "não foi possível alcançar DISPLAY=%X%?"},
        // Where Qt would abort on the platform it was told to use.
        NoDisplayCase{"NamedXcbWithoutXServer", {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", "%X%"}},
                      "QT_QPA_PLATFORM=xcb: não foi possível alcançar DISPLAY=%X%"},
        NoDisplayCase{"NamedXcbWithoutDisplay", {{"QT_QPA_PLATFORM", "xcb"}},
                      "QT_QPA_PLATFORM=xcb: DISPLAY está vazio"},
        NoDisplayCase{"NamedInCapitals", {{"QT_QPA_PLATFORM", "XCB"}, {"DISPLAY", "%X%"}},
                      "QT_QPA_PLATFORM=XCB: não foi possível alcançar DISPLAY=%X%"},
        NoDisplayCase{"NamedWaylandWithoutCompositor",
                      {{"QT_QPA_PLATFORM", "wayland"},
                       {"XDG_RUNTIME_DIR", "%RUNTIME%"},
                       {"WAYLAND_DISPLAY", "wayland-9"}},
                      "QT_QPA_PLATFORM=wayland: não foi possível alcançar WAYLAND_DISPLAY=wayland-9"},
        NoDisplayCase{"NamedWaylandWithoutWaylandDisplay",
                      {{"QT_QPA_PLATFORM", "wayland"}, {"XDG_RUNTIME_DIR", "%RUNTIME%"}, {"DISPLAY", "%X%"}},
                      "QT_QPA_PLATFORM=wayland: não foi possível alcançar wayland-0"},
        NoDisplayCase{"NamedListNeitherAnswers",
                      {{"QT_QPA_PLATFORM", "wayland;xcb"},
                       {"DISPLAY", "%X%"},
                       {"XDG_RUNTIME_DIR", "%RUNTIME%"},
                       {"WAYLAND_DISPLAY", "gone"}},
                      "QT_QPA_PLATFORM=wayland;xcb: "
                      "não foi possível alcançar WAYLAND_DISPLAY=gone nem DISPLAY=%X%"},
        NoDisplayCase{"NamedListWithOptionsAndNoDisplay",
                      {{"QT_QPA_PLATFORM", "xcb:nograb;wayland"}, {"XDG_RUNTIME_DIR", "%RUNTIME%"}},
                      "QT_QPA_PLATFORM=xcb:nograb;wayland: "
                      "não foi possível alcançar wayland-0; DISPLAY está vazio"}),
    [](const auto& info) { return std::string(info.param.name); });

// A receiver whose handling of an event fails, as a command might.
class FailingReceiver : public QObject {
 public:
  // Counts the User + 1 events that arrive, showing delivery goes on after the User event threw.
  int handled = 0;
  bool event(QEvent* e) override {
    // The exception's text is what the error box must show.
    if (e->type() == QEvent::User) throw std::runtime_error("Falha na leitura do arquivo");
    if (e->type() == QEvent::Type(QEvent::User + 1)) {
      ++handled;
      return true;
    }
    return QObject::event(e);
  }
};

TEST(Application, ShowsAnEscapedExceptionInAnErrorBoxAndGoesOn) {
  std::vector<MessageBoxRequest> boxes;
  // Stands in for the message box: each request is recorded and answered IDOK, so nothing waits
  // for a user.
  DialogSeam::answerMessageBoxes([&](const MessageBoxRequest& r) {
    boxes.push_back(r);
    return IDOK;
  });
  FailingReceiver receiver;
  QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
  QCoreApplication::postEvent(&receiver, new QEvent(QEvent::Type(QEvent::User + 1)));
  // Delivers both posted events in posting order; handled being 1 afterwards shows the throw from
  // the first was caught and the second still delivered.
  QCoreApplication::sendPostedEvents(&receiver);
  // Reset before the checks, so a failing ASSERT below cannot leave the recording answer in place
  // for later tests.
  DialogSeam::reset();

  EXPECT_EQ(receiver.handled, 1);
  ASSERT_EQ(boxes.size(), 1u);
  // The box carries the exception's text, an OK button and an error icon, titled with the
  // application name.
  EXPECT_EQ(boxes[0].text, QStringLiteral("Falha na leitura do arquivo"));
  EXPECT_EQ(boxes[0].flags, MB_OK | MB_ICONERROR);
  EXPECT_EQ(boxes[0].caption, QCoreApplication::applicationName());
}

// The variables of the display check, put back as they were.
class DisplayEnvironment {
 public:
  DisplayEnvironment() {
    for (const char* name : kDisplayVariables) {
      // qgetenv gives an empty value both for an unset variable and for one set empty, so whether
      // it was set is kept apart before it is unset.
      saved.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
      qunsetenv(name);
    }
  }
  ~DisplayEnvironment() {
    for (const Saved& s : saved) {
      // A variable set empty comes back empty; one unset stays unset.
      if (s.set) qputenv(s.name, s.value); else qunsetenv(s.name);
    }
  }

 private:
  struct Saved {
    const char* name;
    QByteArray value;
    bool set;
  };
  std::vector<Saved> saved;
};

struct DisplayCase {
  const char* name;
  std::vector<std::pair<const char*, const char*>> environment;
  const char* platform;  // the platform asked for; "": Qt's own choice
  friend void PrintTo(const DisplayCase& c, std::ostream* os) { *os << c.name; }
};

class DisplayCheckTest : public testing::TestWithParam<DisplayCase> {
 protected:
  DisplayPlaces places;
  // The four variables are cleared before each case and restored after it.
  DisplayEnvironment environment;
};

TEST_P(DisplayCheckTest, FindsWhereTheWindowCanGo) {
  // Unlike the child-process test, values go into this process's environment; DisplayEnvironment
  // undoes them after the case.
  for (const auto& [name, value] : GetParam().environment) qputenv(name, places.fill(value));
  const DisplayCheck check = CheckDisplay();
  // Each case must pass the check: no problem text, the expected platform, where empty means none
  // is chosen and Qt picks, and a null connection.
  EXPECT_TRUE(check.problem.isEmpty()) << check.problem.toStdString();
  EXPECT_EQ(check.platform, QByteArray(GetParam().platform));
  EXPECT_EQ(check.connection, nullptr);
}

// From "xcb;wayland:option", with no X server and the Wayland socket listening, the entry that
// answers is chosen with its option text kept. A list naming a platform other than xcb and
// wayland, or a name like wayland-egl, is left to Qt even when its Wayland socket is gone.
INSTANTIATE_TEST_SUITE_P(
    All, DisplayCheckTest,
    testing::Values(
        DisplayCase{"PlatformSetIsLeftToQt", {{"QT_QPA_PLATFORM", "offscreen"}, {"DISPLAY", "%X%"}}, ""},
        DisplayCase{"PlatformSetWithNothingElse", {{"QT_QPA_PLATFORM", "offscreen"}}, ""},
        DisplayCase{"Wayland", {{"XDG_RUNTIME_DIR", "%RUNTIME%"}, {"WAYLAND_DISPLAY", "listening"}}, "wayland"},
        DisplayCase{"WaylandByFullPath", {{"WAYLAND_DISPLAY", "%LISTENING%"}}, "wayland"},
        // Qt is kept from the X server that is not there.
        DisplayCase{"WaylandWhenTheXServerIsNotThere",
                    {{"DISPLAY", "%X%"}, {"XDG_RUNTIME_DIR", "%RUNTIME%"}, {"WAYLAND_DISPLAY", "listening"}},
                    "wayland"},
        DisplayCase{"NamedWaylandThatAnswersIsKept",
                    {{"QT_QPA_PLATFORM", "wayland"},
                     {"XDG_RUNTIME_DIR", "%RUNTIME%"},
                     {"WAYLAND_DISPLAY", "listening"}},
                    ""},
        DisplayCase{"NamedListKeepsWhatAnswers",
                    {{"QT_QPA_PLATFORM", "xcb;wayland:option"}, {"DISPLAY", "%X%"}, {"WAYLAND_DISPLAY", "%LISTENING%"}},
                    "wayland:option"},
        DisplayCase{"NamedListWithAnotherPlatformIsLeftToQt",
                    {{"QT_QPA_PLATFORM", "wayland;offscreen"},
                     {"XDG_RUNTIME_DIR", "%RUNTIME%"},
                     {"WAYLAND_DISPLAY", "gone"}},
                    ""},
        DisplayCase{"OtherPlatformWhoseNameBeginsLikeOneIsLeftToQt",
                    {{"QT_QPA_PLATFORM", "wayland-egl"}, {"XDG_RUNTIME_DIR", "%RUNTIME%"}, {"WAYLAND_DISPLAY", "gone"}},
                    ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
