// The response tab's commands driven through the window: "Abrir" (Button3)
// and "Testa Retorno" (Button1); and the whole road a user walks over both
// tabs.
#include "CommandFixture.h"

#include "documents/retConsCad_v200.h"
#include "platform/ui/ValueListEditor.h"
#include "platform/xml/xmldocument.h"
#include "platform/ui/WebBrowser.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <array>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

namespace {

// The four response editors and their rows, in order.
const std::array<const char*, 4> kEditors = {"ValueListEditor1", "ValueListEditor2", "ValueListEditor3",
                                             "ValueListEditor4"};
// Row keys for each editor, in the window's row order: 1, 9, 16 and 7 keys. shownFor builds its
// expected values from these lists, and EditorsHaveTheRowsOfTheResponse checks them against the
// window. A row added to or moved in a window editor must be changed here as well.
const std::array<QStringList, 4> kKeys = {
    QStringList{"versao"},
    QStringList{"verAplic", "cStat", "xMotivo", "UF", "IE", "CNPJ", "CPF", "dhCons", "cUF"},
    QStringList{"IE", "CNPJ", "CPF", "UF", "cSit", "indCredNFe", "indCredCTe", "xNome", "xFant", "xRegApur", "CNAE",
                "dIniAtiv", "dUltSit", "dBaixa", "IEUnica", "IEAtual"},
    QStringList{"xLgr", "nro", "xCpl", "xBairro", "cMun", "xMun", "CEP"}};

// What the four editors show: per editor, its values in row order.
using Shown = std::array<QStringList, 4>;

// A response written element by element, so that a case names only what
// differs from the sample.
using Fields = std::vector<std::pair<QString, QString>>;
// One infCad element: fields are its direct children, written in order. A nullopt ender writes no
// ender element at all, while an empty Fields writes an empty <ender></ender>; both leave the
// address rows empty.
struct Record {
  Fields fields;
  std::optional<Fields> ender;
};
// A nullopt versao leaves the attribute out of the root, and infCons lists the children of
// infCons. Records become infCad elements in order, though only the first one is expected in the
// editors.
struct Response {
  std::optional<QString> versao;
  Fields infCons;
  std::vector<Record> records;
};

// Returns the value of the first pair whose tag matches, so later duplicates are ignored. A
// missing tag gives a null QString, which compares equal to the empty text of an unfilled row.
QString valueOf(const Fields& fields, const QString& key) {
  for (const auto& [tag, value] : fields)
    if (tag == key) return value;
  return QString();
}

// Writes each pair as an element with the prefix on both tags and the value passed through
// toHtmlEscaped, so &, <, > and " become entities. For example, prefix "n:" and {"nro", "0042"}
// give <n:nro>0042</n:nro>.
QString elements(const QString& prefix, const Fields& fields) {
  QString out;
  for (const auto& [tag, value] : fields)
    out += QStringLiteral("<%1%2>%3</%1%2>").arg(prefix, tag, value.toHtmlEscaped());
  return out;
}

// The file: declaration naming encoding, root with prefix (e.g. "n:") or the
// default namespace, infCons, its records.
QByteArray responseFile(const Response& r, const QString& prefix = QString(),
                        const char* encoding = "UTF-8") {
  // Prefix "n:" is chopped to "n", which gives the attribute xmlns:n. An empty prefix gives a
  // plain xmlns, so every element sits in the default namespace.
  const QString ns = prefix.isEmpty() ? QStringLiteral("xmlns") : QStringLiteral("xmlns:") + prefix.chopped(1);
  QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\n").arg(QLatin1String(encoding));
  // NFE_NS is joined to the format literal at compile time; %1 is the element prefix and %2 the
  // namespace attribute name from above.
  xml += QStringLiteral("<%1retConsCad %2=\"" NFE_NS "\"").arg(prefix, ns);
  // Without versao the root has no such attribute, which the MissingElementsReadEmpty case relies
  // on to expect an empty first editor.
  if (r.versao) xml += QStringLiteral(" versao=\"%1\"").arg(r.versao->toHtmlEscaped());
  xml += QStringLiteral(">\n  <%1infCons>").arg(prefix) + elements(prefix, r.infCons);
  for (const Record& record : r.records) {
    xml += QStringLiteral("\n    <%1infCad>").arg(prefix) + elements(prefix, record.fields);
    // The ender element is written inside infCad, after the record's own fields, so the address
    // reads as a child of the record.
    if (record.ender)
      xml += QStringLiteral("<%1ender>").arg(prefix) + elements(prefix, *record.ender) +
             QStringLiteral("</%1ender>").arg(prefix);
    xml += QStringLiteral("</%1infCad>").arg(prefix);
  }
  // Both %1 markers take the prefix, closing infCons and the root with the same prefix they were
  // opened with.
  xml += QStringLiteral("</%1infCons>\n</%1retConsCad>\n").arg(prefix);
  // The bytes follow the declared encoding only for the exact name "ISO-8859-1", which gives
  // Latin-1. Every other name is encoded as UTF-8.
  return QLatin1String(encoding) == QLatin1String("ISO-8859-1") ? xml.toLatin1() : xml.toUtf8();
}

// What the editors should show for a response: each row the value of the
// element of its name, empty when there is none.
Shown shownFor(const Response& r) {
  // Editor 0 holds only versao, and editor 1 is filled from infCons. Editors 2 and 3 come from the
  // first record alone, so the second and third records of SeveralRecords must not reach the
  // window.
  Shown shown;
  shown[0] << r.versao.value_or(QString());
  for (const QString& key : kKeys[1]) shown[1] << valueOf(r.infCons, key);
  // With no records, every row of editors 2 and 3 is expected empty, as the rejection test also
  // asserts directly.
  const Record* first = r.records.empty() ? nullptr : &r.records.front();
  for (const QString& key : kKeys[2]) shown[2] << (first ? valueOf(first->fields, key) : QString());
  // A record without ender, or one with an empty ender, expects all seven address rows empty.
  for (const QString& key : kKeys[3]) shown[3] << (first && first->ender ? valueOf(*first->ender, key) : QString());
  return shown;
}

// kInfCons has no IE or CPF, so those two rows of editor 1 are expected empty even for the sample.
const Fields kInfCons = {{"verAplic", "SP_NFE_PL_008i2"}, {"cStat", "111"},
                         {"xMotivo", "Consulta cadastro com uma ocorrência"},
                         {"UF", "SP"}, {"CNPJ", "07318462000153"}, {"dhCons", "2024-03-05T14:07:31-03:00"},
                         {"cUF", "35"}};
// Fifteen of the sixteen record keys are present; CPF is left out, so its row reads empty. The
// accented letters and the "&" in xFant exercise encoding and escaping.
const Fields kRecord = {{"IE", "012004739118"}, {"CNPJ", "07318462000153"}, {"UF", "SP"}, {"cSit", "0"},
                        {"indCredNFe", "1"}, {"indCredCTe", "4"},
                        {"xNome", "PADARIA E CONFEITARIA SÃO JOÃO DA ACLIMAÇÃO LTDA"},
                        {"xFant", "Pão & Açúcar"}, {"xRegApur", "NORMAL - REGIME PERIÓDICO DE APURAÇÃO"},
                        {"CNAE", "1091102"}, {"dIniAtiv", "1998-07-01"}, {"dUltSit", "2015-11-23"},
                        {"dBaixa", "2023-06-30"}, {"IEUnica", "012004739100"}, {"IEAtual", "012004739118"}};
// xCpl carries < and >, which elements escapes. The window must show them back as literal text.
const Fields kEnder = {{"xLgr", "RUA JOSÉ GETÚLIO"}, {"nro", "0042"}, {"xCpl", "TÉRREO <FUNDOS>"},
                       {"xBairro", "ACLIMAÇÃO"}, {"cMun", "3550308"}, {"xMun", "SÃO PAULO"}, {"CEP", "01531000"}};
// The sample response: versao 2.00, the infCons above, and one record with its address.
const Response kSample{QStringLiteral("2.00"), kInfCons, {Record{kRecord, kEnder}}};

// A rejection: no taxpayer record at all.
const Response kRejection{
    QStringLiteral("2.00"),
    {{"verAplic", "BA_NFE_3.10"}, {"cStat", "259"},
     {"xMotivo", "Rejeição: CNPJ da consulta não cadastrado como contribuinte na UF"}, {"UF", "BA"},
     {"CNPJ", "72408519000163"}, {"dhCons", "2024-03-05T14:07:10-03:00"}, {"cUF", "29"}},
    {}};

// Helpers that drive and read the response tab through the fixture. The request-tab editors are
// read only to prove they stay unchanged.
class ResponseCommandsTest : public CommandTest {
 protected:
  // "Abrir" on the response tab, the dialog answered with file.
  void open(const QString& file) {
    // The answer is queued with choose before the click, so the file dialog that "Abrir" opens
    // receives file.
    choose(file);
    click("Button3");
  }

