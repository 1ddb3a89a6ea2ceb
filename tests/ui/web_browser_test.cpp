/*
 * Tests the file view: each test writes bytes into a temporary directory, passes the path to
 * Navigate, and checks the shown plain text, the current file and the colour runs in each text
 * block's layout. Well-formed XML is expected re-indented by two spaces with distinct colours per
 * kind of token. A file that is not well-formed, or cannot be read, is expected as uncoloured text
 * or as a single line. Files over the read limit are expected to show only their start, followed
 * by a line break and the notice.
 */
#include "platform/ui/WebBrowser.h"
#include "qt_printers.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <set>

namespace {

// The exact text every cut-off case expects after the last shown line.
const QString kNotice = QStringLiteral(
    "[O arquivo é grande demais para ser mostrado por inteiro; o restante não é mostrado.]");

class WebBrowserTest : public testing::Test {
 protected:
  // The EXPECT does not abort, so a failed open still returns the path and lets the test go on to
  // a later, clearer failure.
  QString write(const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }

  // The colour given to the first coloured run that holds text.
  QColor colorOf(const QString& text) const {
    // Range starts are relative to their block, so each block's own text is sliced. The search
    // stops at the first run in document order.
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
      for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
        if (block.text().mid(range.start, range.length).contains(text)) return range.format.foreground().color();
      }
    }
    // The invalid QColor returned here makes later comparisons fail instead of crashing.
    ADD_FAILURE() << "no coloured run holds " << text.toStdString();
    return {};
  }

  // Collects every run's foreground as an RGB value; an empty set means no formatted run exists
  // anywhere, which is how the tests tell plain text from coloured XML.
  std::set<QRgb> colorsShown() const {
    std::set<QRgb> colors;
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
      for (const QTextLayout::FormatRange& range : block.layout()->formats())
        colors.insert(range.format.foreground().color().rgb());
    }
    return colors;
  }

  // The view is created with window as its parent, so window deletes it; no separate delete is
  // needed.
  QTemporaryDir dir;
  QWidget window;
  TWebBrowser* view = new TWebBrowser(&window);
};

TEST_F(WebBrowserTest, BlankAtStart) {
  EXPECT_TRUE(view->toPlainText().isEmpty());
  EXPECT_TRUE(view->currentFile().isEmpty());
  EXPECT_TRUE(view->isReadOnly());
}

// The view is expected to take its document font from the parent's font, and to follow a later
// setFont on itself.
TEST_F(WebBrowserTest, ShowsFilesInTheFontItIsGiven) {
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPixelSize(11);
  QWidget parent;
  parent.setFont(font);
  TWebBrowser inherited(&parent);
  inherited.Navigate(write(QStringLiteral("doc.xml"), "<a>texto</a>"));
  EXPECT_EQ(inherited.document()->defaultFont().family(), QStringLiteral("MS Sans Serif"));
  EXPECT_EQ(inherited.document()->defaultFont().pixelSize(), 11);

  font.setPixelSize(17);
  inherited.setFont(font);
  EXPECT_EQ(inherited.document()->defaultFont().pixelSize(), 17);
}

// PrintTo prints only the case name, so failure output shows it and not the raw file bytes.
struct Shown {
  const char* name;
  QByteArray file;
  const char* expected;
  friend void PrintTo(const Shown& c, std::ostream* os) { *os << c.name; }
};

class WebBrowserXmlTest : public WebBrowserTest, public testing::WithParamInterface<Shown> {};

TEST_P(WebBrowserXmlTest, ShowsTheDocumentIndented) {
  const QString path = write(QStringLiteral("doc.xml"), GetParam().file);
  view->Navigate(path);
  EXPECT_EQ(view->toPlainText(), QString::fromUtf8(GetParam().expected));
  EXPECT_EQ(view->currentFile(), path);
}

