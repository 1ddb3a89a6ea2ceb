// The stored layout as the window shows it at start.
#include "WindowFixture.h"

#include "platform/ui/ValueListEditor.h"
#include "platform/ui/WebBrowser.h"

#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QUrl>

#include <gmock/gmock.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

namespace {

using testing::ElementsAre;

// The fixed start of the window title. The rest of the title is compared with Label8's text and
// checked as an address further down.
const QString kCaption = QStringLiteral("Demo de Nota Fiscal Eletrônica por Velkoran :: Quenrix software :: ");

// Sorted pairs make the comparison independent of the order components() returns. className is the
// most-derived class, so a wrong widget type fails. A duplicated name shows up as an extra pair.
std::vector<std::pair<std::string, std::string>> namesAndClasses(const QList<QObject*>& components) {
  std::vector<std::pair<std::string, std::string>> result;
  for (QObject* c : components) result.emplace_back(c->objectName().toStdString(), c->metaObject()->className());
  std::sort(result.begin(), result.end());
  return result;
}

TEST_F(WindowTest, HasTheFiftySevenComponentsOfTheLayoutEachFoundByName) {
  std::vector<std::pair<std::string, std::string>> expected = {
      {"PageControl25", "QTabWidget"}, {"PageControl26", "QTabWidget"}, {"PageControl1", "QTabWidget"},
      {"PageControl2", "QTabWidget"}, {"PageControl3", "QTabWidget"},
      {"TabSheet98", "QWidget"}, {"TabSheet86", "QWidget"}, {"TabSheet2", "QWidget"}, {"TabSheet1", "QWidget"},
      {"TabSheet87", "QWidget"}, {"TabSheet3", "QWidget"}, {"TabSheet4", "QWidget"}, {"TabSheet5", "QWidget"},
      {"Panel1", "QFrame"}, {"Panel2", "QFrame"}, {"Panel3", "QFrame"}, {"Panel4", "QFrame"},
      {"WebBrowser1", "TWebBrowser"},
      {"Memo1", "QPlainTextEdit"}, {"Memo2", "QPlainTextEdit"}, {"Memo3", "QPlainTextEdit"},
      {"Image1", "QLabel"}, {"Image3", "QLabel"},
      {"Label2", "QLabel"}, {"Label3", "QLabel"}, {"Label4", "QLabel"}, {"Label6", "QLabel"},
      {"Label7", "QLabel"}, {"Label8", "QLabel"}, {"Label9", "QLabel"}, {"Label10", "QLabel"},
      {"Label11", "QLabel"}, {"Label25", "QLabel"}, {"Label26", "QLabel"}, {"Label27", "QLabel"},
      {"Label28", "QLabel"}, {"Label30", "QLabel"}, {"Label31", "QLabel"}, {"Label34", "QLabel"},
      {"ValueListEditor76", "TValueListEditor"}, {"ValueListEditor77", "TValueListEditor"},
      {"ValueListEditor1", "TValueListEditor"}, {"ValueListEditor2", "TValueListEditor"},
      {"ValueListEditor3", "TValueListEditor"}, {"ValueListEditor4", "TValueListEditor"},
      {"Button1", "QPushButton"}, {"Button3", "QPushButton"}, {"Button4", "QPushButton"},
      {"Button10", "QPushButton"}, {"Button11", "QPushButton"}, {"Button12", "QPushButton"},
      {"Button14", "QPushButton"},
      {"GroupBox6", "QGroupBox"}, {"Edit3", "QLineEdit"}, {"Edit4", "QLineEdit"},
      {"SaveDialog1", "TSaveDialog"}, {"OpenDialog1", "TOpenDialog"},
  };
  // Guards the expected list itself: it must hold exactly 57 entries before it is compared.
  ASSERT_EQ(expected.size(), 57u);
  // Sorted the same way as namesAndClasses, so the two vectors line up pair by pair.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(namesAndClasses(form->components()), expected);

  for (QObject* c : form->components()) {
    SCOPED_TRACE(c->objectName().toStdString());
    // findChild returns a single match for a name. If two objects shared a name, one of them would
    // fail this equality.
    EXPECT_EQ(form->findChild<QObject*>(c->objectName()), c);
    // The form's own lookup must return the same object as Qt's recursive findChild.
    EXPECT_EQ(form->component(c->objectName()), c);
    if (auto* widget = qobject_cast<QWidget*>(c)) {
      // window() being the form means no component widget is a separate top-level window.
      // Components that are not widgets skip this check.
      EXPECT_EQ(widget->window(), form.get());
    }
  }
  // An unknown name yields nullptr.
  EXPECT_EQ(form->component(QStringLiteral("Button99")), nullptr);
}

// The commands handle the editors in the order that components() yields them. ClearTest's
// kEditors, matched by index with its saved keys, uses this same order.
TEST_F(WindowTest, WalksTheEditorsInTheOrderTheCommandsRelyOn) {
  QStringList editors;
  for (QObject* c : form->components()) {
    if (qobject_cast<TValueListEditor*>(c)) editors << c->objectName();
  }
  EXPECT_THAT(editors, ElementsAre("ValueListEditor76", "ValueListEditor77", "ValueListEditor1", "ValueListEditor2",
                                   "ValueListEditor3", "ValueListEditor4"));
}

struct PageControlCase {
  const char* control;
  std::vector<std::pair<const char*, const char*>> pages;  // tab sheet, caption
  friend void PrintTo(const PageControlCase& c, std::ostream* os) { *os << c.control; }
};

class PageControlTest : public WindowTest, public testing::WithParamInterface<PageControlCase> {};

TEST_P(PageControlTest, HoldsItsTabSheetsInOrderWithTheirCaptions) {
  const auto& pages = get<QTabWidget>(QString::fromLatin1(GetParam().control));
  // Compared first, so the loop never asks widget(i) or tabText(i) for a tab that is not there.
  ASSERT_EQ(pages.count(), static_cast<int>(GetParam().pages.size()));
  for (int i = 0; i < pages.count(); ++i) {
    EXPECT_EQ(pages.widget(i)->objectName(), QString::fromUtf8(GetParam().pages[i].first)) << i;
    EXPECT_EQ(pages.tabText(i), QString::fromUtf8(GetParam().pages[i].second)) << i;
  }
}

// On PageControl25, index 1 is the request tab and index 2 the response tab. These are the indices
// ClearTest and LogScrollTest switch to.
INSTANTIATE_TEST_SUITE_P(
    All, PageControlTest,
    testing::Values(PageControlCase{"PageControl25",
                                    {{"TabSheet98", "Informações"},
                                     {"TabSheet86", "Consulta ao cadastro de contribuintes do ICMS (consCad)"},
                                     {"TabSheet2",
                                      "Retorno da consulta ao cadastro de contribuintes do ICMS (retconsCad)"},
                                     {"TabSheet1", "Como Comprar?"}}},
                    PageControlCase{"PageControl26", {{"TabSheet87", "infCons"}}},
                    PageControlCase{"PageControl1", {{"TabSheet3", "InfCons"}}},
                    PageControlCase{"PageControl2", {{"TabSheet4", "infCad"}}},
                    PageControlCase{"PageControl3", {{"TabSheet5", "ender"}}}),
    [](const auto& info) { return std::string(info.param.control); });

TEST_F(WindowTest, StartsOnTheRequestTabWithEmptyMemosBlankViewAndNoDocument) {
  const auto& pages = get<QTabWidget>(QStringLiteral("PageControl25"));
  // Index 1 is the request tab, TabSheet86, which is checked by name on the next line.
  EXPECT_EQ(pages.currentIndex(), 1);
  EXPECT_EQ(pages.currentWidget()->objectName(), QStringLiteral("TabSheet86"));
  EXPECT_TRUE(get<QPlainTextEdit>(QStringLiteral("Memo1")).toPlainText().isEmpty());
  EXPECT_TRUE(get<QPlainTextEdit>(QStringLiteral("Memo3")).toPlainText().isEmpty());
  const auto& view = get<TWebBrowser>(QStringLiteral("WebBrowser1"));
  EXPECT_TRUE(view.currentFile().isEmpty());
  EXPECT_TRUE(view.toPlainText().isEmpty());
  // No request or response document exists until a command creates one.
  EXPECT_EQ(ConsCadDoc, nullptr);
  EXPECT_EQ(RetConsCadDoc, nullptr);
  EXPECT_EQ(DocTypeName, QStringLiteral("Consulta ao cadastro de contribuintes do ICMS"));
}

TEST_F(WindowTest, CarriesTheWindowSettings) {
  EXPECT_TRUE(form->windowTitle().startsWith(kCaption)) << form->windowTitle().toStdString();
  // The caption ends with the maker's address, the one the information tab shows.
  EXPECT_EQ(form->windowTitle().mid(kCaption.size()), get<QLabel>(QStringLiteral("Label8")).text());
  EXPECT_EQ(form->size(), QSize(996, 640));
  EXPECT_EQ(form->pos(), QPoint(184, 21));  // where it goes when restored
  EXPECT_EQ(form->font().family(), QStringLiteral("MS Sans Serif"));
  // QFont::pixelSize returns -1 when a size was set in points, so this also checks that the font
  // size is set in pixels.
  EXPECT_EQ(form->font().pixelSize(), 11);
  EXPECT_FALSE(form->font().bold());
  // The window's background takes the button colour, and so does the request tab sheet.
  EXPECT_EQ(form->palette().color(QPalette::Window), form->palette().color(QPalette::Button));
  EXPECT_EQ(get<QWidget>(QStringLiteral("TabSheet86")).palette().color(QPalette::Window),
            form->palette().color(QPalette::Button));
}

// Three sizes are expected: 32 for the two title labels, 13 for GroupBox6 and anything inside it,
// and 11 for every other widget.
TEST_F(WindowTest, ComponentsShowTheWindowFontUnlessTheLayoutGivesThemTheirOwn) {
  const auto* purchase = &get<QWidget>(QStringLiteral("GroupBox6"));
  for (QObject* c : form->components()) {
    auto* widget = qobject_cast<QWidget*>(c);
    if (!widget) continue;
    const QString name = widget->objectName();
    const bool title = name == QStringLiteral("Label2") || name == QStringLiteral("Label3");
    SCOPED_TRACE(name.toStdString());
    // isAncestorOf matches descendants at any depth, and the box itself is counted too.
    const bool inPurchaseBox = widget == purchase || purchase->isAncestorOf(widget);
    EXPECT_EQ(widget->font().family(), title ? QStringLiteral("Arial Black") : QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(widget->font().pixelSize(), title ? 32 : inPurchaseBox ? 13 : 11);
  }
  // The browser view renders through its document, so the document's default font is checked
  // separately from the widget font.
  const QFont shown = get<TWebBrowser>(QStringLiteral("WebBrowser1")).document()->defaultFont();
  EXPECT_EQ(shown.family(), QStringLiteral("MS Sans Serif"));
  EXPECT_EQ(shown.pixelSize(), 11);
}

TEST_F(WindowTest, ComponentsKeepTheirDesignedSizesOnceLaidOut) {
  layOut();
  // A -1 leaves that dimension unchecked.
  struct Fixed { const char* name; int width; int height; };  // -1: not fixed
  for (const Fixed& f : {Fixed{"Panel2", 248, -1}, Fixed{"Memo3", -1, 200}, Fixed{"Memo1", -1, 93},
                         Fixed{"ValueListEditor76", -1, 89}, Fixed{"Panel4", -1, 54},
                         Fixed{"ValueListEditor1", -1, 54}, Fixed{"Panel1", -1, 54},
                         Fixed{"ValueListEditor2", -1, 201}, Fixed{"PageControl2", -1, 278},
                         Fixed{"PageControl3", -1, 114}}) {
    SCOPED_TRACE(f.name);
    const auto& widget = get<QWidget>(QString::fromLatin1(f.name));
    if (f.width >= 0) {
      EXPECT_EQ(widget.width(), f.width);
    }
    if (f.height >= 0) {
      EXPECT_EQ(widget.height(), f.height);
    }
  }
  // Only an upper bound: the response grid may stretch, but only up to 988 pixels, 8 less than the
  // form's 996.
  EXPECT_LE(get<QWidget>(QStringLiteral("ValueListEditor2")).width(), 988);
  EXPECT_EQ(get<QWidget>(QStringLiteral("GroupBox6")).geometry(), QRect(0, 0, 657, 437));
  // The top page control fills the whole form.
  EXPECT_EQ(get<QWidget>(QStringLiteral("PageControl25")).geometry(), form->rect());

  // The right panel sits right of the left one, on the tab's whole height.
  const auto& left = get<QWidget>(QStringLiteral("Panel3"));
  const auto& right = get<QWidget>(QStringLiteral("Panel2"));
  // QRect::right() is left + width - 1, so right() + 1 equal to the other's left() means the
  // panels touch with no gap or overlap. For example, left at 0 with width 740 gives right() 739,
  // so the other panel starts at 740.
  EXPECT_EQ(left.geometry().right() + 1, right.geometry().left());
  EXPECT_EQ(right.geometry().right() + 1, get<QWidget>(QStringLiteral("TabSheet98")).width());
  // The memos stack under the browser view, the log last, along the bottom.
  const auto& view = get<QWidget>(QStringLiteral("WebBrowser1"));
  const auto& guidance = get<QWidget>(QStringLiteral("Memo3"));
  const auto& log = get<QWidget>(QStringLiteral("Memo1"));
  EXPECT_LE(view.geometry().bottom(), guidance.geometry().top());
  EXPECT_LE(guidance.geometry().bottom(), log.geometry().top());
  // The log ends no more than two pixels above the bottom of the left panel.
  EXPECT_GE(log.geometry().bottom(), left.height() - 2);
  // Response tab: the record editor above the address page control.
  EXPECT_LE(get<QWidget>(QStringLiteral("ValueListEditor3")).geometry().bottom(),
            get<QWidget>(QStringLiteral("PageControl3")).geometry().top());
}

// keyColumnWidth is in pixels. rows holds the key and the initial value of each row, in order.
struct EditorCase {
  const char* name;
  int keyColumnWidth;
  std::vector<std::pair<const char*, const char*>> rows;
  friend void PrintTo(const EditorCase& c, std::ostream* os) { *os << c.name; }
};

class EditorLayoutTest : public WindowTest, public testing::WithParamInterface<EditorCase> {};

TEST_P(EditorLayoutTest, HoldsItsInitialRowsUnderTheTitleRow) {
  auto& editor = get<TValueListEditor>(QString::fromLatin1(GetParam().name));
  EXPECT_EQ(editor.keyColumnWidth(), GetParam().keyColumnWidth);
  ASSERT_NE(editor.horizontalHeaderItem(1), nullptr);
  EXPECT_EQ(editor.horizontalHeaderItem(0)->text(), QStringLiteral("Key"));
  EXPECT_EQ(editor.horizontalHeaderItem(1)->text(), QStringLiteral("Value"));
  // No row numbers: only the Key and Value title row frames the grid.
  EXPECT_TRUE(editor.verticalHeader()->isHidden());
  ASSERT_EQ(editor.rowCount(), static_cast<int>(GetParam().rows.size()));
  for (int row = 0; row < editor.rowCount(); ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(editor.keyAt(row), QString::fromUtf8(GetParam().rows[row].first));
    EXPECT_EQ(editor.valueAt(row), QString::fromUtf8(GetParam().rows[row].second));
    ASSERT_NE(editor.item(row, 0), nullptr);
    // The key cells are not editable; only values can be changed.
    EXPECT_FALSE(editor.item(row, 0)->flags() & Qt::ItemIsEditable);
  }
}

// Builds rows whose values all start empty, in the order the keys are given.
std::vector<std::pair<const char*, const char*>> emptyValues(std::initializer_list<const char*> keys) {
  std::vector<std::pair<const char*, const char*>> rows;
  for (const char* key : keys) rows.emplace_back(key, "");
  return rows;
}

// The request grids come with preset values, and every response grid starts empty.
INSTANTIATE_TEST_SUITE_P(
    All, EditorLayoutTest,
    testing::Values(
        EditorCase{"ValueListEditor76", 160, {{"versao", "2.00"}}},
        EditorCase{"ValueListEditor77",
                   150,
                   {{"xServ", "CONS-CAD"}, {"UF", "BA"}, {"IE", "51739264"}, {"CNPJ", "72408519000163"},
                    {"CPF", "39517284606"}}},
        EditorCase{"ValueListEditor1", 160, emptyValues({"versao"})},
        EditorCase{"ValueListEditor2", 150,
                   emptyValues({"verAplic", "cStat", "xMotivo", "UF", "IE", "CNPJ", "CPF", "dhCons", "cUF"})},
        EditorCase{"ValueListEditor3", 150,
                   emptyValues({"IE", "CNPJ", "CPF", "UF", "cSit", "indCredNFe", "indCredCTe", "xNome", "xFant",
                                "xRegApur", "CNAE", "dIniAtiv", "dUltSit", "dBaixa", "IEUnica", "IEAtual"})},
        EditorCase{"ValueListEditor4", 150, emptyValues({"xLgr", "nro", "xCpl", "xBairro", "cMun", "xMun", "CEP"})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, FindsEditorRowsByKeyIgnoringCase) {
  auto& request = get<TValueListEditor>(QStringLiteral("ValueListEditor76"));
  EXPECT_EQ(request.value(QStringLiteral("VERSAO")), QStringLiteral("2.00"));
  auto& response = get<TValueListEditor>(QStringLiteral("ValueListEditor2"));
  response.setValue(QStringLiteral("cstat"), QStringLiteral("217"));
  EXPECT_EQ(response.value(QStringLiteral("CStat")), QStringLiteral("217"));
  // cStat is row 1, so the lowercase setValue reached the existing row.
  EXPECT_EQ(response.valueAt(1), QStringLiteral("217"));
  // Setting an existing key adds no row; the count stays at nine.
  EXPECT_EQ(response.rowCount(), 9);
  // QString's operator== treats null and empty strings alike, so this proves only that a missing
  // key gives an empty result.
  EXPECT_EQ(response.value(QStringLiteral("semChave")), QString());
}

struct ButtonCase {
  const char* name;
  const char* panel;
  const char* caption;
  int left;
  friend void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.name; }
};

class ButtonLayoutTest : public WindowTest, public testing::WithParamInterface<ButtonCase> {};

TEST_P(ButtonLayoutTest, SitsInItsPanelWithCaptionSizeAndBoldFont) {
  const auto& button = get<QPushButton>(QString::fromLatin1(GetParam().name));
  EXPECT_EQ(button.parentWidget()->objectName(), QString::fromLatin1(GetParam().panel));
  EXPECT_EQ(button.text(), QString::fromUtf8(GetParam().caption));
  // Every button is 121 by 25 at y 16. The lefts 8, 136 and 264 step by 128, that is 121 plus a
  // 7-pixel gap. Button14 at 520 is two steps past 264, which leaves one slot empty.
  EXPECT_EQ(button.geometry(), QRect(GetParam().left, 16, 121, 25));
  EXPECT_TRUE(button.font().bold());
  EXPECT_EQ(button.font().family(), QStringLiteral("MS Sans Serif"));
  EXPECT_EQ(button.font().pixelSize(), 11);
}

INSTANTIATE_TEST_SUITE_P(All, ButtonLayoutTest,
                         testing::Values(ButtonCase{"Button10", "Panel4", "1.Novo", 8},
                                         ButtonCase{"Button12", "Panel4", "Abrir", 136},
                                         ButtonCase{"Button11", "Panel4", "2.Salvar", 264},
                                         ButtonCase{"Button14", "Panel4", "Limpar Campos", 520},
                                         ButtonCase{"Button3", "Panel1", "Abrir", 8},
                                         ButtonCase{"Button1", "Panel1", "Testa Retorno", 136},
                                         ButtonCase{"Button4", "Panel1", "Limpar Campos", 264}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, InformationTabShowsItsTextsInTheirColoursAndFonts) {
  const auto& panel = get<QWidget>(QStringLiteral("Panel2"));
  EXPECT_EQ(panel.palette().color(panel.backgroundRole()), QColor(Qt::white));
  EXPECT_TRUE(panel.autoFillBackground());

  // hand expects the pointing-hand cursor that marks a clickable text.
  struct LabelCase { const char* name; const char* text; QColor colour; bool bold; bool hand; };
  // The colour a label has when the layout sets none.
  const QColor plain = form->palette().color(QPalette::WindowText);
  for (const LabelCase& c : {LabelCase{"Label6", "Formatado para PL006p", plain, false, false},
                             LabelCase{"Label4", "Conforme Manual versao 5.0 de Março de 2012", plain, false, false},
                             LabelCase{"Label2", "Nota Fiscal", QColor(255, 0, 0), true, false},
                             LabelCase{"Label3", "Eletrônica", QColor(0, 0, 255), true, false},
                             LabelCase{"Label7", "http://www.nfe.fazenda.gov.br", QColor(0, 128, 0), true, true}}) {
    SCOPED_TRACE(c.name);
    const auto& label = get<QLabel>(QString::fromLatin1(c.name));
    EXPECT_EQ(label.parentWidget(), &panel);
    EXPECT_EQ(label.text(), QString::fromUtf8(c.text));
    EXPECT_EQ(label.palette().color(QPalette::WindowText), c.colour);
    EXPECT_EQ(label.font().bold(), c.bold);
    EXPECT_EQ(label.cursor().shape(), c.hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
  }
  for (const char* name : {"Label2", "Label3"}) {
    SCOPED_TRACE(name);
    const auto& label = get<QLabel>(QString::fromLatin1(name));
    EXPECT_EQ(label.font().family(), QStringLiteral("Arial Black"));
    EXPECT_EQ(label.font().pixelSize(), 32);
  }
  // "Eletrônica" stands below and to the right of "Nota Fiscal".
  EXPECT_GT(get<QLabel>(QStringLiteral("Label3")).y(), get<QLabel>(QStringLiteral("Label2")).y());
  EXPECT_GT(get<QLabel>(QStringLiteral("Label3")).x(), get<QLabel>(QStringLiteral("Label2")).x());

  const auto& maker = get<QLabel>(QStringLiteral("Label8"));
  EXPECT_EQ(maker.parentWidget(), &panel);
  EXPECT_EQ(maker.palette().color(QPalette::WindowText), QColor(0, 128, 0));
  EXPECT_TRUE(maker.font().bold());
  EXPECT_EQ(maker.cursor().shape(), Qt::PointingHandCursor);

  const auto& guidance = get<QPlainTextEdit>(QStringLiteral("Memo3"));
  EXPECT_EQ(guidance.palette().color(QPalette::Text), QColor(0, 0, 255));
  EXPECT_TRUE(guidance.font().bold());
  EXPECT_EQ(guidance.font().pixelSize(), 11);
  for (const char* name : {"Memo3", "Memo1"}) {
    SCOPED_TRACE(name);
    const auto& memo = get<QPlainTextEdit>(QString::fromLatin1(name));
    // Both memos stay editable and always show a vertical scroll bar.
    EXPECT_FALSE(memo.isReadOnly());
    EXPECT_EQ(memo.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  }
}

TEST_F(WindowTest, InformationTabShowsBothPicturesAtTheirPlaces) {
  struct PictureCase { const char* name; QRect geometry; };
  for (const PictureCase& c : {PictureCase{"Image1", QRect(48, 72, 150, 143)},
                               PictureCase{"Image3", QRect(71, 416, 117, 71)}}) {
    SCOPED_TRACE(c.name);
    const auto& picture = get<QLabel>(QString::fromLatin1(c.name));
    EXPECT_EQ(picture.geometry(), c.geometry);
    // The pixmap is exactly the label's size, so the picture is shown at its own size.
    EXPECT_EQ(picture.pixmap().size(), c.geometry.size());
  }
}

TEST(ShowJpeg, LeavesTheLabelEmptyForBytesThatAreNoPicture) {
  QLabel label;
  EXPECT_FALSE(ShowJpeg(&label, QByteArray("not a picture")));
  EXPECT_TRUE(label.pixmap().isNull());

  // Read from the Qt resource system. The ASSERT stops the test if the resource is missing.
  QFile file(QStringLiteral(":/pictures/Image3.jpg"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray jpeg = file.readAll();
  // The first half of a valid file is rejected as well, and the label stays empty, with no partial
  // picture.
  EXPECT_FALSE(ShowJpeg(&label, jpeg.left(jpeg.size() / 2)));
  EXPECT_TRUE(label.pixmap().isNull());
  EXPECT_TRUE(ShowJpeg(&label, jpeg));
  // The full file decodes to 117 by 71, the size Image3 has on the information tab.
  EXPECT_EQ(label.pixmap().size(), QSize(117, 71));
}

TEST_F(WindowTest, PurchaseTabHoldsTheMakersTexts) {
  const auto& box = get<QGroupBox>(QStringLiteral("GroupBox6"));
  EXPECT_EQ(box.parentWidget()->objectName(), QStringLiteral("TabSheet1"));
  EXPECT_EQ(box.font().family(), QStringLiteral("MS Sans Serif"));
  // The purchase box uses 13-pixel text, the size its children inherit in the font test above.
  EXPECT_EQ(box.font().pixelSize(), 13);

  const auto& headline = get<QLabel>(QStringLiteral("Label34"));
  EXPECT_EQ(headline.palette().color(QPalette::WindowText), QColor(255, 0, 0));
  EXPECT_TRUE(headline.font().bold());
  EXPECT_FALSE(get<QPlainTextEdit>(QStringLiteral("Memo2")).toPlainText().isEmpty());
  for (const char* name : {"Label25", "Label9", "Label11"})
    EXPECT_TRUE(get<QLabel>(QString::fromLatin1(name)).font().bold()) << name;
  for (const char* name : {"Label26", "Label31", "Label27", "Label28"}) {
    const auto& label = get<QLabel>(QString::fromLatin1(name));
    EXPECT_FALSE(label.text().isEmpty()) << name;
    EXPECT_EQ(label.parentWidget(), &box) << name;
  }
  for (const char* name : {"Label30", "Label10"}) {
    const auto& link = get<QLabel>(QString::fromLatin1(name));
    EXPECT_EQ(link.palette().color(QPalette::WindowText), QColor(0, 0, 255)) << name;
    EXPECT_EQ(link.cursor().shape(), Qt::PointingHandCursor) << name;
  }
  // Each introducing line stands above its edit box.
  EXPECT_LT(get<QLabel>(QStringLiteral("Label9")).y(), get<QLineEdit>(QStringLiteral("Edit3")).y());
  EXPECT_LT(get<QLineEdit>(QStringLiteral("Edit3")).y(), get<QLabel>(QStringLiteral("Label11")).y());
  EXPECT_LT(get<QLabel>(QStringLiteral("Label11")).y(), get<QLineEdit>(QStringLiteral("Edit4")).y());
  // Every widget of the box lies inside it.
  for (const QWidget* child : box.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    EXPECT_TRUE(box.rect().contains(child->geometry())) << child->objectName().toStdString();
}

// Our own addresses use the reserved .example domain; only the government
// portal's address is a real one.
TEST_F(WindowTest, ShowsOnlyReservedAddressesButTheGovernmentPortal) {
  // The one address allowed outside the reserved domain.
  EXPECT_EQ(get<QLabel>(QStringLiteral("Label7")).text(), QStringLiteral("http://www.nfe.fazenda.gov.br"));
  // The title's suffix, two labels and the two edit boxes are each expected to hold a whole
  // address.
  std::vector<QString> addresses = {form->windowTitle().mid(kCaption.size()),
                                    get<QLabel>(QStringLiteral("Label8")).text(),
                                    get<QLabel>(QStringLiteral("Label10")).text(),
                                    get<QLineEdit>(QStringLiteral("Edit3")).text(),
                                    get<QLineEdit>(QStringLiteral("Edit4")).text()};
  for (const QString& address : addresses) {
    const QUrl url(address);
    // Each must parse as a valid http URL, not just contain one.
    EXPECT_TRUE(url.isValid() && url.scheme() == QStringLiteral("http")) << address.toStdString();
    EXPECT_TRUE(url.host().endsWith(QStringLiteral(".example"))) << address.toStdString();
  }
  const QString mail = get<QLabel>(QStringLiteral("Label30")).text();
  // The mail label is not parsed as a URL; it needs an @ and must end in the reserved domain.
  EXPECT_TRUE(mail.contains(u'@') && mail.endsWith(QStringLiteral(".example"))) << mail.toStdString();
}

TEST_F(WindowTest, DialogsCarryTheirSettings) {
  const auto& save = get<TSaveDialog>(QStringLiteral("SaveDialog1"));
  EXPECT_EQ(save.parent(), form.get());
  EXPECT_EQ(save.defaultExt(), QStringLiteral("xml"));
  EXPECT_EQ(save.fileName(), QStringLiteral("NF-e.xml"));
  // The filter uses the description|pattern form, with a bar between the two parts.
  EXPECT_EQ(save.filter(), QStringLiteral("Arquivos XML (*.xml)|*.xml"));
  EXPECT_EQ(save.initialDir(), QDir::homePath());

  const auto& open = get<TOpenDialog>(QStringLiteral("OpenDialog1"));
  EXPECT_EQ(open.parent(), form.get());
  // The open dialog carries no settings: its extension, file name, filter and start folder are all
  // empty.
  EXPECT_TRUE(open.defaultExt().isEmpty());
  EXPECT_TRUE(open.fileName().isEmpty());
  EXPECT_TRUE(open.filter().isEmpty());
  EXPECT_TRUE(open.initialDir().isEmpty());
}

}  // namespace