  // Reads every row of each editor in window row order. A window editor with more or fewer rows
  // than expected therefore fails as a list of a different length.
  Shown shown() {
    Shown s;
    for (size_t i = 0; i < kEditors.size(); ++i) {
      auto& e = editor(kEditors[i]);
      for (int row = 0; row < e.rowCount(); ++row) s[i] << e.valueAt(row);
    }
    return s;
  }
  // Every response value set to text.
  void fillEditors(const QString& text) {
    // Filling every row with a stale value lets the open test prove that each row is overwritten,
    // including rows the file does not contain.
    for (const char* name : kEditors) {
      auto& e = editor(name);
      for (int row = 0; row < e.rowCount(); ++row) e.setValueAt(row, text);
    }
  }
  QStringList requestValues() {
    QStringList values;
    // The two request-tab editors, read together; their six rows are later expected to be "0"
    // after clearing.
    for (const char* name : {"ValueListEditor76", "ValueListEditor77"}) {
      auto& e = editor(name);
      for (int row = 0; row < e.rowCount(); ++row) values << e.valueAt(row);
    }
    return values;
  }

};

// The rows and their keys are the window's own; the tests below rely on them.
TEST_F(ResponseCommandsTest, EditorsHaveTheRowsOfTheResponse) {
  for (size_t i = 0; i < kEditors.size(); ++i) {
    auto& e = editor(kEditors[i]);
    QStringList keys;
    for (int row = 0; row < e.rowCount(); ++row) keys << e.keyAt(row);
    EXPECT_EQ(keys, kKeys[i]) << kEditors[i];
  }
}

// ---------------------------------------------------------------- "Abrir"

struct OpenCase {
  // The name doubles as the printed parameter and the generated test name, so each case name must
  // be unique and a valid identifier.
  const char* name;
  Response response;
  QString prefix;
  const char* encoding;
  friend void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }
};