// The lambda turns each case's name into the test name, so names must stay unique and be valid
// identifiers.
INSTANTIATE_TEST_SUITE_P(
    All, WebBrowserXmlTest,
    testing::Values(
        Shown{"Request",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<ConsCad xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"2.00\"><infCons>"
              "<xServ>CONS-CAD</xServ><UF>BA</UF><!-- nota --><IE>a &amp; b &lt;c&gt;</IE><CPF/>"
              "</infCons></ConsCad>",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<ConsCad xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"2.00\">\n"
              "  <infCons>\n"
              "    <xServ>CONS-CAD</xServ>\n"
              "    <UF>BA</UF>\n"
              "    <!-- nota -->\n"
              "    <IE>a & b <c></IE>\n"
              "    <CPF/>\n"
              "  </infCons>\n"
              "</ConsCad>"},
        Shown{"AlreadyIndentedKeepsOneLayout",
              "<r>\n    <a x='1'>\n\n  <b>t</b></a>\n</r>\n",
              "<r>\n"
              "  <a x=\"1\">\n"
              "    <b>t</b>\n"
              "  </a>\n"
              "</r>"},
        Shown{"DoctypeCdataInstructionAndBlankContent",
              "<?xml version=\"1.0\"?><!DOCTYPE r><r><?estilo tipo=\"a\"?><a>  </a>"
              "<b><![CDATA[x<y & z]]></b></r>",
              "<?xml version=\"1.0\"?>\n"
              "<!DOCTYPE r>\n"
              "<r>\n"
              "  <?estilo tipo=\"a\"?>\n"
              "  <a>  </a>\n"
              "  <b><![CDATA[x<y & z]]></b>\n"
              "</r>"},
        Shown{"MixedContent",
              "<p>um<b>dois</b> três </p>",
              "<p>um\n"
              "  <b>dois</b>\n"
              "  três\n"
              "</p>"},
        Shown{"Utf8Accents",
              "<xNome>São João &#x20AC;</xNome>",
              "<xNome>São João €</xNome>"},
        Shown{"Latin1Declared",
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><xMun>S\xe3o Paulo</xMun>",
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
              "<xMun>São Paulo</xMun>"},
        Shown{"InternalEntity",
              "<!DOCTYPE r [<!ENTITY e \"valor\">]><r>&e;</r>",
              "<!DOCTYPE r [<!ENTITY e \"valor\">]>\n"
              "<r>valor</r>"}),
    [](const auto& info) { return std::string(info.param.name); });

// colorOf takes the first run that holds each piece of text, so each probe string must occur first
// in the token whose colour is wanted.
TEST_F(WebBrowserTest, TagsAttributesTextAndCommentsHaveTheirOwnColours) {
  view->Navigate(write(QStringLiteral("cores.xml"),
                       "<ConsCad versao=\"2.00\"><xServ>CONS-CAD</xServ><!-- nota --></ConsCad>"));

  const QColor tag = colorOf(QStringLiteral("<xServ"));
  const QColor attributeName = colorOf(QStringLiteral("versao"));
  const QColor attributeValue = colorOf(QStringLiteral("2.00"));
  const QColor text = colorOf(QStringLiteral("CONS-CAD"));
  const QColor comment = colorOf(QStringLiteral("nota"));
  // Five different tokens must give five different RGB values; any two that share a colour shrink
  // the set.
  const std::set<QRgb> distinct{tag.rgb(), attributeName.rgb(), attributeValue.rgb(), text.rgb(), comment.rgb()};
  EXPECT_EQ(distinct.size(), 5u);
  EXPECT_EQ(colorOf(QStringLiteral("</ConsCad")), tag) << "start and end tags alike";
}

