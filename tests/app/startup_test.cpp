// Start-up, end of the program, and what becomes of an escaped exception.
#include "WindowFixture.h"

#include "app/Application.h"
#include "documents/consCad_v200.h"

#include <QProcess>
#include <QTimer>

#include <stdexcept>

namespace {

TEST_F(WindowTest, ClosingRightAfterStartEndsTheLoopWithoutError) {
  form->showMaximized();
  // Should the loop not end, this ends it with a code that fails the test.
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(2); });
  guard.start(10000);
  QTimer::singleShot(0, form.get(), &QWidget::close);
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_FALSE(form->isVisible());
}

// Puts DocTypeName back for the tests that follow.
class FinalizationTest : public testing::Test {
 protected:
  void TearDown() override {
    DocTypeName = saved;
    ConsCadDoc.reset();
    RetConsCadDoc.reset();
  }
  QString saved = DocTypeName;
};

TEST_F(FinalizationTest, ReleasesTheDocumentsAndClearsTheName) {
  ConsCadDoc = consCad_v200::NewConsCad();
  std::weak_ptr<consCad_v200::IXMLTConsCad> request = ConsCadDoc;
  FinalizeUnit1();
  EXPECT_TRUE(request.expired());
  EXPECT_EQ(ConsCadDoc, nullptr);
  EXPECT_EQ(RetConsCadDoc, nullptr);
  EXPECT_TRUE(DocTypeName.isEmpty());
}

TEST_F(FinalizationTest, DoesNothingHarmfulWithoutDocuments) {
  FinalizeUnit1();
  FinalizeUnit1();
  EXPECT_EQ(ConsCadDoc, nullptr);
  EXPECT_TRUE(DocTypeName.isEmpty());
}

TEST(Program, WithoutADisplaySaysSoInOneLineAndFails) {
  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) environment.remove(QString::fromLatin1(name));
  program.setProcessEnvironment(environment);
  program.start(QStringLiteral(CONSULTACADASTRO), {});
  ASSERT_TRUE(program.waitForFinished(20000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 1);
  const QByteArray error = program.readAllStandardError();
  EXPECT_EQ(error.count('\n'), 1) << error.toStdString();
  EXPECT_TRUE(error.endsWith('\n'));
  EXPECT_TRUE(program.readAllStandardOutput().isEmpty());
}

// A receiver whose handling of an event fails, as a command might.
class FailingReceiver : public QObject {
 public:
  int handled = 0;
  bool event(QEvent* e) override {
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
  DialogSeam::answerMessageBoxes([&](const MessageBoxRequest& r) {
    boxes.push_back(r);
    return IDOK;
  });
  FailingReceiver receiver;
  QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
  QCoreApplication::postEvent(&receiver, new QEvent(QEvent::Type(QEvent::User + 1)));
  QCoreApplication::sendPostedEvents(&receiver);
  DialogSeam::reset();

  EXPECT_EQ(receiver.handled, 1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, QStringLiteral("Falha na leitura do arquivo"));
  EXPECT_EQ(boxes[0].flags, MB_OK | MB_ICONERROR);
  EXPECT_EQ(boxes[0].caption, QCoreApplication::applicationName());
}

TEST(Application, TellsWhetherThereIsADisplay) {
  struct Saved {
    const char* name;
    QByteArray value;
    bool set;
  };
  std::vector<Saved> saved;
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
    saved.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
  for (const Saved& s : saved) qunsetenv(s.name);
  EXPECT_FALSE(HasDisplay());
  for (const Saved& s : saved) {
    qputenv(s.name, "x");
    EXPECT_TRUE(HasDisplay()) << s.name;
    qunsetenv(s.name);
  }
  qputenv("DISPLAY", "");
  EXPECT_FALSE(HasDisplay());
  for (const Saved& s : saved) {
    if (s.set) qputenv(s.name, s.value); else qunsetenv(s.name);
  }
}

}  // namespace