// Keeps kSample's versao and infCons and replaces only its records.
Response withRecords(std::vector<Record> records) {
  Response r = kSample;
  r.records = std::move(records);
  return r;
}

class ResponseOpenTest : public ResponseCommandsTest, public testing::WithParamInterface<OpenCase> {};

TEST_P(ResponseOpenTest, FillsTheFourEditorsFromTheFirstRecord) {
  // Stale values and page 2 in front, so the test can show that a successful open rewrites every
  // row and switches the front page to 0.
  fillEditors(QStringLiteral("velho"));
  pages().setCurrentIndex(2);
  const QStringList request = requestValues();
  const QString file =
      write(QStringLiteral("retorno.xml"), responseFile(GetParam().response, GetParam().prefix, GetParam().encoding));
  open(file);

  const Shown expected = shownFor(GetParam().response);
  const Shown actual = shown();
  for (size_t i = 0; i < kEditors.size(); ++i) EXPECT_EQ(actual[i], expected[i]) << kEditors[i];
  // The request-tab values captured before the open must come through it untouched.
  EXPECT_EQ(requestValues(), request);
  EXPECT_EQ(pages().currentIndex(), 0);
  EXPECT_EQ(view().currentFile(), file);
  EXPECT_EQ(log(), QStringList{kStamp + kOpened});
  // After a successful open only the response document is expected to be held: RetConsCadDoc set,
  // ConsCadDoc null.
  EXPECT_NE(RetConsCadDoc, nullptr);
  EXPECT_EQ(ConsCadDoc, nullptr);
  // Exactly one dialog is expected, of kind Open, and no message box, so success is reported only
  // through the log line.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].kind, FileDialogRequest::Open);
  EXPECT_TRUE(boxes.empty());
}