TEST_F(WebBrowserTest, CarriageReturnsInTextKeepLaterColoursInPlace) {
  // Enough line breaks in one text that some fall where the view starts a
  // new text block.
  view->Navigate(write(QStringLiteral("cr.xml"), "<r><a>x" + QByteArray("&#13;&#10;").repeated(100) + "y</a><b>z</b></r>"));
  // Every coloured run is collected as text, so the check below can see whether the runs after the
  // long text still line up with "<b>" and "z".
  QStringList runs;
  for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
    for (const QTextLayout::FormatRange& range : block.layout()->formats())
      runs << block.text().mid(range.start, range.length);
  }
  EXPECT_TRUE(runs.contains(QStringLiteral("<b>"))) << runs.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(runs.contains(QStringLiteral("z"))) << runs.join(QLatin1Char('|')).toStdString();
  // Each of the 100 character-reference pairs is expected to show as two line breaks, 200 in all,
  // between x and y.
  EXPECT_EQ(view->toPlainText(), QStringLiteral("<r>\n  <a>x") + QStringLiteral("\n\n").repeated(100) +
                                     QStringLiteral("y</a>\n  <b>z</b>\n</r>"));
}

struct Plain {
  const char* name;
  QByteArray file;
  const char* expected;
  friend void PrintTo(const Plain& c, std::ostream* os) { *os << c.name; }
};

class WebBrowserPlainTest : public WebBrowserTest, public testing::WithParamInterface<Plain> {};

// A file that is not well-formed is expected byte for byte as it is, with no indentation and no
// colour runs.
TEST_P(WebBrowserPlainTest, ShowsAFileThatIsNotWellFormedAsItIs) {
  view->Navigate(write(QStringLiteral("texto.xml"), GetParam().file));
  EXPECT_EQ(view->toPlainText(), QString::fromUtf8(GetParam().expected));
  EXPECT_TRUE(colorsShown().empty()) << "plain text is not coloured";
}

INSTANTIATE_TEST_SUITE_P(
    All, WebBrowserPlainTest,
    testing::Values(
        Plain{"UnclosedElement", "<a><b>x</a>\n", "<a><b>x</a>\n"},
        Plain{"TwoRoots", "<a/>\n<b/>", "<a/>\n<b/>"},
        Plain{"CutShort", "<ConsCad><infCons>", "<ConsCad><infCons>"},
        Plain{"NotXmlUtf8", "não é XML", "não é XML"},
        Plain{"NotXmlWindows1252", "n\xe3o \x80", "não €"},
        Plain{"UndeclaredEntity", "<r>&nbsp;</r>", "<r>&nbsp;</r>"}),
    [](const auto& info) { return std::string(info.param.name); });

// The entity's SYSTEM id names a file in the temporary directory; its content must never appear,
// yet the document must still be laid out as XML.
TEST_F(WebBrowserTest, ExternalEntityIsNeverLoaded) {
  const QString secret = write(QStringLiteral("segredo.txt"), "SEGREDO");
  const QByteArray xml = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY ext SYSTEM \"file://" +
                         secret.toUtf8() + "\">]><r>&ext;</r>";
  view->Navigate(write(QStringLiteral("ext.xml"), xml));
  EXPECT_FALSE(view->toPlainText().contains(QStringLiteral("SEGREDO"))) << view->toPlainText().toStdString();
  // The line break before "<r" only appears when the document was indented, so plain-text display
  // would fail this check.
  EXPECT_TRUE(view->toPlainText().contains(QStringLiteral("\n<r"))) << "shown as XML";
}

TEST_F(WebBrowserTest, UnreadableFileShowsOneLine) {
  // Covers a path that does not exist and a path that is a directory.
  for (const QString& path : {dir.filePath(QStringLiteral("nao-existe.xml")), dir.path()}) {
    view->Navigate(path);
    const QString shown = view->toPlainText();
    EXPECT_TRUE(shown.contains(path)) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QLatin1Char('\n'))) << shown.toStdString();
    // The path is recorded even when reading fails.
    EXPECT_EQ(view->currentFile(), path);
  }
}

// The second Navigate must fully replace the first document, leaving nothing of "<a/>".
TEST_F(WebBrowserTest, NextFileReplacesTheLast) {
  view->Navigate(write(QStringLiteral("a.xml"), "<a/>"));
  view->Navigate(write(QStringLiteral("b.xml"), "<b/>"));
  EXPECT_EQ(view->toPlainText(), QStringLiteral("<b/>"));
  EXPECT_EQ(view->currentFile(), dir.filePath(QStringLiteral("b.xml")));
}

