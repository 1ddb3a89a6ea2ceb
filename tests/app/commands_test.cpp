// The wiring of the buttons, clearing, the guidance texts and the log.
#include "CommandFixture.h"

#include "documents/consCad_v200.h"
#include "platform/ui/ValueListEditor.h"
#include "platform/ui/WebBrowser.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include <array>
#include <vector>

namespace {

using Handler = void (TForm1::*)();

// Pairs a handler's printable name with its member-function pointer, so a failed expectation can
// say which handler gave the wrong disconnect result.
struct NamedHandler {
  const char* name;
  Handler handler;
};

// Lists every handler a clicked signal might reach, the three MouseMove guidance handlers
// included. Each wiring case is checked against all nine, so a button that is also connected to a
// second handler, or to a guidance handler, shows up as a disconnect that succeeds when it should
// not.
constexpr std::array<NamedHandler, 9> kHandlers = {{
    {"Button10Click", &TForm1::Button10Click},
    {"Button2Click", &TForm1::Button2Click},
    {"Button12Click", &TForm1::Button12Click},
    {"Button3Click", &TForm1::Button3Click},
    {"Button1Click", &TForm1::Button1Click},
    {"Button5Click", &TForm1::Button5Click},
    {"Button6MouseMove", &TForm1::Button6MouseMove},
    {"Button1MouseMove", &TForm1::Button1MouseMove},
    {"Button4MouseMove", &TForm1::Button4MouseMove},
}};

// button is an object name looked up in the form. handler must equal one NamedHandler name
// exactly; a name matching none of them makes every disconnect in the test expected to fail.
struct WiringCase {
  const char* button;
  const char* handler;
  // Lets gtest print a failing case as its button name.
  friend void PrintTo(const WiringCase& c, std::ostream* os) { *os << c.button; }
};

class WiringTest : public WindowTest, public testing::WithParamInterface<WiringCase> {};

// A connection that exists can be taken apart, and only one that exists.
TEST_P(WiringTest, ClickReachesItsHandlerAndNoOther) {
  // The button is found by its object name, so renaming a button in the layout breaks this lookup
  // rather than the wiring check.
  auto& button = get<QPushButton>(QString::fromLatin1(GetParam().button));
  for (const NamedHandler& h : kHandlers) {
    // Exactly one of the nine handlers is expected to be connected: the one whose name equals the
    // case's handler string.
    const bool expected = std::string_view(h.name) == GetParam().handler;
    // QObject::disconnect with a member-function pointer returns true only if a matching
    // connection existed, and it removes that connection. The loop therefore both checks the
    // wiring and tears it down, and it needs no real click or handler side effect to do so.
    EXPECT_EQ(QObject::disconnect(&button, &QPushButton::clicked, form.get(), h.handler), expected) << h.name;
  }
}

// Button11 is wired to Button2Click, and both Button14 and Button4 share Button5Click. The name
// generator uses the button name, so each case's button must be unique and usable as a test name.
INSTANTIATE_TEST_SUITE_P(All, WiringTest,
                         testing::Values(WiringCase{"Button10", "Button10Click"},
                                         WiringCase{"Button11", "Button2Click"},
                                         WiringCase{"Button12", "Button12Click"},
                                         WiringCase{"Button3", "Button3Click"},
                                         WiringCase{"Button1", "Button1Click"},
                                         WiringCase{"Button14", "Button5Click"},
                                         WiringCase{"Button4", "Button5Click"}),
                         [](const auto& info) { return std::string(info.param.button); });

// The six editors in the same order that form->components() yields them. keys[i] in ClearTest
// belongs to kEditors[i].
const char* const kEditors[] = {"ValueListEditor76", "ValueListEditor77", "ValueListEditor1",
                                "ValueListEditor2",  "ValueListEditor3",  "ValueListEditor4"};

// fromPage is the PageControl25 index made current before the click: 1 for the request tab, 2 for
// the response tab.
struct ClearCase {
  const char* button;
  int fromPage;
  friend void PrintTo(const ClearCase& c, std::ostream* os) { *os << c.button << " from page " << c.fromPage; }
};

class ClearTest : public WindowTest, public testing::WithParamInterface<ClearCase> {
 protected:
  // The steps record each editor's keys and then give the form state that a clear must not touch:
  // non-zero values in two response editors, a log line, guidance text and a request document.
  // expectCleared then compares against these.
  void SetUp() override {
    WindowTest::SetUp();
    form->show();
    for (const char* name : kEditors) {
      auto& editor = get<TValueListEditor>(QString::fromLatin1(name));
      QStringList rowKeys;
      // Keys are captured before any clear, so expectCleared can prove that clearing keeps each
      // row's key and row order and rewrites only values.
      for (int row = 0; row < editor.rowCount(); ++row) rowKeys << editor.keyAt(row);
      keys.push_back(rowKeys);
    }
    // Non-empty, non-zero values in response grids, so turning them into "0" is visible.
    get<TValueListEditor>(QStringLiteral("ValueListEditor2")).setValue(QStringLiteral("cStat"), QStringLiteral("217"));
    get<TValueListEditor>(QStringLiteral("ValueListEditor4")).setValue(QStringLiteral("CEP"), QStringLiteral("40000000"));
    // A fixed clock keeps the log line written next from depending on the real time; its text ends
    // up in logBefore either way.
    SetClockForTesting([] { return QDateTime(QDate(2012, 3, 15), QTime(9, 30, 0)); });
    // The log now has content. Because logBefore is read after this, the clear must leave the
    // existing log text exactly as it is.
    form->Log(QStringLiteral(" - uma linha anterior"));
    // Fills Memo3 with the guidance text, so an unchanged guidanceBefore shows that clearing
    // leaves the guidance memo alone.
    form->Button4MouseMove();
    // The global request document gets a fresh object, and its reference is kept in document.
    // expectCleared then checks that the global still holds that same object, neither dropped nor
    // replaced.
    ConsCadDoc = consCad_v200::NewConsCad();
    document = ConsCadDoc;
    logBefore = get<QPlainTextEdit>(QStringLiteral("Memo1")).toPlainText();
    guidanceBefore = get<QPlainTextEdit>(QStringLiteral("Memo3")).toPlainText();
  }