// ValuesAsTheFileHoldsThem expects blanks, leading zeros and lowercase exactly as written, with no
// trimming or number parsing. Latin1File sends Latin-1 bytes under an ISO-8859-1 declaration.
// MissingElementsReadEmpty has no versao and an empty ender.
INSTANTIATE_TEST_SUITE_P(
    All, ResponseOpenTest,
    testing::Values(
        OpenCase{"OneRecord", kSample, {}, "UTF-8"},
        OpenCase{"SeveralRecords",
                 withRecords({Record{kRecord, kEnder},
                              Record{{{"IE", "999999999999"}, {"xNome", "OUTRA EMPRESA"}, {"cSit", "1"}},
                                     Fields{{"xLgr", "OUTRA RUA"}, {"CEP", "99999999"}}},
                              Record{{{"IE", "888888888888"}}, std::nullopt}}),
                 {},
                 "UTF-8"},
        OpenCase{"PrefixOnEveryElement", kSample, QStringLiteral("n:"), "UTF-8"},
        OpenCase{"RecordWithoutEnder", withRecords({Record{kRecord, std::nullopt}}), {}, "UTF-8"},
        OpenCase{"ValuesAsTheFileHoldsThem",
                 Response{QStringLiteral(" 2.00 "),
                          {{"verAplic", " SP_NFE "}, {"cStat", "0111"}, {"xMotivo", "Consulta  com espaços "},
                           {"UF", "sp"}, {"IE", "ISENTO"}, {"CPF", "00012345678"}, {"cUF", "035"}},
                          {Record{{{"IE", "000000000001"}, {"CPF", "00012345678"}, {"xNome", " Ânia & Cia <ME> "},
                                   {"xFant", "\"Café\" d'Ávila"}, {"CNAE", "0001"}, {"dBaixa", ""}},
                                  Fields{{"nro", "S/N"}, {"xCpl", "APTO 0001"}, {"cMun", "0000000"},
                                         {"CEP", "00100000"}}}}},
                 {},
                 "UTF-8"},
        OpenCase{"Latin1File",
                 Response{QStringLiteral("2.00"),
                          {{"cStat", "111"}, {"xMotivo", "Consulta cadastro com uma ocorrência"}, {"UF", "MG"}},
                          {Record{{{"IE", "0620013560099"}, {"xNome", "AÇOUGUE E MERCEARIA SÃO JOSÉ"}},
                                  Fields{{"xLgr", "PRAÇA DA ESTAÇÃO"}, {"xMun", "BELO HORIZONTE"}}}}},
                 {},
                 "ISO-8859-1"},
        OpenCase{"MissingElementsReadEmpty",
                 Response{std::nullopt, {{"cStat", "111"}}, {Record{{{"xNome", "SÓ O NOME"}}, Fields{}}}},
                 {},
                 "UTF-8"}),
    [](const auto& info) { return std::string(info.param.name); });

// A rejection has no taxpayer record: the record and address rows are emptied
// rather than left showing the taxpayer of the response opened before.
TEST_F(ResponseCommandsTest, ResponseWithoutRecordEmptiesTheRecordAndAddressRows) {
  // Opening the full sample first fills the record and address rows, so the later rejection has
  // something to empty.
  open(write(QStringLiteral("antes.xml"), responseFile(kSample)));
  ASSERT_EQ(shown(), shownFor(kSample));
  // The earlier document pointer is kept so the test can check that the second open replaced it
  // with a new object.
  const auto earlier = RetConsCadDoc;
  pages().setCurrentIndex(2);

  const QString file = write(QStringLiteral("rejeicao.xml"), responseFile(kRejection));
  open(file);
  const Shown actual = shown();
  EXPECT_EQ(actual[0], QStringList{"2.00"});
  // The nine infCons rows in kKeys[1] order; IE and CPF are empty because kRejection has neither.
  EXPECT_EQ(actual[1], (QStringList{"BA_NFE_3.10", "259",
                                    "Rejeição: CNPJ da consulta não cadastrado como contribuinte na UF", "BA", "",
                                    "72408519000163", "", "2024-03-05T14:07:10-03:00", "29"}));
  EXPECT_EQ(actual[2], QStringList(16, QString()));
  EXPECT_EQ(actual[3], QStringList(7, QString()));
  EXPECT_EQ(pages().currentIndex(), 0);
  EXPECT_EQ(view().currentFile(), file);
  // Each successful open appends its own log line, so two opens give two identical entries.
  EXPECT_EQ(log(), (QStringList{kStamp + kOpened, kStamp + kOpened}));
  EXPECT_NE(RetConsCadDoc, nullptr);
  EXPECT_NE(RetConsCadDoc, earlier);
}

