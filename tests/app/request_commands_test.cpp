// The request tab's commands driven through the window: "1.Novo" (Button10),
// "2.Salvar" (Button11) and "Abrir" (Button12), with the dialogs answered
// through their seam and the clock fixed.
#include "CommandFixture.h"

#include "documents/consCad_v200.h"
#include "platform/ui/ValueListEditor.h"
#include "platform/xml/xmldocument.h"
#include "platform/ui/WebBrowser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <unistd.h>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace {

#define UTF8_DECL "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"

// What "1.Novo" then "2.Salvar" write from the rows the window starts with.
const QByteArray kInitialRequest =
    UTF8_DECL "<ConsCad xmlns=\"" NFE_NS "\" versao=\"2.00\"><infCons><xServ>CONS-CAD</xServ><UF>BA</UF>"
              "<IE>51739264</IE></infCons></ConsCad>\n";


const QString kNovoOk = QStringLiteral(
    " - Consulta ao cadastro de contribuintes do ICMS gerada com Sucesso! Clique em \"Salvar\" para gerar o "
    "arquivo XML referente a Consulta ao cadastro de contribuintes do ICMS criado");
const QString kSaveFailed = QStringLiteral(" - Erro ao tentar Salvar Nota Fiscal Eletronica!");
QString savedLine(const QString& stamp, const QString& file) {
  return stamp + QStringLiteral(" - Arquivo de Consulta ao cadastro de contribuintes do ICMS(") + file +
         QStringLiteral(") salvo com sucesso!");
}

// The rows of the two request editors, in order: versao, then xServ, UF, IE,
// CNPJ, CPF.
struct RequestRows {
  QString versao, xServ, UF, IE, CNPJ, CPF;
  friend bool operator==(const RequestRows&, const RequestRows&) = default;
  friend void PrintTo(const RequestRows& r, std::ostream* os) {
    *os << "{versao '" << r.versao.toStdString() << "', xServ '" << r.xServ.toStdString() << "', UF '"
        << r.UF.toStdString() << "', IE '" << r.IE.toStdString() << "', CNPJ '" << r.CNPJ.toStdString()
        << "', CPF '" << r.CPF.toStdString() << "'}";
  }
};

class RequestCommandsTest : public CommandTest {
 protected:
  // Runs before the fixture's own teardown so a leftover message box fails the test. The streamed
  // text is built only when the expectation fails, so boxes.front() is read only when at least one
  // box was recorded.
  void TearDown() override {
    EXPECT_TRUE(boxes.empty()) << "a message box came up: " << boxes.front().text.toStdString();
    CommandTest::TearDown();
  }

  // Returns nullopt when the file cannot be opened, so a missing file and an empty file compare
  // differently. The failure tests rely on this when they compare the bytes before and after a
  // save.
  static std::optional<QByteArray> read(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return f.readAll();
  }

  // The first editor holds only the versao row and the second holds the remaining five. The rows
  // are read by key, so the order of rows in either editor does not matter.
  RequestRows rows() {
    auto& top = editor("ValueListEditor76");
    auto& inf = editor("ValueListEditor77");
    return {top.value(QStringLiteral("versao")), inf.value(QStringLiteral("xServ")), inf.value(QStringLiteral("UF")),
            inf.value(QStringLiteral("IE")),     inf.value(QStringLiteral("CNPJ")),  inf.value(QStringLiteral("CPF"))};
  }
  // Writes every row, empty strings included, so each test starts from exactly the values it lists
  // and not from whatever the window held before.
  void setRows(const RequestRows& r) {
    auto& top = editor("ValueListEditor76");
    auto& inf = editor("ValueListEditor77");
    top.setValue(QStringLiteral("versao"), r.versao);
    inf.setValue(QStringLiteral("xServ"), r.xServ);
    inf.setValue(QStringLiteral("UF"), r.UF);
    inf.setValue(QStringLiteral("IE"), r.IE);
    inf.setValue(QStringLiteral("CNPJ"), r.CNPJ);
    inf.setValue(QStringLiteral("CPF"), r.CPF);
  }

  // Hidden and system entries are listed too, so a temporary file left behind by a failed save
  // would show up in the comparison. Only "." and ".." are dropped.
  QStringList filesIn(const QString& folder) const {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  }

  // "1.Novo" with the rows the window starts with, then "2.Salvar" to name.
  QString buildAndSave(const QString& name) {
    // The answer for the save dialog is queued with choose() before the click that opens it. Every
    // test here uses that order.
    click("Button10");
    const QString file = path(name);
    choose(file);
    click("Button11");
    return file;
  }
};

// CNPJ and CPF are filled here, yet kInitialRequest has neither element. "1.Novo" builds only from
// versao, xServ, UF and IE.
const RequestRows kInitialRows{"2.00", "CONS-CAD", "BA", "51739264", "72408519000163", "39517284606"};

// ---------------------------------------------------------------- the main road