  void expectCleared() {
    // Index 1 is the request tab, so each clear must bring it to the front, even when started from
    // the response tab.
    EXPECT_EQ(get<QTabWidget>(QStringLiteral("PageControl25")).currentIndex(), 1);
    for (size_t i = 0; i < std::size(kEditors); ++i) {
      SCOPED_TRACE(kEditors[i]);
      const auto& editor = get<TValueListEditor>(QString::fromLatin1(kEditors[i]));
      // ASSERT here returns only from expectCleared. It stops the row loop from indexing keys[i]
      // past its end when the row counts differ.
      ASSERT_EQ(editor.rowCount(), keys[i].size());
      for (int row = 0; row < editor.rowCount(); ++row) {
        EXPECT_EQ(editor.keyAt(row), keys[i][row]);
        // Every value, the request's preset ones too, must read "0" rather than empty.
        EXPECT_EQ(editor.valueAt(row), QStringLiteral("0")) << row;
      }
    }
    EXPECT_EQ(get<QPlainTextEdit>(QStringLiteral("Memo1")).toPlainText(), logBefore);
    EXPECT_EQ(get<QPlainTextEdit>(QStringLiteral("Memo3")).toPlainText(), guidanceBefore);
    // An empty currentFile means the browser view is showing no file after the clear.
    EXPECT_TRUE(get<TWebBrowser>(QStringLiteral("WebBrowser1")).currentFile().isEmpty());
    EXPECT_EQ(ConsCadDoc, document);
    // Clearing never creates a response document; the global stays null.
    EXPECT_EQ(RetConsCadDoc, nullptr);
  }

  // One key list per kEditors entry, at the same index.
  std::vector<QStringList> keys;
  // Holds the request document created in SetUp, for comparison with the global after each clear.
  Ref<consCad_v200::IXMLTConsCad> document;
  QString logBefore;
  QString guidanceBefore;
};

TEST_P(ClearTest, SetsEveryValueToZeroAndBringsTheRequestTabToTheFront) {
  auto& pages = get<QTabWidget>(QStringLiteral("PageControl25"));
  auto& button = get<QPushButton>(QString::fromLatin1(GetParam().button));
  // Two rounds: a second clear on an already cleared form must give the same result, and it must
  // again start from the case's page.
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    // Button14 starts from tab 1, where its panel is, and Button4 starts from tab 2. The expected
    // index 1 afterwards therefore means a real switch for Button4.
    pages.setCurrentIndex(GetParam().fromPage);
    // QAbstractButton::click emits clicked synchronously, so the clear has finished before
    // expectCleared runs.
    button.click();
    expectCleared();
  }
}

INSTANTIATE_TEST_SUITE_P(All, ClearTest,
                         testing::Values(ClearCase{"Button14", 1}, ClearCase{"Button4", 2}),
                         [](const auto& info) { return std::string(info.param.button); });