// A nullopt answer cancels the dialog. The dialog is still asked for, which is why asked grows to
// two, but the page stays at 2 and the document, rows, log and view all stay as they were.
TEST_F(ResponseCommandsTest, CancelledOpenChangesNothing) {
  open(write(QStringLiteral("antes.xml"), responseFile(kSample)));
  pages().setCurrentIndex(2);
  const Shown before = shown();
  const QStringList logBefore = log();
  const auto document = RetConsCadDoc;
  answers.push_back(std::nullopt);
  click("Button3");
  EXPECT_EQ(pages().currentIndex(), 2);
  EXPECT_EQ(shown(), before);
  EXPECT_EQ(log(), logBefore);
  EXPECT_EQ(RetConsCadDoc, document);
  EXPECT_EQ(view().currentFile(), path(QStringLiteral("antes.xml")));
  EXPECT_EQ(asked.size(), 2u);
}

// ---------------------------------------------------------------- "Abrir" that fails

// A response that refers to entities nested eight levels deep, in xNome or
// in versao: seven hundred megabytes, were anything to substitute them.
std::string nestedEntitiesResponse(const char* versao, const char* xNome) {
  // The DOCTYPE declares the nested entities, and the &l8; reference in a later argument points at
  // the top level.
  return "<?xml version=\"1.0\"?>\n<!DOCTYPE retConsCad [\n" + testfiles::nestedEntities("SEGREDO", 8) +
         "]>\n<retConsCad xmlns=\"" NFE_NS "\" versao=\"" + versao +
         "\"><infCons><cStat>111</cStat><infCad><IE>1</IE>" + xNome + "</infCad></infCons></retConsCad>\n";
}
// These strings live at namespace scope and are never changed, so the c_str() pointers held by the
// failure cases stay valid. They are also defined above the instantiation that reads them.
const std::string kLaughsInXNome = nestedEntitiesResponse("2.00", "<xNome>&l8;</xNome>");
const std::string kLaughsInVersao = nestedEntitiesResponse("&l8;", "");

class ResponseOpenFailureTest : public ResponseCommandsTest, public testing::WithParamInterface<OpenFailureCase> {};

TEST_P(ResponseOpenFailureTest, KeepsTheEditorsTheDocumentAndTheView) {
  const QString earlier = write(QStringLiteral("anterior.xml"), responseFile(kSample));
  open(earlier);
  pages().setCurrentIndex(2);
  const Shown before = shown();
  const QStringList logBefore = log();
  const auto document = RetConsCadDoc;
  ASSERT_NE(document, nullptr);
  // Comparing the serialized bytes shows that the held document was not modified, not merely that
  // the pointer is unchanged.
  const std::string documentBefore = document->ownerDocument()->saveToBytes();

  const QString chosen = writeRefused(GetParam());
  open(chosen);

  // A refused file adds exactly one failure line after the earlier lines.
  EXPECT_EQ(log(), logBefore + QStringList{kStamp + kOpenFailed});
  // Page 0 comes to the front even when the open fails, while the view keeps showing the earlier
  // file.
  EXPECT_EQ(pages().currentIndex(), 0);
  EXPECT_EQ(shown(), before);
  EXPECT_EQ(RetConsCadDoc, document);
  EXPECT_EQ(RetConsCadDoc->ownerDocument()->saveToBytes(), documentBefore);
  EXPECT_EQ(view().currentFile(), earlier);
  // Memo1, the view and every editor value are joined and searched for kSecret, so no entity
  // content may show up anywhere on screen.
  QString everything = get<QPlainTextEdit>(QStringLiteral("Memo1")).toPlainText() + view().toPlainText();
  for (const QStringList& values : shown()) everything += values.join(QLatin1Char('|'));
  EXPECT_FALSE(everything.contains(QString::fromLatin1(kSecret)));
  EXPECT_TRUE(boxes.empty());
}