TEST_F(RequestCommandsTest, NovoSaveAndOpenTheSavedRequest) {
  ASSERT_EQ(rows(), kInitialRows);
  click("Button10");
  // "1.Novo" moves the pages to index 1 and asks no file dialog. "2.Salvar" and "Abrir" move them
  // back to index 0.
  EXPECT_EQ(pages().currentIndex(), 1);
  EXPECT_NE(ConsCadDoc, nullptr);
  EXPECT_EQ(rows(), kInitialRows);
  EXPECT_EQ(log(), QStringList{kStamp + kNovoOk});
  EXPECT_TRUE(asked.empty());

  const QString file = path(QStringLiteral("pedido.xml"));
  choose(file);
  click("Button11");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].kind, FileDialogRequest::Save);
  // Byte for byte, including the UTF-8 declaration and the trailing newline after the root.
  EXPECT_EQ(read(file), kInitialRequest);
  EXPECT_EQ(pages().currentIndex(), 0);
  EXPECT_EQ(view().currentFile(), file);
  EXPECT_EQ(log(), (QStringList{kStamp + kNovoOk, savedLine(kStamp, file)}));

  // Other values in the editors, then the saved file brings its own back;
  // it has no CNPJ or CPF, so those rows end empty.
  setRows({QStringLiteral("9"), QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z"), QStringLiteral("1"),
           QStringLiteral("2")});
  // The page is moved away from 0 so that the later check shows "Abrir" itself switches back.
  pages().setCurrentIndex(1);
  // Kept to show that "Abrir" replaces the request object and does not refill the one "1.Novo"
  // built.
  const auto built = ConsCadDoc;
  choose(file);
  click("Button12");
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1].kind, FileDialogRequest::Open);
  // Every row is overwritten from the file, and rows with no element in the file become empty
  // instead of keeping the typed "1" and "2".
  EXPECT_EQ(rows(), (RequestRows{QStringLiteral("2.00"), QStringLiteral("CONS-CAD"), QStringLiteral("BA"),
                                 QStringLiteral("51739264"), QString(), QString()}));
  EXPECT_NE(ConsCadDoc, nullptr);
  EXPECT_NE(ConsCadDoc, built);
  EXPECT_EQ(pages().currentIndex(), 0);
  EXPECT_EQ(view().currentFile(), file);
  // The open line follows the two earlier lines, so "Abrir" appends to the log and never clears
  // it.
  EXPECT_EQ(log(), (QStringList{kStamp + kNovoOk, savedLine(kStamp, file), kStamp + kOpened}));
}

// ---------------------------------------------------------------- "1.Novo"

struct NovoCase {
  // Used only as the test-name suffix and by PrintTo.
  const char* name;
  // What setRows puts in the editors before "1.Novo" cleans them.
  RequestRows typed;
  // What the editors hold after "1.Novo" has written the cleaned values back into them.
  RequestRows shown;
  // The exact bytes "2.Salvar" then writes.
  QByteArray saved;
  friend void PrintTo(const NovoCase& c, std::ostream* os) { *os << c.name; }
};

// Reuses the request fixture so each case gets the same fresh window, temporary folder and fixed
// clock.
class NovoTest : public RequestCommandsTest, public testing::WithParamInterface<NovoCase> {};

TEST_P(NovoTest, WritesTheCleanedRowsAndShowsThem) {
  setRows(GetParam().typed);
  click("Button10");
  EXPECT_EQ(rows(), GetParam().shown);
  EXPECT_EQ(pages().currentIndex(), 1);
  EXPECT_EQ(log(), QStringList{kStamp + kNovoOk});

  const QString file = path(QStringLiteral("novo.xml"));
  choose(file);
  click("Button11");
  EXPECT_EQ(read(file), GetParam().saved);
}