// lines holds one expected entry per paragraph of the guidance memo. The handler is called
// directly, with no mouse event.
struct GuidanceCase {
  const char* name;
  Handler handler;
  std::vector<const char16_t*> lines;
  friend void PrintTo(const GuidanceCase& c, std::ostream* os) { *os << c.name; }
};

// Collects one string per QTextBlock, with blank paragraphs as empty strings. A QTextDocument
// always has at least one block, so an empty memo gives one empty string, not an empty list.
QStringList memoLines(const QPlainTextEdit& memo) {
  QStringList lines;
  for (QTextBlock b = memo.document()->firstBlock(); b.isValid(); b = b.next()) lines << b.text();
  return lines;
}

class GuidanceTest : public WindowTest, public testing::WithParamInterface<GuidanceCase> {};

TEST_P(GuidanceTest, ReplacesTheGuidanceMemoWithItsLines) {
  auto& memo = get<QPlainTextEdit>(QStringLiteral("Memo3"));
  // Two earlier lines, so that a handler that appends instead of replacing leaves extra entries
  // and fails the size check.
  memo.setPlainText(QStringLiteral("texto anterior\nsegunda linha"));
  (form.get()->*GetParam().handler)();

  const QStringList lines = memoLines(memo);
  // Sizes are compared first, and ASSERT stops the loop, so lines[i] and GetParam().lines[i] are
  // never read past either end.
  ASSERT_EQ(lines.size(), static_cast<qsizetype>(GetParam().lines.size()));
  for (qsizetype i = 0; i < lines.size(); ++i)
    EXPECT_EQ(lines[i], QString::fromUtf16(GetParam().lines[i])) << "line " << i + 1;
  // The guidance handlers write nothing to the log memo.
  EXPECT_TRUE(get<QPlainTextEdit>(QStringLiteral("Memo1")).toPlainText().isEmpty());
}

// UTF-16 literals keep the accented letters and the dash exact. A long line is split over adjacent
// literals, which join into a single entry.
INSTANTIATE_TEST_SUITE_P(
    All, GuidanceTest,
    testing::Values(
        GuidanceCase{"SchemaValidation",
                     &TForm1::Button6MouseMove,
                     {u"d) Validação de Schema", u"",
                      u"Para garantir minimamente a integridade das informações prestadas e a correta formação",
                      u"dos arquivos XML, o contribuinte deverá submeter o arquivo da NF-e e as demais",
                      u"mensagens XML para validação pelo Schema do XML (XSD – XML Schema Definition),",
                      u"disponibilizado pela Secretaria de Fazenda Estadual, antes de seu envio."}},
        GuidanceCase{"FileSize",
                     &TForm1::Button1MouseMove,
                     {u"Para reduzir o tamanho final do arquivo XML da NF-e alguns cuidados de programação "
                      u"deverão ser assumidos:",
                      u"",
                      u"- não incluir \"zeros não significativos\" para campos numéricos;",
                      u"- não incluir \"espaços\" no início ou no final de campos numéricos e alfanuméricos;",
                      u"- não incluir comentários no arquivo XML;",
                      u"- não incluir anotação e documentação no arquivo XML (TAG annotation e TAG documentation);",
                      u"- não incluir caracteres de formatação no arquivo XML (\"line-feed\", \"carriage return\", "
                      u"\"tab\", caractere de \"espaço\" entre as TAGs)."}},
        GuidanceCase{"AuxiliaryDocument",
                     &TForm1::Button4MouseMove,
                     {u"Para acobertar o trânsito da mercadoria será impressa uma representação gráfica "
                      u"simplificada da NF-e,",
                      u"intitulada DANFE (Documento Auxiliar da NF-e), em papel comum, geralmente em única via, "
                      u"que conterá impressos,",
                      u"em destaque, a chave de acesso e o código de barras linear tomando-se por referência o "
                      u"padrão CODE-128C,",
                      u"para facilitar e agilizar a consulta da NF-e na Internet e a respectiva confirmação de "
                      u"informações ",
                      u"pelas unidades fiscais e contribuintes destinatários.",
                      u"",
                      u"O DANFE não é uma nota fiscal, nem a substitui, servindo apenas como instrumento auxiliar "
                      u"para consulta da NF-e,",
                      u"pois contém a chave de acesso da NF-e, que permite ao detentor desse documento confirmar a "
                      u"efetiva existência da NF-e,",
                      u"através do sítio da Secretaria de Fazenda Estadual autorizadora ou Receita Federal.",
                      u"O contribuinte destinatário não emissor de NF-e poderá escriturar este documento, sendo "
                      u"que sua validade ficará",
                      u"vinculada à efetiva existência da NF-e com autorização de uso no Banco de Dados das "
                      u"administrações",
                      u"tributárias envolvidas no processo."}}),
    [](const auto& info) { return std::string(info.param.name); });