// ~20 MB files: only the first part is shown, with the notice at the end.
class WebBrowserBigFileTest : public WebBrowserTest {
 protected:
  // 20 × 1024 × 1024 = 20,971,520 bytes, well past the read limit.
  static constexpr qsizetype kBig = 20 * 1024 * 1024;

  // Units are added until the size reaches kBig, so the body ends up between kBig and kBig +
  // unit.size() − 1 bytes before the tail. The reserve covers the largest case, so the buffer is
  // not reallocated.
  static QByteArray repeated(const QByteArray& head, const QByteArray& unit, const QByteArray& tail) {
    QByteArray bytes = head;
    bytes.reserve(kBig + unit.size() + tail.size());
    while (bytes.size() < kBig) bytes += unit;
    return bytes + tail;
  }

  // The upper bound is loose because indentation can add more characters than the bytes that were
  // read.
  void expectCutWithNotice(const QString& shown, const QString& start) {
    EXPECT_TRUE(shown.startsWith(start)) << shown.left(200).toStdString();
    EXPECT_TRUE(shown.endsWith(QLatin1Char('\n') + kNotice)) << shown.right(200).toStdString();
    EXPECT_LT(shown.size(), 4 * TWebBrowser::kShownBytes);
  }
};

// Only the start is shown, yet it is still expected indented and coloured. More than two colours
// rules out plain text.
TEST_F(WebBrowserBigFileTest, WellFormedFileShowsItsStartAsXml) {
  view->Navigate(write(QStringLiteral("grande.xml"),
                       repeated("<?xml version=\"1.0\"?><retConsCad>",
                                "<infCad><IE>51739264</IE><xNome>Empresa</xNome></infCad>", "</retConsCad>")));
  const QString shown = view->toPlainText();
  expectCutWithNotice(shown, QStringLiteral("<?xml version=\"1.0\"?>\n<retConsCad>\n  <infCad>\n    <IE>51739264</IE>"));
  EXPECT_GT(colorsShown().size(), 2u) << "shown as XML, not as plain text";
}

// The text case should add only the two line breaks and the notice to at most kShownBytes
// characters read.
TEST_F(WebBrowserBigFileTest, MalformedFileShowsItsStartAsText) {
  view->Navigate(write(QStringLiteral("grande.txt"), repeated("<a></b>\n", "linha de texto\n", "")));
  const QString shown = view->toPlainText();
  expectCutWithNotice(shown, QStringLiteral("<a></b>\nlinha de texto\n"));
  EXPECT_LE(shown.size(), TWebBrowser::kShownBytes + 2 + kNotice.size());
}

// The elements are never closed, yet the start is still expected laid out as nested, indented XML;
// the output must stay bounded.
TEST_F(WebBrowserBigFileTest, DeepNestingStaysBounded) {
  view->Navigate(write(QStringLiteral("fundo.xml"), repeated("", "<a>", "")));
  expectCutWithNotice(view->toPlainText(), QStringLiteral("<a>\n  <a>\n"));
}

// Twenty open levels followed by millions of empty elements; output must stay under the same
// bound.
TEST_F(WebBrowserBigFileTest, ManyTinyElementsStayBounded) {
  view->Navigate(write(QStringLiteral("miudos.xml"),
                       repeated("<a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a>", "<b/>", "")));
  expectCutWithNotice(view->toPlainText(), QStringLiteral("<a>\n"));
}

TEST_F(WebBrowserTest, CharacterCutAtTheLimitIsDropped) {
  // Not XML; the two bytes of "ã" straddle the end of what is read.
  QByteArray bytes(TWebBrowser::kShownBytes - 1, 'a');
  bytes += "\xc3\xa3 e mais";
  view->Navigate(write(QStringLiteral("corte.txt"), bytes));
  // The half character is dropped, and the expected text is the a's, then two line breaks, then
  // the notice.
  EXPECT_EQ(view->toPlainText(), QString(TWebBrowser::kShownBytes - 1, QLatin1Char('a')) + QStringLiteral("\n\n") + kNotice);
}

}  // namespace
