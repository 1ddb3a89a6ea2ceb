// The fixture of the command tests: the window of WindowTest with the
// pt_BR locale, a fixed clock, file dialogs answered from a queue and message
// boxes recorded; and the log texts the commands write.
#pragma once

#include "WindowFixture.h"

#include "platform/ui/ValueListEditor.h"
#include "platform/ui/WebBrowser.h"
#include "support/documents.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <deque>
#include <ostream>
#include <optional>
#include <vector>


// 2024-03-05 14:07:09 in the pt_BR short date and long time.
inline const QString kStamp = QStringLiteral("05/03/2024 14:07:09");
inline const QString kOpened =
    QStringLiteral(" - Arquivo de Consulta ao cadastro de contribuintes do ICMS carregado com sucesso!");
inline const QString kOpenFailed = QStringLiteral(
    " - Erro ao tentar carregar arquivo de Consulta ao cadastro de contribuintes do ICMS! Selecione a op\u00E7\u00E3o "
    "\"Validar\" para mais informa\u00E7\u00F5es");

// A file that "Abrir" must refuse, and the secret that a hostile one tries to
// reach through an external entity.
inline const QByteArray kSecret = "SEGREDO-DO-VIZINHO-4711";
struct OpenFailureCase {
  const char* name;
  // The file's bytes, "%SECRET%" standing for the secret file's full name;
  // null: no file at all, or the named pipe below.
  const char* file;
  // A named pipe in place of the file, which no one ever writes: opening it
  // to read would wait for ever, so the command must not (a hang ends in the
  // test's time-out).
  bool namedPipe = false;
  friend void PrintTo(const OpenFailureCase& c, std::ostream* os) { *os << c.name; }
};

// A request and a response whose versao holds references to nested entities,
// a gigabyte if substituted (see testfiles::entitiesInVersao).
inline const char* requestWithEntitiesInVersao() {
  static const std::string file = testfiles::entitiesInVersao("ConsCad", NFE_NS, "<infCons><IE>1</IE></infCons>");
  return file.c_str();
}
inline const char* responseWithEntitiesInVersao() {
  static const std::string file = testfiles::entitiesInVersao(
      "retConsCad", NFE_NS, "<infCons><cStat>111</cStat><infCad><IE>1</IE></infCad></infCons>");
  return file.c_str();
}

class CommandTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    previousLocale = QLocale();
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    ASSERT_TRUE(dir.isValid());
    setClock(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    DialogSeam::answerFileDialogs([this](const FileDialogRequest& request) -> std::optional<QString> {
      asked.push_back(request);
      if (answers.empty()) {
        ADD_FAILURE() << "a file dialog that the test did not expect";
        return std::nullopt;
      }
      std::optional<QString> answer = answers.front();
      answers.pop_front();
      return answer;
    });
    DialogSeam::answerMessageBoxes([this](const MessageBoxRequest& box) {
      boxes.push_back(box);
      return IDOK;
    });
  }
  void TearDown() override {
    EXPECT_TRUE(answers.empty()) << "a file dialog that the test expected was not shown";
    QLocale::setDefault(previousLocale);
    WindowTest::TearDown();
  }

  void setClock(const QDateTime& t) {
    SetClockForTesting([t] { return t; });
  }
  void click(const char* button) { get<QPushButton>(QString::fromLatin1(button)).click(); }
  // The next file dialog is answered with that file, or cancelled.
  void choose(const QString& file) { answers.push_back(file); }
  void cancel() { answers.push_back(std::nullopt); }

  QString path(const QString& name) const { return dir.filePath(name); }
  QString write(const QString& name, const QByteArray& bytes) {
    const QString file = path(name);
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
      ADD_FAILURE() << "cannot write " << name.toStdString();
    return file;
  }

  // The file of a refused-file case, beside a secret file that a hostile
  // case names in place of "%SECRET%"; a case without bytes gives the name
  // of a file that does not exist, or of a named pipe.
  QString writeRefused(const OpenFailureCase& c) {
    const QString secret = write(QStringLiteral("segredo.txt"), kSecret);
    if (c.namedPipe) {
      const QString pipe = path(QStringLiteral("fila.xml"));
      if (::mkfifo(QFile::encodeName(pipe).constData(), 0600) != 0) ADD_FAILURE() << "cannot make a named pipe";
      return pipe;
    }
    if (!c.file) return path(QStringLiteral("ausente.xml"));
    QByteArray bytes(c.file);
    bytes.replace("%SECRET%", secret.toUtf8());
    return write(QStringLiteral("escolhido.xml"), bytes);
  }

  TValueListEditor& editor(const char* name) { return get<TValueListEditor>(QString::fromLatin1(name)); }
  QStringList log() {
    const QString text = get<QPlainTextEdit>(QStringLiteral("Memo1")).toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
  }
  QTabWidget& pages() { return get<QTabWidget>(QStringLiteral("PageControl25")); }
  TWebBrowser& view() { return get<TWebBrowser>(QStringLiteral("WebBrowser1")); }

  QTemporaryDir dir;
  QLocale previousLocale;
  std::deque<std::optional<QString>> answers;
  std::vector<FileDialogRequest> asked;
  std::vector<MessageBoxRequest> boxes;
};