// The two characters that an editor or a careless copy would change.
TEST_F(WindowTest, GuidanceKeepsTheEnDashAndTheTrailingBlank) {
  auto& memo = get<QPlainTextEdit>(QStringLiteral("Memo3"));
  form->Button6MouseMove();
  // at(4) is the fifth line of the schema text. 0x2013 is the en dash that must survive.
  const QString schemaLine = memoLines(memo).at(4);
  EXPECT_TRUE(schemaLine.contains(QChar(0x2013)));
  // An ASCII hyphen in that spot means the en dash was replaced.
  EXPECT_FALSE(schemaLine.contains(QStringLiteral("XSD - ")));
  form->Button4MouseMove();
  // at(3) is the fourth line of the Button4MouseMove text, which must keep its single trailing
  // space.
  EXPECT_TRUE(memoLines(memo).at(3).endsWith(QStringLiteral("informações ")));
}

TEST_F(WindowTest, SecondGuidanceTextLeavesOnlyItsOwnLines) {
  auto& memo = get<QPlainTextEdit>(QStringLiteral("Memo3"));
  form->Button4MouseMove();
  form->Button6MouseMove();
  const QStringList lines = memoLines(memo);
  // The Button4MouseMove text has 12 lines and the schema text has 6. Exactly 6 here means none of
  // the earlier text remains.
  ASSERT_EQ(lines.size(), 6);
  EXPECT_EQ(lines.first(), QStringLiteral("d) Validação de Schema"));
  EXPECT_EQ(lines.last(), QStringLiteral("disponibilizado pela Secretaria de Fazenda Estadual, antes de seu envio."));
}

// The expected log lines are day-first. The default locale is set to Brazilian Portuguese for each
// test and restored in TearDown, so the change does not leak into later tests in the same process.
class LogTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // Saved before the change, so TearDown can put it back.
    previousLocale = QLocale();
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
  }
  void TearDown() override {
    QLocale::setDefault(previousLocale);
    WindowTest::TearDown();
  }
  // The lambda captures date and time by value. Every Log call until the next setClock sees that
  // same instant.
  void setClock(QDate date, QTime time) {
    SetClockForTesting([date, time] { return QDateTime(date, time); });
  }
  // The log memo split into paragraphs, with the user's own text included.
  QStringList logLines() { return memoLines(get<QPlainTextEdit>(QStringLiteral("Memo1"))); }

  QLocale previousLocale;
};

// line is the whole expected log text for the given time on 5 March 2012.
struct LogCase {
  const char* name;
  QTime time;
  const char* line;
  friend void PrintTo(const LogCase& c, std::ostream* os) { *os << c.name; }
};

class LogLineTest : public LogTest, public testing::WithParamInterface<LogCase> {};

TEST_P(LogLineTest, StartsWithTheDateAndTimeOfTheClock) {
  setClock(QDate(2012, 3, 5), GetParam().time);
  form->Log(QStringLiteral(" - Arquivo carregado!"));
  // The memo starts empty, so the log holds exactly one line, with no blank line before it.
  EXPECT_EQ(logLines(), QStringList{QString::fromUtf8(GetParam().line)});
}