// Worked example from "CutBeforeFilterAndAccents": "V2.00" is cut to "V2.0" and then filtered to
// "2.0", "cons-cadastro" is cut to "cons-cad", "São" to "Sa", and the 15-character IE to 14. The
// expected values show cuts of 4, 8, 2 and 14 characters, made before the filtering. Rows that end
// empty lose their element, and with no element left infCons is dropped as well. An empty versao
// drops the attribute, leaving the bare root.
INSTANTIATE_TEST_SUITE_P(
    All, NovoTest,
    testing::Values(
        NovoCase{"LowerCaseUfWithBlanks",
                 {"2.00", "CONS-CAD", " ba ", "51739264", "", ""},
                 {"2.00", "CONS-CAD", "ba", "51739264", "", ""},
                 UTF8_DECL "<ConsCad xmlns=\"" NFE_NS "\" versao=\"2.00\"><infCons><xServ>CONS-CAD</xServ>"
                           "<UF>ba</UF><IE>51739264</IE></infCons></ConsCad>\n"},
        NovoCase{"VersaoWithCommaAndBlanks",
                 {" 2,00 ", "CONS-CAD", "BA", "51739264", "", ""},
                 {"200", "CONS-CAD", "BA", "51739264", "", ""},
                 UTF8_DECL "<ConsCad xmlns=\"" NFE_NS "\" versao=\"200\"><infCons><xServ>CONS-CAD</xServ>"
                           "<UF>BA</UF><IE>51739264</IE></infCons></ConsCad>\n"},
        NovoCase{"CutBeforeFilterAndAccents",
                 {"V2.00", "cons-cadastro", "São", "123.456.789-012", "", ""},
                 {"2.0", "cons-cad", "Sa", "123.456.789-01", "", ""},
                 UTF8_DECL "<ConsCad xmlns=\"" NFE_NS "\" versao=\"2.0\"><infCons><xServ>cons-cad</xServ>"
                           "<UF>Sa</UF><IE>123.456.789-01</IE></infCons></ConsCad>\n"},
        NovoCase{"OnlyIeLeft",
                 {"2.00", "(:)", "\t", "51739264", "", ""},
                 {"2.00", "", "", "51739264", "", ""},
                 UTF8_DECL "<ConsCad xmlns=\"" NFE_NS "\" versao=\"2.00\"><infCons><IE>51739264</IE></infCons>"
                           "</ConsCad>\n"},
        NovoCase{"RowsEmptiedGiveNoInfCons",
                 {"2.00", "   ", "", "(:)", "", ""},
                 {"2.00", "", "", "", "", ""},
                 UTF8_DECL "<ConsCad xmlns=\"" NFE_NS "\" versao=\"2.00\"/>\n"},
        NovoCase{"VersaoEmptiedTooGivesTheBareRoot",
                 {"abc", "", " ", "", "", ""},
                 {"", "", "", "", "", ""},
                 UTF8_DECL "<ConsCad xmlns=\"" NFE_NS "\"/>\n"},
        // CNPJ and CPF are neither cleaned nor written, whatever they hold.
        NovoCase{"CnpjAndCpfLeftAlone",
                 {"2.00", "CONS-CAD", "BA", "51739264", " 72.408.519/0001-63 ", "(395)"},
                 {"2.00", "CONS-CAD", "BA", "51739264", " 72.408.519/0001-63 ", "(395)"},
                 kInitialRequest}),
    [](const auto& info) { return std::string(info.param.name); });

// Button14 clears every request row to "0", and "1.Novo" then treats "0" as a real value in each
// written field. CNPJ and CPF also show "0" but are still absent from the file.
TEST_F(RequestCommandsTest, NovoAfterClearingWritesZeroIntoEachField) {
  click("Button14");
  click("Button10");
  EXPECT_EQ(rows(), (RequestRows{"0", "0", "0", "0", "0", "0"}));
  const QString file = path(QStringLiteral("zeros.xml"));
  choose(file);
  click("Button11");
  EXPECT_EQ(read(file), UTF8_DECL "<ConsCad xmlns=\"" NFE_NS "\" versao=\"0\"><infCons><xServ>0</xServ><UF>0</UF>"
                                  "<IE>0</IE></infCons></ConsCad>\n");
}

// ---------------------------------------------------------------- "2.Salvar"

struct ClockCase {
  const char* name;
  // The fixed clock reading for the case. Its milliseconds never show in either output.
  QDateTime at;
  // Expected proposed name, built as year, month and day, then "T", then hour, minute and second,
  // followed by "-ConsCad.xml".
  const char* proposed;
  // Expected log stamp. At exactly midnight it is the date alone, as in the "Midnight" case
  // "02/01/2012".
  const char* stamp;
  friend void PrintTo(const ClockCase& c, std::ostream* os) { *os << c.name; }
};

// Parameterised over ClockCase so one body checks the proposed name and the stamp at several clock
// readings.
class ProposedNameTest : public RequestCommandsTest, public testing::WithParamInterface<ClockCase> {};

TEST_P(ProposedNameTest, ComesFromTheClockAndTheLogLineNamesTheChosenFile) {
  // Set before "1.Novo" so the Novo line and the saved line carry the same stamp.
  setClock(GetParam().at);
  click("Button10");
  // A folder and a name of the user's own, with blanks and accents.
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Meus documentos/requisição")));
  const QString file = path(QStringLiteral("Meus documentos/requisição/consulta da Bahia.xml"));
  choose(file);
  click("Button11");
  ASSERT_EQ(asked.size(), 1u);
  // Latin-1 is enough here because every proposed name is plain ASCII.
  EXPECT_EQ(asked[0].proposedName, QString::fromLatin1(GetParam().proposed));
  EXPECT_EQ(read(file), kInitialRequest);
  const QString stamp = QString::fromLatin1(GetParam().stamp);
  EXPECT_EQ(log(), (QStringList{stamp + kNovoOk, savedLine(stamp, file)}));
  EXPECT_EQ(view().currentFile(), file);
}