// Request is well formed but has root ConsCad. The three root cases differ from the accepted root
// only by namespace or case. Missing names no file, and NamedPipe sets the third field.
// CommentInTheAddress and ElementInCStat refuse a comment or a child element inside a value.
INSTANTIATE_TEST_SUITE_P(
    All, ResponseOpenFailureTest,
    testing::Values(
        OpenFailureCase{"Request",
                        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ConsCad xmlns=\"" NFE_NS "\" versao=\"2.00\">"
                        "<infCons><xServ>CONS-CAD</xServ><UF>BA</UF><IE>51739264</IE></infCons></ConsCad>\n"},
        OpenFailureCase{"RootInAnotherNamespace",
                        "<retConsCad xmlns=\"http://example.com/outro\" versao=\"2.00\"><infCons><cStat>111</cStat>"
                        "</infCons></retConsCad>"},
        OpenFailureCase{"RootWithoutNamespace",
                        "<retConsCad versao=\"2.00\"><infCons><cStat>111</cStat></infCons></retConsCad>"},
        OpenFailureCase{"RootSpelledRetConsCad",
                        "<RetConsCad xmlns=\"" NFE_NS "\" versao=\"2.00\"><infCons><cStat>111</cStat></infCons>"
                        "</RetConsCad>"},
        OpenFailureCase{"NotXml", "cStat=111\nxMotivo=Consulta cadastro com uma ocorrência\n"},
        OpenFailureCase{"NotWellFormed", "<retConsCad xmlns=\"" NFE_NS "\"><infCons><cStat>111</infCons>"},
        OpenFailureCase{"Missing", nullptr},
        OpenFailureCase{"NamedPipe", nullptr, true},
        OpenFailureCase{"ExternalEntity",
                        "<?xml version=\"1.0\"?>\n<!DOCTYPE retConsCad [<!ENTITY s SYSTEM \"file://%SECRET%\">]>\n"
                        "<retConsCad xmlns=\"" NFE_NS "\" versao=\"2.00\"><infCons><cStat>111</cStat>"
                        "<xMotivo>&s;</xMotivo><infCad><IE>1</IE><xNome>&s;</xNome></infCad></infCons>"
                        "</retConsCad>\n"},
        OpenFailureCase{"BillionLaughs", kLaughsInXNome.c_str()},
        OpenFailureCase{"BillionLaughsInVersao", kLaughsInVersao.c_str()},
        // It loads; reading versao substituted would take minutes and gigabytes.
        OpenFailureCase{"EntitiesInVersaoThatLoad", responseWithEntitiesInVersao()},
        // Markup inside a value, after rows that read well: nothing is written.
        OpenFailureCase{"MarkupInXNome",
                        "<retConsCad xmlns=\"" NFE_NS "\" versao=\"2.00\"><infCons><verAplic>X</verAplic>"
                        "<cStat>111</cStat><infCad><IE>1</IE><xNome>a<b/>c</xNome></infCad></infCons>"
                        "</retConsCad>"},
        OpenFailureCase{"CommentInTheAddress",
                        "<retConsCad xmlns=\"" NFE_NS "\" versao=\"2.00\"><infCons><cStat>111</cStat><infCad>"
                        "<IE>1</IE><ender><xLgr>RUA<!-- B -->C</xLgr></ender></infCad></infCons></retConsCad>"},
        OpenFailureCase{"ElementInCStat",
                        "<retConsCad xmlns=\"" NFE_NS "\" versao=\"2.00\"><infCons><cStat><c>111</c></cStat>"
                        "</infCons></retConsCad>"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- "Testa Retorno"

struct StatusCase {
  // name is used as the test name; cStat is the text typed into the row; message is the text the
  // box must contain.
  const char* name;
  const char* cStat;
  // The code looked up, or nullopt for a value that is no integer.
  std::optional<int> code;
  const char* message;
  friend void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }
};

class TestaRetornoTest : public ResponseCommandsTest, public testing::WithParamInterface<StatusCase> {};

TEST_P(TestaRetornoTest, ShowsOneBoxAndChangesNothingElse) {
  open(write(QStringLiteral("retorno.xml"), responseFile(kSample)));
  pages().setCurrentIndex(2);
  // Only the cStat row of editor 2 is changed; the rest of the sample stays as opened.
  editor("ValueListEditor2").setValue(QStringLiteral("cStat"), QString::fromUtf8(GetParam().cStat));
  // Another editor's row of a similar name is not the one read.
  editor("ValueListEditor3").setValue(QStringLiteral("cSit"), QStringLiteral("217"));
  // Snapshots of the rows, request values, log and document, all expected unchanged after the
  // click.
  const Shown before = shown();
  const QStringList request = requestValues();
  const QStringList logBefore = log();
  const auto document = RetConsCadDoc;

  click("Button1");
  ASSERT_EQ(boxes.size(), 1u);
  const MessageBoxRequest& box = boxes.front();
  EXPECT_EQ(box.caption, QStringLiteral("Atenção"));
  // For a code, the low four bits of flags are the button (MB_OK) and the next four the icon. The
  // text must contain the number and the message.
  if (GetParam().code) {
    EXPECT_EQ(box.flags & 0xF0u, MB_ICONINFORMATION);
    EXPECT_EQ(box.flags & 0xFu, MB_OK);
    EXPECT_TRUE(box.text.contains(QString::number(*GetParam().code))) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(QString::fromUtf8(GetParam().message))) << box.text.toStdString();
  } else {
    // For text that is not an integer, the flags are compared whole, so any button bits other than
    // MB_OK's zero would fail.
    EXPECT_EQ(box.flags, MB_ICONERROR);
    EXPECT_EQ(box.text, QStringLiteral("Erro ao testar campo CStat"));
  }
  EXPECT_EQ(shown(), before);
  EXPECT_EQ(requestValues(), request);
  EXPECT_EQ(log(), logBefore);
  // "Testa Retorno" does not move the front page, unlike "Abrir".
  EXPECT_EQ(pages().currentIndex(), 2);
  EXPECT_EQ(RetConsCadDoc, document);
}

// Expected for codes with no message of their own: 0 and both int extremes.
const char kUnknown[] = "Erro: Retorno DESCONHECIDO";
const char k217[] = "Rejeição: NF-e não consta na base de dados da SEFAZ";

// A leading blank, a plus sign and "$" hex are accepted; "$D9" is 13*16+9 = 217. A trailing blank,
// a leading tab, empty text and values outside int are refused. Smallest is written as -2147483647
// - 1 because the literal 2147483648 does not fit in int.
INSTANTIATE_TEST_SUITE_P(
    All, TestaRetornoTest,
    testing::Values(StatusCase{"Decimal", "217", 217, k217},
                    StatusCase{"BlankBefore", " 217", 217, k217},
                    StatusCase{"PlusSign", "+217", 217, k217},
                    StatusCase{"Hexadecimal", "$D9", 217, k217},
                    StatusCase{"ZeroAsAfterClearing", "0", 0, kUnknown},
                    StatusCase{"Largest", "2147483647", 2147483647, kUnknown},
                    StatusCase{"Smallest", "-2147483648", -2147483647 - 1, kUnknown},
                    StatusCase{"Letter", "x", std::nullopt, nullptr},
                    StatusCase{"BlankAfter", "217 ", std::nullopt, nullptr},
                    StatusCase{"TabBefore", "\t217", std::nullopt, nullptr},
                    StatusCase{"Empty", "", std::nullopt, nullptr},
                    StatusCase{"Letters", "abc", std::nullopt, nullptr},
                    StatusCase{"AboveTheRange", "2147483648", std::nullopt, nullptr},
                    StatusCase{"BelowTheRange", "-2147483649", std::nullopt, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// A response without cStat leaves the row empty, and that is no integer.
TEST_F(ResponseCommandsTest, TestaRetornoOfAResponseWithoutCStatShowsTheErrorBox) {
  // Dropping cStat from infCons leaves that row empty after the open, which the assert below
  // confirms before the click.
  Response noStatus = kSample;
  noStatus.infCons = {{"verAplic", "SP_NFE_PL_008i2"}, {"UF", "SP"}};
  open(write(QStringLiteral("sem-cstat.xml"), responseFile(noStatus)));
  ASSERT_EQ(editor("ValueListEditor2").value(QStringLiteral("cStat")), QString());
  click("Button1");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, QStringLiteral("Erro ao testar campo CStat"));
  EXPECT_EQ(boxes[0].flags, MB_ICONERROR);
}

// ---------------------------------------------------------------- the whole road

TEST_F(ResponseCommandsTest, UserBuildsSavesReopensThenReadsAResponseAndClears) {
  // The first stamp is expected for the build, which happens before any setClock call here; each
  // later stamp matches one setClock below.
  const QString stamps[] = {QStringLiteral("05/03/2024 14:07:09"), QStringLiteral("05/03/2024 14:08:15"),
                            QStringLiteral("05/03/2024 14:09:30"), QStringLiteral("05/03/2024 14:12:01")};
  auto& memo = get<QPlainTextEdit>(QStringLiteral("Memo1"));

  // Build: the request tab stays in front.
  click("Button10");
  // Building does not switch pages; the request tab stays at index 1.
  EXPECT_EQ(pages().currentIndex(), 1);

  // Save under the proposed name.
  setClock(QDateTime(QDate(2024, 3, 5), QTime(14, 8, 15)));
  // The proposed name comes from the clock just set, 2024-03-05 14:08:15, giving
  // 20240305T140815-ConsCad.xml. The path is compared with asked[0].proposedName.
  const QString saved = path(QStringLiteral("20240305T140815-ConsCad.xml"));
  choose(saved);
  click("Button11");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(path(asked[0].proposedName), saved);
  EXPECT_EQ(pages().currentIndex(), 0);

  // Reopen it on the request tab.
  setClock(QDateTime(QDate(2024, 3, 5), QTime(14, 9, 30)));
  pages().setCurrentIndex(1);
  // Setting UF to XX first means the reopen must overwrite it with BA from the saved file.
  editor("ValueListEditor77").setValue(QStringLiteral("UF"), QStringLiteral("XX"));
  choose(saved);
  click("Button12");
  EXPECT_EQ(editor("ValueListEditor77").value(QStringLiteral("UF")), QStringLiteral("BA"));
  EXPECT_EQ(view().currentFile(), saved);

  // The answer arrives; open it on the response tab and test its status.
  setClock(QDateTime(QDate(2024, 3, 5), QTime(14, 12, 1)));
  pages().setCurrentIndex(2);
  const QString answer = write(QStringLiteral("retorno.xml"), responseFile(kSample));
  open(answer);
  EXPECT_EQ(pages().currentIndex(), 0);
  EXPECT_EQ(shown(), shownFor(kSample));
  EXPECT_EQ(view().currentFile(), answer);
  // Opening moved page 0 to the front, so the response tab is brought back before testing.
  pages().setCurrentIndex(2);
  click("Button1");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].flags & 0xF0u, MB_ICONINFORMATION);
  EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("Consulta cadastro com uma ocorrência")));

  // Clear: every value "0", the request tab in front, the log as it was.
  click("Button4");
  EXPECT_EQ(pages().currentIndex(), 1);
  EXPECT_EQ(requestValues(), QStringList(6, QStringLiteral("0")));
  // Every response row reads "0" after clearing, whatever its count.
  for (const QStringList& values : shown()) EXPECT_EQ(values, QStringList(values.size(), QStringLiteral("0")));

  const QStringList expectedLog = {
      stamps[0] + QStringLiteral(" - Consulta ao cadastro de contribuintes do ICMS gerada com Sucesso! Clique em "
                                 "\"Salvar\" para gerar o arquivo XML referente a Consulta ao cadastro de "
                                 "contribuintes do ICMS criado"),
      stamps[1] + QStringLiteral(" - Arquivo de Consulta ao cadastro de contribuintes do ICMS(") + saved +
          QStringLiteral(") salvo com sucesso!"),
      stamps[2] + kOpened,
      stamps[3] + kOpened,
  };
  EXPECT_EQ(log(), expectedLog);
  // Memo1 holds the same four lines, joined by newlines and in the same order.
  EXPECT_EQ(memo.toPlainText(), expectedLog.join(QLatin1Char('\n')));
}

}  // namespace