// Taken together, the cases show that the time is omitted only when it is 00:00:00 to the second.
// 00:00:01 keeps it, and 00:00:00.500 still omits it, so milliseconds do not count.
INSTANTIATE_TEST_SUITE_P(All, LogLineTest,
                         testing::Values(LogCase{"Afternoon", QTime(14, 7, 9), "05/03/2012 14:07:09 - Arquivo carregado!"},
                                         LogCase{"Midnight", QTime(0, 0, 0), "05/03/2012 - Arquivo carregado!"},
                                         LogCase{"SecondAfterMidnight", QTime(0, 0, 1),
                                                 "05/03/2012 00:00:01 - Arquivo carregado!"},
                                         LogCase{"MidnightWithMilliseconds", QTime(0, 0, 0, 500),
                                                 "05/03/2012 - Arquivo carregado!"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The user's own text stays first, and each Log call appends below it in call order. Here 10:00:01
// on the 5th prints a time, and midnight on the 6th prints the date alone.
TEST_F(LogTest, LinesAccumulateInOrderAfterWhatTheUserWrote) {
  get<QPlainTextEdit>(QStringLiteral("Memo1")).setPlainText(QStringLiteral("anotação do usuário"));
  setClock(QDate(2012, 3, 5), QTime(10, 0, 1));
  form->Log(QStringLiteral(" - primeira"));
  setClock(QDate(2012, 3, 6), QTime(0, 0, 0));
  form->Log(QStringLiteral(" - segunda"));
  EXPECT_EQ(logLines(), (QStringList{QStringLiteral("anotação do usuário"),
                                     QStringLiteral("05/03/2012 10:00:01 - primeira"),
                                     QStringLiteral("06/03/2012 - segunda")}));
}

// Each command's log line, added after the user scrolled the log up, is in
// view once the log's tab is: the command's own switch to it, or the user's.
struct LogScrollCase {
  // Object name of the button that click() presses.
  const char* button;
  int page;          // the tab that holds the button
  bool asksForFile;  // answered with a file that is not there
  friend void PrintTo(const LogScrollCase& c, std::ostream* os) { *os << c.button; }
};

// Checks, after each command, the log memo's scroll position as geometry in the viewport, rather
// than the caret.
class LogScrollTest : public CommandTest, public testing::WithParamInterface<LogScrollCase> {
 protected:
  QPlainTextEdit& memo() { return get<QPlainTextEdit>(QStringLiteral("Memo1")); }
  QScrollBar& bar() { return *memo().verticalScrollBar(); }
  // Both ends of the log's last line lie inside its visible area.
  bool lastLineInView() {
    QPlainTextEdit& m = memo();
    QTextCursor end(m.document());
    end.movePosition(QTextCursor::End);
    const QRect area = m.viewport()->rect();
    return area.contains(m.cursorRect(QTextCursor(m.document()->lastBlock()))) && area.contains(m.cursorRect(end));
  }
};

TEST_P(LogScrollTest, NewLineIsInViewThoughTheUserHadScrolledUp) {
  // Gives the widgets real sizes, so the log has a visible height and the scroll bar has a range.
  layOut();
  // Tab 0 is the one treated as the log's tab, so the log is visible while it fills.
  pages().setCurrentIndex(0);
  // Thirty lines, more than the log shows at once; the ASSERT_GT after it makes sure the scroll
  // bar actually has room to move.
  for (int i = 0; i < 30; ++i) form->Log(QStringLiteral(" - linha %1").arg(i));
  // Lets the memo lay out the new text and update the scroll bar before positions are measured.
  QApplication::processEvents();
  // Without any scrolling by the user, plain Log calls leave the last line in view. This is the
  // baseline.
  ASSERT_TRUE(lastLineInView());
  ASSERT_GT(bar().maximum(), 1) << "the log should hold more lines than it shows";
  // The caret where a click on the first line puts it; the log scrolled up
  // first just enough to take the last line out of view, then to the top.
  for (const bool toTop : {false, true}) {
    SCOPED_TRACE(toTop ? "scrolled to the top" : "last line just out of view");
    // With the caret at the start, the new line cannot come into view just because the caret
    // already sat at the end.
    memo().moveCursor(QTextCursor::Start);
    // The scroll starts from the bottom, or from the top. The loop below then steps up one unit at
    // a time until the last line just leaves view; at value 0 it does nothing.
    bar().setValue(toTop ? 0 : bar().maximum());
    while (lastLineInView() && bar().value() > 0) bar().setValue(bar().value() - 1);
    ASSERT_FALSE(lastLineInView());
    // The log's length before the command, so exactly one added line can be checked.
    const qsizetype lines = log().size();

    // The command's own tab is made current first, as a user would have it when pressing the
    // button.
    pages().setCurrentIndex(GetParam().page);
    // choose is called before click because the file question is asked during the click.
    if (GetParam().asksForFile) choose(path(QStringLiteral("ausente.xml")));
    click(GetParam().button);
    // Switching back to tab 0 stands for the user's own switch, for commands that do not show the
    // log themselves.
    pages().setCurrentIndex(0);
    QApplication::processEvents();

    ASSERT_EQ(log().size(), lines + 1);
    EXPECT_TRUE(lastLineInView()) << "scroll bar at " << bar().value() << " of " << bar().maximum();
  }
}

// Button10, on tab 1, asks for no file. Button11 and Button12, also on tab 1, do ask, and so does
// Button3 on tab 2.
INSTANTIATE_TEST_SUITE_P(All, LogScrollTest,
                         testing::Values(LogScrollCase{"Button10", 1, false}, LogScrollCase{"Button11", 1, true},
                                         LogScrollCase{"Button12", 1, true}, LogScrollCase{"Button3", 2, true}),
                         [](const auto& info) { return std::string(info.param.button); });

}  // namespace