// In "LastSecondOfTheYear" the 999 milliseconds do not round up to the next year: the name stays
// "19991231T235959".
INSTANTIATE_TEST_SUITE_P(
    All, ProposedNameTest,
    testing::Values(
        ClockCase{"Afternoon", QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)), "20240305T140709-ConsCad.xml",
                  "05/03/2024 14:07:09"},
        ClockCase{"LastSecondOfTheYear", QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 999)),
                  "19991231T235959-ConsCad.xml", "31/12/1999 23:59:59"},
        ClockCase{"Midnight", QDateTime(QDate(2012, 1, 2), QTime(0, 0, 0)), "20120102T000000-ConsCad.xml",
                  "02/01/2012"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each reading of this clock is one second later than the one before, and the
// first one of "2.Salvar" is the last second of a year: a name made of two
// readings would mix the years.
TEST_F(RequestCommandsTest, ProposedNameIsOneReadingOfTheClock) {
  // Pressed before the counting clock is installed, so the readings made by "1.Novo" do not
  // advance the counter.
  click("Button10");
  // Held in a shared_ptr because the clock callable may be copied, and every copy must advance the
  // same count.
  auto readings = std::make_shared<int>(0);
  SetClockForTesting([readings] {
    // Reading n returns 23:59:59 plus n seconds. Reading 0 gives the proposed name and reading 1,
    // midnight of 2024, gives the log stamp.
    return QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59)).addSecs((*readings)++);
  });
  choose(path(QStringLiteral("virada.xml")));
  click("Button11");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].proposedName, QStringLiteral("20231231T235959-ConsCad.xml"));
  // The log line reads the clock afresh, after the dialog.
  EXPECT_EQ(log().last(), savedLine(QStringLiteral("01/01/2024"), path(QStringLiteral("virada.xml"))));
}

TEST_F(RequestCommandsTest, TwoSavesWithinOneSecondProposeTheSameName) {
  click("Button10");
  auto readings = std::make_shared<int>(0);
  SetClockForTesting([readings] {
    // Readings step by 150 ms from 14:07:09.100, giving .100, .250, .400 and so on, all within
    // second 09. Each reading therefore yields the same proposed name.
    return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 100)).addMSecs(150 * (*readings)++);
  });
  for (int i = 0; i < 2; ++i) {
    choose(path(QStringLiteral("mesmo-nome.xml")));
    click("Button11");
  }
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].proposedName, QStringLiteral("20240305T140709-ConsCad.xml"));
  EXPECT_EQ(asked[1].proposedName, asked[0].proposedName);
  EXPECT_EQ(read(path(QStringLiteral("mesmo-nome.xml"))), kInitialRequest);
  // One Novo line plus one saved line for each of the two saves. The second save overwrites the
  // first file without failing.
  EXPECT_EQ(log().size(), 3);
}

TEST_F(RequestCommandsTest, SaveWithoutARequestWritesNothingAndLogsTheFailure) {
  // No "1.Novo" was pressed, so there is no request to write.
  ASSERT_EQ(ConsCadDoc, nullptr);
  const QString file = path(QStringLiteral("nada.xml"));
  choose(file);
  click("Button11");
  EXPECT_EQ(pages().currentIndex(), 0);
  EXPECT_FALSE(QFile::exists(file));
  // The whole temporary folder stays empty, not only the chosen name.
  EXPECT_TRUE(filesIn(dir.path()).isEmpty());
  // A failed save leaves the view showing nothing.
  EXPECT_TRUE(view().currentFile().isEmpty());
  EXPECT_EQ(log(), QStringList{kStamp + kSaveFailed});
  EXPECT_EQ(ConsCadDoc, nullptr);
}

struct SaveFailureCase {
  const char* name;
  // Makes the place to save to under root; returns the file to choose.
  QString (*prepare)(const QString& root);
  // Cases that depend on folder permissions are skipped for root, whose writes ignore them.
  bool needsPermissions;
  friend void PrintTo(const SaveFailureCase& c, std::ostream* os) { *os << c.name; }
};

// Content placed in the read-only folder's file beforehand, so the test can show it survives the
// failed save.
const QByteArray kEarlier = "<anterior/>\n";

class SaveFailureTest : public RequestCommandsTest, public testing::WithParamInterface<SaveFailureCase> {
 protected:
  // Runs for every case, but only "FolderWithoutWritePermission" makes this folder. Write
  // permission is restored so the temporary folder can be removed.
  void TearDown() override {
    // Let QTemporaryDir remove what a case made read-only.
    QFile::setPermissions(path(QStringLiteral("somente-leitura")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    RequestCommandsTest::TearDown();
  }
};

TEST_P(SaveFailureTest, LogsTheFailureAndLeavesTheFolderAsItWas) {
  // Root writes through missing write permission, so the case could not fail there.
  if (GetParam().needsPermissions && geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
  click("Button10");
  const QString file = GetParam().prepare(dir.path());
  const QString folder = QFileInfo(file).path();
  // Taken after prepare() and before the save, so anything the save leaves behind in the folder
  // shows as a difference.
  const QStringList before = filesIn(folder);
  const std::optional<QByteArray> earlier = read(file);

  choose(file);
  click("Button11");
  EXPECT_EQ(log().last(), kStamp + kSaveFailed);
  // The Novo line and the failure line, and no saved line.
  EXPECT_EQ(log().size(), 2);
  EXPECT_EQ(pages().currentIndex(), 0);
  EXPECT_TRUE(view().currentFile().isEmpty());
  // For "MissingFolder" the folder does not exist, and both lists are empty.
  EXPECT_EQ(filesIn(folder), before);
  EXPECT_EQ(read(file), earlier);
}

INSTANTIATE_TEST_SUITE_P(
    All, SaveFailureTest,
    testing::Values(
        SaveFailureCase{"MissingFolder",
                        [](const QString& root) { return root + QStringLiteral("/nao-existe/pedido.xml"); }, false},
        SaveFailureCase{"NameOfAFolder",
                        [](const QString& root) {
                          // A folder carries the chosen file name, so a file of that name cannot
                          // be created there.
                          QDir(root).mkdir(QStringLiteral("pasta.xml"));
                          return root + QStringLiteral("/pasta.xml");
                        },
                        false},
        SaveFailureCase{"FolderWithoutWritePermission",
                        [](const QString& root) {
                          const QString folder = root + QStringLiteral("/somente-leitura");
                          QDir(root).mkdir(QStringLiteral("somente-leitura"));
                          QFile f(folder + QStringLiteral("/pedido.xml"));
                          // The file is written only if it opens. It is closed before the folder
                          // loses its write permission.
                          if (f.open(QIODevice::WriteOnly)) f.write(kEarlier);
                          f.close();
                          // Owner read and execute only: the existing file can still be read, but
                          // no file can be created or replaced in the folder.
                          QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
                          return folder + QStringLiteral("/pedido.xml");
                        },
                        true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- cancelled dialogs

struct CancelCase {
  const char* button;
  friend void PrintTo(const CancelCase& c, std::ostream* os) { *os << c.button; }
};

class RequestCancelTest : public RequestCommandsTest, public testing::WithParamInterface<CancelCase> {};

TEST_P(RequestCancelTest, ChangesNothing) {
  // A saved request first, so there is a document and a shown file for the cancelled dialog to
  // leave untouched.
  buildAndSave(QStringLiteral("antes.xml"));
  setRows({QStringLiteral("3.00"), QStringLiteral("digitado"), QStringLiteral("rj"), QStringLiteral("1"),
           QStringLiteral("2"), QStringLiteral("3")});
  // Page 1 is set so the test can show that a cancelled dialog leaves the page as it was, unlike a
  // completed save or open.
  pages().setCurrentIndex(1);
  const RequestRows rowsBefore = rows();
  const QStringList logBefore = log();
  const QStringList filesBefore = filesIn(dir.path());
  const auto document = ConsCadDoc;
  const QString shownBefore = view().currentFile();
  // The serialised request is compared as well as the pointer, so an in-place change to the same
  // object would also be caught.
  const std::string xmlBefore = ConsCadDoc->ownerDocument()->saveToBytes();

  // Makes the next file dialog return as cancelled, whichever button opens it.
  cancel();
  click(GetParam().button);
  EXPECT_EQ(pages().currentIndex(), 1);
  EXPECT_EQ(log(), logBefore);
  EXPECT_EQ(rows(), rowsBefore);
  EXPECT_EQ(filesIn(dir.path()), filesBefore);
  EXPECT_EQ(ConsCadDoc, document);
  EXPECT_EQ(ConsCadDoc->ownerDocument()->saveToBytes(), xmlBefore);
  EXPECT_EQ(view().currentFile(), shownBefore);
}

// Button11 opens the save dialog and Button12 the open dialog.
INSTANTIATE_TEST_SUITE_P(All, RequestCancelTest, testing::Values(CancelCase{"Button11"}, CancelCase{"Button12"}),
                         [](const auto& info) { return std::string(info.param.button); });

// ---------------------------------------------------------------- "Abrir"

struct ReopenCase {
  const char* name;
  QByteArray file;
  RequestRows shown;
  // What "2.Salvar" then writes; empty: the file as it was.
  QByteArray savedAgain;
  friend void PrintTo(const ReopenCase& c, std::ostream* os) { *os << c.name; }
};

class ReopenTest : public RequestCommandsTest, public testing::WithParamInterface<ReopenCase> {};

// Reading the rows creates nothing in the request: saved right away, it holds
// what the file held.
TEST_P(ReopenTest, ShowsTheFileAndSavesItBackUnchanged) {
  // "velho" in every row shows that "Abrir" overwrites each row, emptying those the file does not
  // fill.
  setRows({QStringLiteral("velho"), QStringLiteral("velho"), QStringLiteral("velho"), QStringLiteral("velho"),
           QStringLiteral("velho"), QStringLiteral("velho")});
  const QString file = write(QStringLiteral("aberto.xml"), GetParam().file);
  choose(file);
  click("Button12");
  EXPECT_EQ(rows(), GetParam().shown);
  EXPECT_EQ(log(), QStringList{kStamp + kOpened});
  EXPECT_EQ(pages().currentIndex(), 0);
  EXPECT_EQ(view().currentFile(), file);

  const QString again = path(QStringLiteral("salvo-de-novo.xml"));
  choose(again);
  click("Button11");
  EXPECT_EQ(log().last(), savedLine(kStamp, again));
  // An empty savedAgain stands for the opened bytes themselves. This covers the element prefix, a
  // missing or Latin-1 declaration, and untrimmed values.
  EXPECT_EQ(read(again), GetParam().savedAgain.isEmpty() ? GetParam().file : GetParam().savedAgain);
}

// Unlike "1.Novo", "Abrir" shows values as the file holds them, untrimmed and in their original
// case, such as " 2.00" and "ba". Empty elements and an empty attribute show as empty rows. The
// ISO-8859-1 file is decoded by its declaration and saved back in it. Only whitespace between
// elements is lost on saving.
INSTANTIATE_TEST_SUITE_P(
    All, ReopenTest,
    testing::Values(
        ReopenCase{"OnlyIe",
                   UTF8_DECL "<ConsCad xmlns=\"" NFE_NS "\" versao=\"2.00\"><infCons><IE>51739264</IE></infCons>"
                             "</ConsCad>\n",
                   {"2.00", "", "", "51739264", "", ""},
                   {}},
        ReopenCase{"NoVersao",
                   UTF8_DECL "<ConsCad xmlns=\"" NFE_NS "\"><infCons><xServ>CONS-CAD</xServ><UF>SP</UF>"
                             "<IE>110042490114</IE></infCons></ConsCad>\n",
                   {"", "CONS-CAD", "SP", "110042490114", "", ""},
                   {}},
        ReopenCase{"CnpjAndCpfAsTheFileHoldsThem",
                   UTF8_DECL "<ConsCad xmlns=\"" NFE_NS "\" versao=\" 2.00\"><infCons><xServ>CONS-CAD</xServ>"
                             "<UF>ba</UF><CNPJ> 72.408.519/0001-63 </CNPJ><CPF>395172846-06</CPF></infCons>"
                             "</ConsCad>\n",
                   {" 2.00", "CONS-CAD", "ba", "", " 72.408.519/0001-63 ", "395172846-06"},
                   {}},
        ReopenCase{"NoInfCons",
                   UTF8_DECL "<ConsCad xmlns=\"" NFE_NS "\" versao=\"2.00\"/>\n",
                   {"2.00", "", "", "", "", ""},
                   {}},
        ReopenCase{"EmptyElementsAndAttribute",
                   UTF8_DECL "<ConsCad xmlns=\"" NFE_NS "\" versao=\"\"><infCons><xServ/><UF/><IE>1</IE></infCons>"
                             "</ConsCad>\n",
                   {"", "", "", "1", "", ""},
                   {}},
        ReopenCase{"PrefixOnEveryElement",
                   UTF8_DECL "<n:ConsCad xmlns:n=\"" NFE_NS "\" versao=\"2.00\"><n:infCons><n:UF>MG</n:UF>"
                             "<n:IE>0620013560099</n:IE></n:infCons></n:ConsCad>\n",
                   {"2.00", "", "MG", "0620013560099", "", ""},
                   {}},
        ReopenCase{"NoEncodingDeclared",
                   "<?xml version=\"1.0\"?>\n<ConsCad xmlns=\"" NFE_NS "\" versao=\"2.00\"><infCons><xServ>CONS-CAD"
                   "</xServ><UF>PE</UF></infCons></ConsCad>\n",
                   {"2.00", "CONS-CAD", "PE", "", "", ""},
                   {}},
        ReopenCase{"Latin1",
                   "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<ConsCad xmlns=\"" NFE_NS "\" versao=\"2.00\">"
                   "<infCons><xServ>CONS-CAD</xServ><UF>S\xC3</UF><IE>ISENTO\xC7</IE></infCons></ConsCad>\n",
                   {"2.00", "CONS-CAD", "SÃ", "ISENTOÇ", "", ""},
                   {}},
        ReopenCase{"WhiteSpaceBetweenElements",
                   UTF8_DECL "<ConsCad xmlns=\"" NFE_NS
                             "\" versao=\"2.00\">\n  <infCons>\n    <xServ>CONS-CAD</xServ>\n"
                             "    <IE>51739264</IE>\n  </infCons>\n</ConsCad>\n",
                   {"2.00", "CONS-CAD", "", "51739264", "", ""},
                   UTF8_DECL "<ConsCad xmlns=\"" NFE_NS "\" versao=\"2.00\"><infCons><xServ>CONS-CAD</xServ>"
                             "<IE>51739264</IE></infCons></ConsCad>\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Round trip: a request built and saved, reopened and saved again gives identical bytes.
TEST_F(RequestCommandsTest, SavedRequestReopenedAndSavedIsTheSameFile) {
  const QString first = buildAndSave(QStringLiteral("primeiro.xml"));
  choose(first);
  click("Button12");
  const QString second = path(QStringLiteral("segundo.xml"));
  choose(second);
  click("Button11");
  ASSERT_EQ(read(first), kInitialRequest);
  EXPECT_EQ(read(second), read(first));
}

// Editing the rows after "Abrir" changes nothing in the request; "1.Novo" then
// builds from versao, xServ, UF and IE alone.
TEST_F(RequestCommandsTest, EditedRowsReachTheFileOnlyThroughNovo) {
  const QByteArray opened = UTF8_DECL "<ConsCad xmlns=\"" NFE_NS "\" versao=\"2.00\"><infCons><xServ>CONS-CAD</xServ>"
                                      "<UF>SP</UF><IE>110042490114</IE><CNPJ>72408519000163</CNPJ>"
                                      "<CPF>39517284606</CPF></infCons></ConsCad>\n";
  choose(write(QStringLiteral("com-cnpj.xml"), opened));
  click("Button12");
  // The CNPJ row is filled from the file, though "1.Novo" would never write one.
  ASSERT_EQ(rows().CNPJ, QStringLiteral("72408519000163"));
  editor("ValueListEditor77").setValue(QStringLiteral("UF"), QStringLiteral("rj"));
  editor("ValueListEditor77").setValue(QStringLiteral("CPF"), QStringLiteral("11122233344"));
  editor("ValueListEditor76").setValue(QStringLiteral("versao"), QStringLiteral("3.10"));

  const QString unedited = path(QStringLiteral("sem-edicao.xml"));
  choose(unedited);
  click("Button11");
  // The edits made after "Abrir" are absent, and CNPJ and CPF survive because the request is the
  // opened one.
  EXPECT_EQ(read(unedited), opened);

  // "1.Novo" rebuilds from the edited rows. The edited CPF and the opened CNPJ are both dropped,
  // while UF "rj" and versao "3.10" are written as typed.
  click("Button10");
  const QString rebuilt = path(QStringLiteral("reconstruido.xml"));
  choose(rebuilt);
  click("Button11");
  EXPECT_EQ(read(rebuilt), UTF8_DECL "<ConsCad xmlns=\"" NFE_NS "\" versao=\"3.10\"><infCons><xServ>CONS-CAD</xServ>"
                                     "<UF>rj</UF><IE>110042490114</IE></infCons></ConsCad>\n");
}

// ---------------------------------------------------------------- "Abrir" that fails


class RequestOpenFailureTest : public RequestCommandsTest, public testing::WithParamInterface<OpenFailureCase> {};

TEST_P(RequestOpenFailureTest, KeepsTheRequestAndTheRows) {
  const QString earlier = buildAndSave(QStringLiteral("anterior.xml"));
  // Rows that differ from the saved request ("ba" for UF). The later save shows a refused open
  // neither rebuilds the request nor reads these rows.
  setRows({QStringLiteral("2.00"), QStringLiteral("CONS-CAD"), QStringLiteral("ba"), QStringLiteral("51739264"),
           QStringLiteral("72408519000163"), QStringLiteral("39517284606")});
  pages().setCurrentIndex(1);
  const auto document = ConsCadDoc;
  const RequestRows rowsBefore = rows();
  const QStringList logBefore = log();

  const QString chosen = writeRefused(GetParam());
  choose(chosen);
  click("Button12");

  EXPECT_EQ(log(), logBefore + QStringList{kStamp + kOpenFailed});
  // The pages move to index 0 even when the open is refused.
  EXPECT_EQ(pages().currentIndex(), 0);
  EXPECT_EQ(ConsCadDoc, document);
  EXPECT_EQ(rows(), rowsBefore);
  // The view keeps the file saved before, not the refused one.
  EXPECT_EQ(view().currentFile(), earlier);
  // kSecret must not reach the rows, the Memo1 log or the view, whichever way the refused file was
  // built.
  for (const QString& seen : {rows().versao + rows().xServ + rows().UF + rows().IE + rows().CNPJ + rows().CPF,
                              get<QPlainTextEdit>(QStringLiteral("Memo1")).toPlainText(), view().toPlainText()})
    EXPECT_FALSE(seen.contains(QString::fromLatin1(kSecret)));

  const QString after = path(QStringLiteral("depois.xml"));
  choose(after);
  click("Button11");
  // Still the request built by "1.Novo", not one from the typed rows.
  EXPECT_EQ(read(after), kInitialRequest);
}

// Each refused file breaks one condition: a root named ConsCad in the request's namespace, a
// readable well-formed document, or no entity declarations. In "BillionLaughs" each entity repeats
// the previous one ten times across nine levels, so &i; would stand for 10^8 copies of the
// seven-character first entity.
INSTANTIATE_TEST_SUITE_P(
    All, RequestOpenFailureTest,
    testing::Values(
        OpenFailureCase{"Response",
                        UTF8_DECL "<retConsCad xmlns=\"" NFE_NS "\" versao=\"2.00\"><infCons><verAplic>BA1</verAplic>"
                                  "<cStat>259</cStat><UF>BA</UF></infCons></retConsCad>\n"},
        OpenFailureCase{"RootInAnotherNamespace",
                        UTF8_DECL "<ConsCad xmlns=\"http://example.com/outro\" versao=\"2.00\"><infCons>"
                                  "<IE>1</IE></infCons></ConsCad>\n"},
        OpenFailureCase{"RootWithoutNamespace", "<ConsCad versao=\"2.00\"><infCons><IE>1</IE></infCons></ConsCad>"},
        OpenFailureCase{"NotXml", "xServ=CONS-CAD\nUF=BA\n"},
        OpenFailureCase{"NotWellFormed", UTF8_DECL "<ConsCad xmlns=\"" NFE_NS "\"><infCons></ConsCad>"},
        OpenFailureCase{"EmptyFile", ""},
        OpenFailureCase{"Missing", nullptr},
        OpenFailureCase{"NamedPipe", nullptr, true},
        OpenFailureCase{"ExternalEntity",
                        "<?xml version=\"1.0\"?>\n<!DOCTYPE ConsCad [<!ENTITY s SYSTEM \"file://%SECRET%\">]>\n"
                        "<ConsCad xmlns=\"" NFE_NS "\" versao=\"2.00\"><infCons><xServ>&s;</xServ><UF>BA</UF>"
                        "<IE>&s;</IE></infCons></ConsCad>\n"},
        OpenFailureCase{"BillionLaughs",
                        "<?xml version=\"1.0\"?>\n<!DOCTYPE ConsCad [\n"
                        " <!ENTITY a \"SEGREDO\">\n"
                        " <!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n"
                        " <!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n"
                        " <!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">\n"
                        " <!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">\n"
                        " <!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">\n"
                        " <!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">\n"
                        " <!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">\n"
                        " <!ENTITY i \"&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;\">\n"
                        "]>\n"
                        "<ConsCad xmlns=\"" NFE_NS "\" versao=\"2.00\"><infCons><IE>&i;</IE></infCons></ConsCad>\n"},
        OpenFailureCase{"BillionLaughsInVersao",
                        "<?xml version=\"1.0\"?>\n<!DOCTYPE ConsCad [\n"
                        " <!ENTITY a \"SEGREDO\">\n"
                        " <!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n"
                        " <!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n"
                        " <!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">\n"
                        " <!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">\n"
                        " <!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">\n"
                        " <!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">\n"
                        " <!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">\n"
                        " <!ENTITY i \"&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;\">\n"
                        "]>\n"
                        "<ConsCad xmlns=\"" NFE_NS "\" versao=\"&i;\"><infCons><IE>1</IE></infCons></ConsCad>\n"},
        // It loads; reading versao substituted would take minutes and gigabytes.
        OpenFailureCase{"EntitiesInVersaoThatLoad", requestWithEntitiesInVersao()}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- clearing

struct ClearAfterOpenCase {
  const char* button;
  // The page set before clicking. Both cases end on page 1.
  int fromPage;
  friend void PrintTo(const ClearAfterOpenCase& c, std::ostream* os) { *os << c.button; }
};

// Parameterised over the clearing button and its starting page, so Button14 from page 1 and
// Button4 from page 2 share one body.
class ClearAfterOpenTest : public RequestCommandsTest, public testing::WithParamInterface<ClearAfterOpenCase> {};

// Clearing touches the editors only: "2.Salvar" still writes the request
// opened before, not one of zeros.
TEST_P(ClearAfterOpenTest, LeavesTheDocumentsAlone) {
  const QByteArray opened = UTF8_DECL "<ConsCad xmlns=\"" NFE_NS "\" versao=\"2.00\"><infCons><UF>AL</UF>"
                                      "<IE>240000048</IE></infCons></ConsCad>\n";
  const QString file = write(QStringLiteral("aberto.xml"), opened);
  choose(file);
  click("Button12");
  choose(write(QStringLiteral("retorno.xml"),
               UTF8_DECL "<retConsCad xmlns=\"" NFE_NS "\" versao=\"2.00\"><infCons><verAplic>AL1</verAplic>"
                         "<cStat>111</cStat><UF>AL</UF><infCad><IE>240000048</IE><ender><xLgr>RUA A</xLgr></ender>"
                         "</infCad></infCons></retConsCad>\n"));
  // Button3 opens the response, filling RetConsCadDoc beside the request opened with Button12.
  click("Button3");
  const auto request = ConsCadDoc;
  const auto response = RetConsCadDoc;
  ASSERT_NE(response, nullptr);
  const QStringList logBefore = log();
  const QString shownBefore = view().currentFile();

  pages().setCurrentIndex(GetParam().fromPage);
  click(GetParam().button);
  EXPECT_EQ(pages().currentIndex(), 1);
  // Every request row becomes "0", whichever button cleared them.
  EXPECT_EQ(rows(), (RequestRows{"0", "0", "0", "0", "0", "0"}));
  // The four response editors are cleared as well, every row to "0".
  for (const char* name : {"ValueListEditor1", "ValueListEditor2", "ValueListEditor3", "ValueListEditor4"}) {
    auto& e = editor(name);
    for (int row = 0; row < e.rowCount(); ++row) EXPECT_EQ(e.valueAt(row), QStringLiteral("0")) << name << " " << row;
  }
  // Clearing keeps both document objects and writes nothing to the log.
  EXPECT_EQ(ConsCadDoc, request);
  EXPECT_EQ(RetConsCadDoc, response);
  EXPECT_EQ(log(), logBefore);
  EXPECT_EQ(view().currentFile(), shownBefore);

  const QString saved = path(QStringLiteral("depois-de-limpar.xml"));
  choose(saved);
  click("Button11");
  // The opened request's bytes and not zeros, since "2.Salvar" writes the document and not the
  // editors.
  EXPECT_EQ(read(saved), opened);
}

INSTANTIATE_TEST_SUITE_P(All, ClearAfterOpenTest,
                         testing::Values(ClearAfterOpenCase{"Button14", 1}, ClearAfterOpenCase{"Button4", 2}),
                         [](const auto& info) { return std::string(info.param.button); });

}  // namespace
