// The response retConsCad: loading, reading infCons, its records and their
// addresses, and the record list's own operations.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "documents/nfe_namespace.h"
#include "documents/retConsCad_fields.h"
#include "documents/retConsCad_v200.h"
#include "platform/xml/xmldocument.h"
#include "support/documents.h"
#include "support/test_files.h"
#include "support/test_nodes.h"

namespace {

using namespace retConsCad_v200;
using testfiles::readFile;
using testfiles::response;
using testfiles::loadResponse;
using testfiles::TempDir;
using testfiles::u16;
using testfiles::writeFile;
using testnodes::body;
using testnodes::id;

// The names of a node's child nodes, in document order.
std::string names(const Ref<IXMLNode>& node) {
  // Text and comment children show up under their node names, such as "#text" and "#comment", as
  // the expected lists further down show.
  std::string out;
  Ref<IXMLNodeList> children = node->childNodes();
  for (int32_t i = 0; i < children->count(); ++i) {
    // A space goes before every name but the first, so a node without children gives "".
    if (i) out += ' ';
    out += toUtf8(children->at(i)->nodeName());
  }
  return out;
}
template <class I>
std::string names(const Ref<I>& node) {
  // Builds a Ref<IXMLNode> from node and its IXMLNode pointer, so every interface of the unit can
  // reuse the overload above.
  return names(Ref<IXMLNode>(node, static_cast<IXMLNode*>(node.get())));
}

// ---------------------------------------------------------------- one response, spelled four ways

// p: the prefix of every element ("" or "nfe:"); decl: the root's namespace declaration.
std::string sample(const std::string& p, const std::string& decl) {
  // Wraps text in an element whose name carries the prefix p, so the same tree comes out prefixed
  // or unprefixed.
  auto e = [&](const std::string& name, const std::string& text) {
    return "<" + p + name + ">" + text + "</" + p + name + ">";
  };
  // infCons gets nine element children: verAplic, cStat, xMotivo, UF, IE, CNPJ, dhCons, cUF and
  // one infCad. CPF is left out on purpose, and so are the record's xFant and the address's nro,
  // so that ReadsAlike can check how missing elements read.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + p + "retConsCad " + decl + " versao=\"2.00\">\n <" + p +
         "infCons>\n  " + e("verAplic", "SVRS202401251033") + e("cStat", "111") +
         e("xMotivo", "Consulta cadastro com uma ocorrência") + e("UF", "RS") + e("IE", "0960012345") +
         e("CNPJ", "04718305000166") + e("dhCons", "2024-01-25T10:33:12-03:00") + e("cUF", "43") + "\n  <" + p +
         "infCad>" + e("IE", "0960012345") + e("CNPJ", "04718305000166") + e("UF", "RS") + e("cSit", "1") +
         e("xNome", "COOPERATIVA AGRÍCOLA VALE DO TAQUARI") + "<" + p + "ender>" +
         e("xLgr", "AVENIDA BENTO GONÇALVES") + e("CEP", "09550000") + "</" + p + "ender></" + p + "infCad>\n </" + p +
         "infCons>\n</" + p + "retConsCad>\n";
}

// One spelling of the same response: the case name and the full document text.
struct Spelling {
  const char* name;
  std::string xml;
  friend void PrintTo(const Spelling& c, std::ostream* os) { *os << c.name; }
};

class SpellingTest : public testing::TestWithParam<Spelling> {};

// Each spelling must give the same values. The absent CPF, xFant and nro read as empty strings.
TEST_P(SpellingTest, ReadsAlike) {
  Ref<IXMLTRetConsCad> root = loadResponse(GetParam().xml);
  EXPECT_EQ(root->Get_versao(), u"2.00");
  Ref<IXMLInfCons> infCons = root->Get_infCons();
  EXPECT_EQ(infCons->Get_verAplic(), u"SVRS202401251033");
  EXPECT_EQ(infCons->Get_cStat(), u"111");
  EXPECT_EQ(infCons->Get_xMotivo(), u"Consulta cadastro com uma ocorrência");
  EXPECT_EQ(infCons->Get_UF(), u"RS");
  EXPECT_EQ(infCons->Get_IE(), u"0960012345");
  EXPECT_EQ(infCons->Get_CNPJ(), u"04718305000166");
  EXPECT_EQ(infCons->Get_CPF(), u"");
  EXPECT_EQ(infCons->Get_dhCons(), u"2024-01-25T10:33:12-03:00");
  EXPECT_EQ(infCons->Get_cUF(), u"43");
  // ASSERT stops the case here, so Get_Item(0) is never called on a list of the wrong length.
  ASSERT_EQ(infCons->Get_infCad()->Get_Count(), 1);
  Ref<IXMLInfCad> record = infCons->Get_infCad()->Get_Item(0);
  EXPECT_EQ(record->Get_IE(), u"0960012345");
  EXPECT_EQ(record->Get_cSit(), u"1");
  EXPECT_EQ(record->Get_xNome(), u"COOPERATIVA AGRÍCOLA VALE DO TAQUARI");
  EXPECT_EQ(record->Get_xFant(), u"");
  EXPECT_EQ(record->Get_ender()->Get_xLgr(), u"AVENIDA BENTO GONÇALVES");
  EXPECT_EQ(record->Get_ender()->Get_CEP(), u"09550000");
  EXPECT_EQ(record->Get_ender()->Get_nro(), u"");
  // One child means Get_infCons matched the file's infCons despite the prefix or the namespace
  // spelling. A new infCons appended beside it would make two.
  EXPECT_EQ(root->childNodes()->count(), 1);      // the file's infCons was found, not a new one made
  EXPECT_EQ(infCons->childNodes()->count(), 10);  // CPF added, once
}

// Four spellings are accepted. In the third the namespace URI differs only in letter case, so
// namespace matching ignores case. In the fourth the default namespace points elsewhere and ns2 is
// bound to NFe, so matching goes by URI, not by prefix.
INSTANTIATE_TEST_SUITE_P(All, SpellingTest,
                         testing::Values(Spelling{"DefaultNamespace", sample("", "xmlns=\"" NFE_NS "\"")},
                                         Spelling{"PrefixOnEveryElement", sample("nfe:", "xmlns:nfe=\"" NFE_NS "\"")},
                                         Spelling{"NamespaceInOtherCase",
                                                  sample("", "xmlns=\"HTTP://www.PORTALFISCAL.inf.br/NFE\"")},
                                         Spelling{"PrefixAndDefaultBothDeclared",
                                                  sample("ns2:", "xmlns=\"urn:outro\" xmlns:ns2=\"" NFE_NS "\"")}),
                         [](const auto& info) { return std::string(info.param.name); });

// A root that parses but must be refused: the case name and the document text.
struct Refused {
  const char* name;
  const char* xml;
  friend void PrintTo(const Refused& c, std::ostream* os) { *os << c.name; }
};

class RefusedRootTest : public testing::TestWithParam<Refused> {};

// These documents parse, but the load throws EIntfCastError with the message "Interface not
// supported". FAIL makes a successful load fail the case.
TEST_P(RefusedRootTest, FailsAtTheInterfaceRequest) {
  try {
    loadResponse(GetParam().xml);
    FAIL() << "loaded";
  } catch (const EIntfCastError& e) {
    EXPECT_STREQ(e.what(), "Interface not supported");
  }
}

// The root's local name is matched with its case, and its own namespace must be NFe's. In
// PrefixOfOtherNamespace the default namespace is NFe, but the root's prefix p maps elsewhere.
// SoapEnvelope shows that only the document element is taken as the root, never a retConsCad
// nested below it.
INSTANTIATE_TEST_SUITE_P(
    All, RefusedRootTest,
    testing::Values(
        Refused{"NoNamespace", "<retConsCad versao=\"2.00\"><infCons><cStat>111</cStat></infCons></retConsCad>"},
        Refused{"OtherNamespace", "<retConsCad xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"2.00\"/>"},
        Refused{"PrefixOfOtherNamespace", "<p:retConsCad xmlns:p=\"urn:p\" xmlns=\"" NFE_NS "\"/>"},
        Refused{"CapitalR", "<RetConsCad xmlns=\"" NFE_NS "\" versao=\"2.00\"/>"},
        Refused{"AllLowerCase", "<retconscad xmlns=\"" NFE_NS "\" versao=\"2.00\"/>"},
        Refused{"RequestFile", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ConsCad xmlns=\"" NFE_NS
                               "\" versao=\"2.00\"><infCons><xServ>CONS-CAD</xServ><UF>BA</UF><IE>51739264</IE>"
                               "</infCons></ConsCad>\n"},
        Refused{"SoapEnvelope",
                "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
                "<retConsCad xmlns=\"" NFE_NS "\" versao=\"2.00\"/></soap:Body></soap:Envelope>"}),
    [](const auto& info) { return std::string(info.param.name); });

// A missing file, an empty file and a truncated file each raise EDOMParseError, because parsing
// fails before the root is ever checked.
TEST(LoadRetConsCad, UnreadableFilesFailWithTheParseError) {
  TempDir dir;
  EXPECT_THROW(LoadRetConsCad(u16(dir / "ausente.xml")), EDOMParseError);
  // The bytes streamed after the expectation name the failing input in the message.
  for (const char* bytes : {"", "<retConsCad xmlns=\"" NFE_NS "\" versao=\"2.00\"><infCons><cStat>11"}) {
    writeFile(dir / "ruim.xml", bytes);
    EXPECT_THROW(LoadRetConsCad(u16(dir / "ruim.xml")), EDOMParseError) << bytes;
  }
}

// The root is nfe-prefixed, but its children are unprefixed and no default namespace is declared,
// so the file's infCons is outside NFe. Get_infCons passes over it and appends a new nfe:infCons,
// and reading cStat appends nfe:cStat inside that one. The body shows the original infCons left
// untouched.
TEST(LoadRetConsCad, PrefixedRootWithUnqualifiedChildrenFindsNoChild) {
  Ref<IXMLTRetConsCad> root = loadResponse("<nfe:retConsCad xmlns:nfe=\"" NFE_NS
                                           "\" versao=\"2.00\"><infCons><cStat>111</cStat></infCons></nfe:retConsCad>");
  EXPECT_EQ(root->Get_versao(), u"2.00");
  EXPECT_EQ(root->Get_infCons()->Get_cStat(), u"");
  EXPECT_EQ(root->Get_infCons()->Get_infCad()->Get_Count(), 0);
  EXPECT_EQ(body(root), "<nfe:retConsCad xmlns:nfe=\"" NFE_NS
                        "\" versao=\"2.00\"><infCons><cStat>111</cStat></infCons>"
                        "<nfe:infCons><nfe:cStat></nfe:cStat></nfe:infCons></nfe:retConsCad>");
}

// ---------------------------------------------------------------- infCons

TEST(RetConsCad, MissingVersaoReadsEmptyAndIsAddedOnce) {
  // A missing versao reads as "". After two reads the root has exactly one attribute node, so the
  // second read adds nothing further.
  Ref<IXMLTRetConsCad> root = loadResponse("<retConsCad xmlns=\"" NFE_NS "\"><infCons/></retConsCad>");
  EXPECT_EQ(root->Get_versao(), u"");
  EXPECT_EQ(root->Get_versao(), u"");
  EXPECT_EQ(root->attributeNodes()->count(), 1);
}

TEST(RetConsCad, MissingInfConsIsCreatedOnceAndReadsEmpty) {
  // Without an infCons the first Get_infCons creates one and the second returns the same node.
  // Reading every field then appends each element in the table's order. Counting the records
  // creates no infCad, as the names show.
  Ref<IXMLTRetConsCad> root = loadResponse("<retConsCad xmlns=\"" NFE_NS "\" versao=\"2.00\"/>");
  Ref<IXMLInfCons> infCons = root->Get_infCons();
  EXPECT_EQ(id(infCons), id(root->Get_infCons()));
  for (const auto& field : infConsFields) EXPECT_EQ(field.readFrom(*infCons), u"");
  EXPECT_EQ(infCons->Get_infCad()->Get_Count(), 0);
  EXPECT_EQ(names(root), "infCons");
  EXPECT_EQ(names(infCons), "verAplic cStat xMotivo UF IE CNPJ CPF dhCons cUF");
}

// When cStat appears twice the first one wins. Values are neither validated nor trimmed: the
// impossible date, the leading zero of 035 and the spaces around xMotivo all come back as stored.
TEST(RetConsCad, FirstOfTwoCStatAndValuesAsStored) {
  Ref<IXMLTRetConsCad> root =
      loadResponse(response("<cStat>259</cStat><cStat>111</cStat><dhCons>2024-02-30T25:61:00</dhCons>"
                   "<cUF>035</cUF><xMotivo> Rejeição: CNPJ da consulta inválido </xMotivo>"));
  EXPECT_EQ(root->Get_infCons()->Get_cStat(), u"259");
  EXPECT_EQ(root->Get_infCons()->Get_dhCons(), u"2024-02-30T25:61:00");
  EXPECT_EQ(root->Get_infCons()->Get_cUF(), u"035");
  EXPECT_EQ(root->Get_infCons()->Get_xMotivo(), u" Rejeição: CNPJ da consulta inválido ");
}

// Setters change only the tree in memory. Set_versao replaces the attribute's value, and Set_cStat
// replaces the text of the existing cStat. Nothing is saved, so the file keeps its bytes.
TEST(RetConsCad, WriteChangesTheTreeNotTheFile) {
  TempDir dir;
  const std::string xml = response("<cStat>259</cStat>");
  writeFile(dir / "r.xml", xml);
  Ref<IXMLTRetConsCad> root = LoadRetConsCad(u16(dir / "r.xml"));
  root->Get_infCons()->Set_cStat(u"111");
  root->Set_versao(u"3.00");
  EXPECT_EQ(root->Get_infCons()->Get_cStat(), u"111");
  EXPECT_EQ(body(root),
            "<retConsCad xmlns=\"" NFE_NS "\" versao=\"3.00\"><infCons><cStat>111</cStat></infCons></retConsCad>");
  EXPECT_EQ(readFile(dir / "r.xml"), xml);
}

// infCons getters look only at its direct children, so IE, UF and cStat inside the record are not
// found. Each read appends a new empty element after infCad, giving "infCad IE UF cStat".
TEST(RetConsCad, InfConsReadsNeverReachIntoRecords) {
  Ref<IXMLTRetConsCad> root = loadResponse(response("<infCad><IE>1</IE><UF>SP</UF><cStat>9</cStat></infCad>"));
  EXPECT_EQ(root->Get_infCons()->Get_IE(), u"");
  EXPECT_EQ(root->Get_infCons()->Get_UF(), u"");
  EXPECT_EQ(root->Get_infCons()->Get_cStat(), u"");
  EXPECT_EQ(names(root->Get_infCons()), "infCad IE UF cStat");
}

// Every setter writes the element its key names: each one appended, in the
// table's order, holding "1" and its key.
TEST(ResponseFields, EachWriteReachesTheElementOfItsKey) {
  // The response holds one empty record. expectWritten checks that a node has exactly one child
  // per table entry, in the table's order, each named by its key and holding "1" followed by the
  // key.
  Ref<IXMLTRetConsCad> root = loadResponse(response("<infCad/>"));
  auto expectWritten = [](const Ref<IXMLNode>& node, const auto& fields) {
    Ref<IXMLNodeList> children = node->childNodes();
    // Inside a void lambda, a failed ASSERT only leaves the lambda, so the rest of the test still
    // runs.
    ASSERT_EQ(children->count(), static_cast<int32_t>(std::size(fields)));
    for (int32_t i = 0; i < children->count(); ++i) {
      EXPECT_EQ(children->at(i)->nodeName(), fields[i].key);
      EXPECT_EQ(children->at(i)->text(), u"1" + std::u16string(fields[i].key));
    }
  };
  // The root table's only field is versao, an attribute, so the result is checked with attribute()
  // rather than among the children.
  for (const auto& field : rootFields) field.writeTo(*root, u"1" + std::u16string(field.key));
  EXPECT_EQ(root->attribute(u"versao"), u"1versao");

  // The record starts empty, so each write appends its element in write order.
  Ref<IXMLInfCad> item = root->Get_infCons()->Get_infCad()->Get_Item(0);
  for (const auto& field : infCadFields) field.writeTo(*item, u"1" + std::u16string(field.key));
  expectWritten(item, infCadFields);

  // The record's children are checked before Get_ender, because creating ender appends a child
  // that would break the count. That is why a full record holds 17 children: 16 fields plus ender.
  Ref<IXMLTEndereco> ender = item->Get_ender();
  for (const auto& field : enderFields) field.writeTo(*ender, u"1" + std::u16string(field.key));
  expectWritten(ender, enderFields);

  // Without its record, infCons holds only what its setters wrote.
  Ref<IXMLInfCons> infCons = root->Get_infCons();
  // Clear takes out the empty record first. Otherwise infCad would stay a child and upset both the
  // count of nine and the order.
  infCons->Get_infCad()->Clear();
  for (const auto& field : infConsFields) field.writeTo(*infCons, u"1" + std::u16string(field.key));
  expectWritten(infCons, infConsFields);
}

// ---------------------------------------------------------------- records

struct Records {
  // One case of records: the document text, the xNome of each record in order, and infCons' child
  // names, which reading must not change.
  const char* name;
  std::string xml;
  std::vector<const char16_t*> xNome;  // of each record, in order
  const char* children;                // of infCons, unchanged by reading the records
  friend void PrintTo(const Records& c, std::ostream* os) { *os << c.name; }
};

class RecordsTest : public testing::TestWithParam<Records> {};

// Reading items leaves the body unchanged, and Get_Node(i) is the same node as Get_Item(i). One
// past the end throws EListError, whose message holds that index, which equals the count.
TEST_P(RecordsTest, ListedInDocumentOrder) {
  const Records& c = GetParam();
  Ref<IXMLTRetConsCad> root = loadResponse(c.xml);
  Ref<IXMLInfCadList> list = root->Get_infCons()->Get_infCad();
  ASSERT_EQ(list->Get_Count(), static_cast<int32_t>(c.xNome.size()));
  std::string before = body(root);
  for (size_t i = 0; i < c.xNome.size(); ++i) {
    EXPECT_EQ(list->Get_Item(static_cast<int32_t>(i))->Get_xNome(), c.xNome[i]) << i;
    EXPECT_EQ(id(list->Get_Node(static_cast<int32_t>(i))), id(list->Get_Item(static_cast<int32_t>(i))));
  }
  EXPECT_EQ(body(root), before);
  try {
    // An index equal to the count is the first one out of range.
    list->Get_Item(list->Get_Count());
    ADD_FAILURE() << "no error";
  } catch (const EListError& e) {
    EXPECT_EQ(std::string(e.what()), "List index out of bounds (" + std::to_string(c.xNome.size()) + ")");
  }
  EXPECT_EQ(names(root->Get_infCons()), c.children);
  EXPECT_EQ(body(root), before);
}

// Only infCad elements in NFe's namespace count as records, matched case-sensitively by name and
// case-insensitively by URI. Records interleaved with other elements, a comment or a text node are
// indexed among records alone. An n: prefix bound to NFe still counts, on the record and on its
// xNome. Other namespaces, InfCad and infcad do not count but stay in the children.
INSTANTIATE_TEST_SUITE_P(
    All, RecordsTest,
    testing::Values(
        Records{"None", response("<verAplic>1</verAplic><cStat>112</cStat>"), {}, "verAplic cStat"},
        Records{"One", response("<cStat>111</cStat><infCad><xNome>A</xNome></infCad>"), {u"A"}, "cStat infCad"},
        Records{"Three",
                response("<cStat>112</cStat><infCad><xNome>A</xNome></infCad><infCad><xNome>B</xNome></infCad>"
                    "<infCad><xNome>C</xNome></infCad>"),
                {u"A", u"B", u"C"},
                "cStat infCad infCad infCad"},
        Records{"InterleavedWithOtherElements",
                response("<infCad><xNome>A</xNome></infCad><verAplic>1</verAplic><infCad><xNome>B</xNome></infCad>"
                    "<!-- c --><cStat>112</cStat>x<infCad><xNome>C</xNome></infCad><cUF>35</cUF>"),
                {u"A", u"B", u"C"},
                "infCad verAplic infCad #comment cStat #text infCad cUF"},
        Records{"PrefixedRecordOfTheOwnersNamespace",
                "<retConsCad xmlns=\"" NFE_NS "\" xmlns:n=\"" NFE_NS "\"><infCons><n:infCad><xNome>A</xNome></n:infCad>"
                "<infCad><n:xNome>B</n:xNome></infCad></infCons></retConsCad>",
                {u"A", u"B"},
                "n:infCad infCad"},
        Records{"ForeignAndMisspelledAreNoRecords",
                response("<infCad xmlns=\"urn:outro\"><xNome>X</xNome></infCad><InfCad><xNome>Y</xNome></InfCad>"
                    "<infcad/><infCad><xNome>A</xNome></infCad><ns:infCad xmlns:ns=\"urn:outro\"/>"),
                {u"A"},
                "infCad InfCad infcad infCad ns:infCad"},
        Records{"NamespaceOfRecordInOtherCase",
                response("<infCad xmlns=\"HTTP://WWW.PORTALFISCAL.INF.BR/NFE\"><xNome>A</xNome></infCad>"),
                {u"A"},
                "infCad"}),
    [](const auto& info) { return std::string(info.param.name); });

// Get_infCad gives the same list every time, and each record the same node every time. The second
// record is the second child of infCons, so items are the tree's own nodes.
TEST(InfCadList, OneListOneNodePerRecord) {
  Ref<IXMLTRetConsCad> root = loadResponse(response("<infCad/><infCad/>"));
  Ref<IXMLInfCons> infCons = root->Get_infCons();
  EXPECT_EQ(id(infCons->Get_infCad()), id(infCons->Get_infCad()));
  EXPECT_EQ(id(infCons->Get_infCad()->Get_Item(0)), id(infCons->Get_infCad()->Get_Item(0)));
  EXPECT_NE(id(infCons->Get_infCad()->Get_Item(0)), id(infCons->Get_infCad()->Get_Item(1)));
  EXPECT_EQ(id(infCons->Get_infCad()->Get_Item(1)), id(infCons->childNodes()->at(1)));
}

// The list answers node calls with the infCons element itself: its name, its two children and its
// cStat text.
TEST(InfCadList, AnswersWithItsOwnersElement) {
  Ref<IXMLTRetConsCad> root = loadResponse(response("<cStat>111</cStat><infCad/>"));
  Ref<IXMLInfCadList> list = root->Get_infCons()->Get_infCad();
  EXPECT_EQ(list->nodeName(), u"infCons");
  EXPECT_EQ(list->childNodes()->count(), 2);
  EXPECT_EQ(list->childNodes()->find(u"cStat")->text(), u"111");
}

// With two records, Get_Item, Get_Node and Delete each throw EListError naming the given index.
// That holds for -1, 2, 3 and both int32 extremes, and the body stays unchanged, so Delete checks
// the index before it removes anything.
TEST(InfCadList, PositionsOutsideTheItemsNameTheIndex) {
  Ref<IXMLTRetConsCad> root = loadResponse(response("<cStat>112</cStat><infCad/><infCad/>"));
  Ref<IXMLInfCadList> list = root->Get_infCons()->Get_infCad();
  std::string before = body(root);
  for (int32_t index : {-1, 2, 3, -2147483647 - 1, 2147483647}) {
    for (const auto& call : std::vector<std::function<void()>>{
             [&] { list->Get_Item(index); }, [&] { list->Get_Node(index); }, [&] { list->Delete(index); }}) {
      try {
        call();
        ADD_FAILURE() << "no error at " << index;
      } catch (const EListError& e) {
        EXPECT_EQ(std::string(e.what()), "List index out of bounds (" + std::to_string(index) + ")");
      }
    }
  }
  EXPECT_EQ(body(root), before);
}

// Each element named by a field's key, holding "0" and the key, in the
// reverse of the fields' order.
template <class Field, size_t N>
std::string eachInReverse(const Field (&fields)[N]) {
  std::string out;
  // i-- > 0 counts down from N-1 to 0 without the unsigned index wrapping.
  for (size_t i = N; i-- > 0;) {
    const std::string key = toUtf8(fields[i].key);
    out += "<" + key + ">0" + key + "</" + key + ">";
  }
  return out;
}

// The tab's table of fields: every getter reads the element its key names,
// wherever that element stands.
TEST(ResponseFields, EachReadFindsTheElementOfItsKey) {
  // The reversed order shows that getters search children by name, never by position.
  Ref<IXMLTRetConsCad> root = loadResponse(response(eachInReverse(infConsFields) + "<infCad>" +
                                           eachInReverse(infCadFields) + "<ender>" + eachInReverse(enderFields) +
                                           "</ender></infCad>"));
  // The root table's versao is read as "2.00" because response writes that version on the root, as
  // the expected bodies show.
  for (const auto& field : rootFields) EXPECT_EQ(field.readFrom(*root), u"2.00");
  Ref<IXMLInfCons> infCons = root->Get_infCons();
  for (const auto& field : infConsFields) EXPECT_EQ(field.readFrom(*infCons), u"0" + std::u16string(field.key));
  Ref<IXMLInfCad> item = infCons->Get_infCad()->Get_Item(0);
  for (const auto& field : infCadFields) EXPECT_EQ(field.readFrom(*item), u"0" + std::u16string(field.key));
  Ref<IXMLTEndereco> ender = item->Get_ender();
  for (const auto& field : enderFields) EXPECT_EQ(field.readFrom(*ender), u"0" + std::u16string(field.key));
  // Nothing was missing, so nothing was added.
  EXPECT_EQ(infCons->childNodes()->count(), 10);
  EXPECT_EQ(item->childNodes()->count(), 17);
  EXPECT_EQ(ender->childNodes()->count(), 7);
}

// Missing elements are appended in the order they are first read: CPF, xNome, then IE, all after
// the existing CNPJ. The second CPF read finds the one just appended, and infCons itself gains
// nothing.
TEST(InfCad, MissingElementsAreAppendedInReadOrder) {
  Ref<IXMLTRetConsCad> root = loadResponse(response("<infCad><CNPJ>04718305000166</CNPJ></infCad>"));
  Ref<IXMLInfCad> item = root->Get_infCons()->Get_infCad()->Get_Item(0);
  EXPECT_EQ(item->Get_CPF(), u"");
  EXPECT_EQ(item->Get_CPF(), u"");
  EXPECT_EQ(item->Get_xNome(), u"");
  EXPECT_EQ(item->Get_IE(), u"");
  EXPECT_EQ(item->Get_CNPJ(), u"04718305000166");
  EXPECT_EQ(names(item), "CNPJ CPF xNome IE");
  EXPECT_EQ(names(root->Get_infCons()), "infCad");
}

// Record getters read only their own record's children and infCons getters only infCons' children.
// infCons' UF, IE, CNPJ and CPF are never returned for a record, and each record gets its own
// empty elements appended. infCons' child names stay as loaded.
TEST(InfCad, ReadsNeverReturnInfConsOwnElements) {
  Ref<IXMLTRetConsCad> root =
      loadResponse(response("<UF>SP</UF><IE>111</IE><CNPJ>222</CNPJ><CPF>333</CPF>"
                   "<infCad><IE>0444</IE><UF>RJ</UF></infCad><infCad><CNPJ>555</CNPJ></infCad>"));
  Ref<IXMLInfCadList> list = root->Get_infCons()->Get_infCad();
  EXPECT_EQ(list->Get_Item(0)->Get_IE(), u"0444");
  EXPECT_EQ(list->Get_Item(0)->Get_UF(), u"RJ");
  EXPECT_EQ(list->Get_Item(0)->Get_CNPJ(), u"");
  EXPECT_EQ(list->Get_Item(0)->Get_CPF(), u"");
  EXPECT_EQ(list->Get_Item(1)->Get_CNPJ(), u"555");
  EXPECT_EQ(list->Get_Item(1)->Get_IE(), u"");
  EXPECT_EQ(list->Get_Item(1)->Get_UF(), u"");
  EXPECT_EQ(root->Get_infCons()->Get_IE(), u"111");
  EXPECT_EQ(root->Get_infCons()->Get_CNPJ(), u"222");
  EXPECT_EQ(names(root->Get_infCons()), "UF IE CNPJ CPF infCad infCad");
}

// The second Set_xNome replaces the text the first one appended. IEUnica is matched by its full
// name, so IE and IEAtual are left alone and a new element is appended.
TEST(InfCad, WritesReachTheirOwnElementOnly) {
  Ref<IXMLTRetConsCad> root = loadResponse(response("<infCad><IE>1</IE><IEAtual>2</IEAtual></infCad>"));
  Ref<IXMLInfCad> item = root->Get_infCons()->Get_infCad()->Get_Item(0);
  item->Set_xNome(u"MERCADO BOA VISTA");
  item->Set_xNome(u"MERCADO BOA VISTA LTDA");
  item->Set_IEUnica(u"3");
  EXPECT_EQ(item->Get_xNome(), u"MERCADO BOA VISTA LTDA");
  EXPECT_EQ(body(root), "<retConsCad xmlns=\"" NFE_NS
                        "\" versao=\"2.00\"><infCons><infCad><IE>1</IE><IEAtual>2</IEAtual>"
                        "<xNome>MERCADO BOA VISTA LTDA</xNome><IEUnica>3</IEUnica></infCad></infCons></retConsCad>");
}

// A missing ender is created once. A fresh lookup of the same record returns the same ender, and
// reading xLgr then CEP appends them inside it in that order.
TEST(InfCad, MissingEnderIsCreatedExactlyOnce) {
  Ref<IXMLTRetConsCad> root = loadResponse(response("<infCad><xNome>A</xNome></infCad>"));
  Ref<IXMLInfCad> item = root->Get_infCons()->Get_infCad()->Get_Item(0);
  Ref<IXMLTEndereco> ender = item->Get_ender();
  EXPECT_EQ(id(ender), id(item->Get_ender()));
  EXPECT_EQ(id(ender), id(root->Get_infCons()->Get_infCad()->Get_Item(0)->Get_ender()));
  EXPECT_EQ(ender->Get_xLgr(), u"");
  EXPECT_EQ(ender->Get_CEP(), u"");
  EXPECT_EQ(names(item), "xNome ender");
  EXPECT_EQ(names(ender), "xLgr CEP");
}

// Each record's Get_ender finds its own ender child, so the two records give different nodes and
// values.
TEST(InfCad, EachRecordHasItsOwnAddress) {
  Ref<IXMLTRetConsCad> root = loadResponse(response("<infCad><ender><xMun>RECIFE</xMun></ender></infCad>"
                                           "<infCad><ender><xMun>OLINDA</xMun></ender></infCad>"));
  Ref<IXMLInfCadList> list = root->Get_infCons()->Get_infCad();
  EXPECT_EQ(list->Get_Item(0)->Get_ender()->Get_xMun(), u"RECIFE");
  EXPECT_EQ(list->Get_Item(1)->Get_ender()->Get_xMun(), u"OLINDA");
  EXPECT_NE(id(list->Get_Item(0)->Get_ender()), id(list->Get_Item(1)->Get_ender()));
}

// An ender in another namespace is skipped, and a new NFe ender is appended after it. xMun is read
// from the new one, so it comes back empty.
TEST(InfCad, EnderOfAnotherNamespaceIsPassedOver) {
  Ref<IXMLTRetConsCad> root =
      loadResponse(response("<infCad><ender xmlns=\"urn:outro\"><xMun>X</xMun></ender></infCad>"));
  Ref<IXMLInfCad> item = root->Get_infCons()->Get_infCad()->Get_Item(0);
  EXPECT_EQ(item->Get_ender()->Get_xMun(), u"");
  EXPECT_EQ(names(item), "ender ender");
}

// ---------------------------------------------------------------- address

TEST(TEndereco, ReadsInAnyOrderKeepingZerosAndEmptyTexts) {
  // Values come back as stored, leading zeros included. The empty <xCpl/> reads "" without a
  // second xCpl being added. Only the missing xBairro is appended at the end. expected follows
  // enderFields' order, not the file's.
  Ref<IXMLTRetConsCad> root = loadResponse(
      response("<infCad><ender><CEP>01310100</CEP><cMun>0000001</cMun><xCpl/><nro>000</nro><xMun>SÃO PAULO</xMun>"
               "<xLgr>AV. PAULISTA</xLgr></ender></infCad>"));
  Ref<IXMLTEndereco> ender = root->Get_infCons()->Get_infCad()->Get_Item(0)->Get_ender();
  const std::vector<std::u16string> expected = {u"AV. PAULISTA", u"000",       u"",        u"",
                                                u"0000001",      u"SÃO PAULO", u"01310100"};
  for (size_t i = 0; i < std::size(enderFields); ++i)
    EXPECT_EQ(enderFields[i].readFrom(*ender), expected[i]) << toUtf8(enderFields[i].key);
  EXPECT_EQ(names(ender), "CEP cMun xCpl nro xMun xLgr xBairro");
}

// Set_nro replaces the existing text. Set_CEP and Set_xCpl append their missing elements in call
// order, and writing an empty string still creates the element.
TEST(TEndereco, WritesReplaceTheTextOrAppend) {
  Ref<IXMLTRetConsCad> root = loadResponse(response("<infCad><ender><nro>1</nro></ender></infCad>"));
  Ref<IXMLTEndereco> ender = root->Get_infCons()->Get_infCad()->Get_Item(0)->Get_ender();
  ender->Set_nro(u"S/N");
  ender->Set_CEP(u"01001000");
  ender->Set_xCpl(u"");
  EXPECT_EQ(names(ender), "nro CEP xCpl");
  EXPECT_EQ(ender->Get_nro(), u"S/N");
  EXPECT_EQ(ender->Get_CEP(), u"01001000");
}

// One case of markup in a record: the document and an access expected to fail on it.
struct RecordMarkup {
  const char* name;
  std::string xml;
  std::function<void(const Ref<IXMLInfCad>&)> access;
  friend void PrintTo(const RecordMarkup& c, std::ostream* os) { *os << c.name; }
};

class RecordMarkupTest : public testing::TestWithParam<RecordMarkup> {};

// Reads and writes both throw EXMLDocError when an element holds anything but a single text node.
// The body compared afterwards shows that a failed access adds or changes nothing.
TEST_P(RecordMarkupTest, FailsWithTheNodeLayersError) {
  Ref<IXMLTRetConsCad> root = loadResponse(GetParam().xml);
  Ref<IXMLInfCad> item = root->Get_infCons()->Get_infCad()->Get_Item(0);
  std::string before = body(root);
  try {
    GetParam().access(item);
    FAIL() << "no error";
  } catch (const EXMLDocError& e) {
    EXPECT_STREQ(e.what(), "Element does not contain a single text node");
  }
  EXPECT_EQ(body(root), before);
}

// The failing content is markup inside xLgr, an element inside an element being written, ender
// read as a plain text element, a nested xNome, and a comment between two runs of CNAE's text.
INSTANTIATE_TEST_SUITE_P(
    All, RecordMarkupTest,
    testing::Values(RecordMarkup{"ElementInXLgr", response("<infCad><ender><xLgr>RUA <b>A</b></xLgr></ender></infCad>"),
                                 [](const Ref<IXMLInfCad>& r) { r->Get_ender()->Get_xLgr(); }},
                    RecordMarkup{"WriteToXLgrWithElement",
                                 response("<infCad><ender><xLgr><b/></xLgr></ender></infCad>"),
                                 [](const Ref<IXMLInfCad>& r) { r->Get_ender()->Set_xLgr(u"x"); }},
                    RecordMarkup{"EnderReadAsText", response("<infCad><ender><xLgr>A</xLgr></ender></infCad>"),
                                 [](const Ref<IXMLInfCad>& r) { r->childNodes()->find(u"ender")->text(); }},
                    RecordMarkup{"NestedXNome", response("<infCad><xNome><xNome>A</xNome></xNome></infCad>"),
                                 [](const Ref<IXMLInfCad>& r) { r->Get_xNome(); }},
                    RecordMarkup{"CommentInCNAE", response("<infCad><CNAE>01<!-- x -->11</CNAE></infCad>"),
                                 [](const Ref<IXMLInfCad>& r) { r->Set_CNAE(u"0111"); }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- adding records

// verAplic cStat xMotivo UF IE dhCons cUF infCad(A) infCad(B): nine children.
const std::string kLaidOut = response(
    "<verAplic>1</verAplic><cStat>112</cStat><xMotivo>M</xMotivo><UF>SP</UF><IE>1</IE><dhCons>D</dhCons>"
    "<cUF>35</cUF><infCad><xNome>A</xNome></infCad><infCad><xNome>B</xNome></infCad>");

// One insertion case: the index passed to Insert (kAdd means call Add), infCons' child names
// afterwards, and the new record's expected index among the records.
struct Insertion {
  const char* name;
  int32_t index;  // INT32_MIN: Add
  const char* children;
  int32_t item;  // where the new record stands among the records
  friend void PrintTo(const Insertion& c, std::ostream* os) { *os << c.name; }
};
// Written this way because the literal 2147483648 does not fit in int, so -2147483648 would not be
// an int32 constant.
constexpr int32_t kAdd = -2147483647 - 1;

class InsertionTest : public testing::TestWithParam<Insertion> {};

// The new record is named infCad, is in NFe's namespace and raises the count from 2 to 3.
TEST_P(InsertionTest, PlacesTheNewRecord) {
  const Insertion& c = GetParam();
  Ref<IXMLTRetConsCad> root = loadResponse(kLaidOut);
  Ref<IXMLInfCadList> list = root->Get_infCons()->Get_infCad();
  Ref<IXMLInfCad> added = c.index == kAdd ? list->Add() : list->Insert(c.index);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(names(root->Get_infCons()), c.children);
  EXPECT_EQ(list->Get_Count(), 3);
  EXPECT_EQ(id(list->Get_Item(c.item)), id(added));
  EXPECT_EQ(added->nodeName(), u"infCad");
  EXPECT_EQ(added->namespaceURI(), NFeNamespaceURI);
  // It is a record like the others: its own reads and its address work.
  added->Set_xNome(u"NOVO");
  EXPECT_EQ(added->Get_ender()->Get_xMun(), u"");
  // Set_xNome appends xNome, and reading xMun then creates ender after it with an empty xMun
  // inside.
  EXPECT_NE(body(root).find("<infCad><xNome>NOVO</xNome><ender><xMun></xMun></ender></infCad>"), std::string::npos)
      << body(root);
}

// Insert's index counts all nine children of infCons, not the records. 0 goes before verAplic. 6
// goes before cUF, and 7 before record A, so both new records come first. 8 lands between A and B.
// -1 and 9 (the child count) append at the end like Add.
INSTANTIATE_TEST_SUITE_P(
    All, InsertionTest,
    testing::Values(Insertion{"Add", kAdd, "verAplic cStat xMotivo UF IE dhCons cUF infCad infCad infCad", 2},
                    Insertion{"AtTheStart", 0, "infCad verAplic cStat xMotivo UF IE dhCons cUF infCad infCad", 0},
                    Insertion{"AtCUF", 6, "verAplic cStat xMotivo UF IE dhCons infCad cUF infCad infCad", 0},
                    Insertion{"AtTheFirstRecord", 7, "verAplic cStat xMotivo UF IE dhCons cUF infCad infCad infCad", 0},
                    Insertion{"BetweenRecords", 8, "verAplic cStat xMotivo UF IE dhCons cUF infCad infCad infCad", 1},
                    Insertion{"MinusOne", -1, "verAplic cStat xMotivo UF IE dhCons cUF infCad infCad infCad", 2},
                    Insertion{"ChildCount", 9, "verAplic cStat xMotivo UF IE dhCons cUF infCad infCad infCad", 2}),
    [](const auto& info) { return std::string(info.param.name); });

// Insert accepts -1 through the child count of 9. -2, 10, 11 and both int32 extremes throw
// EListError naming the index, and nothing is added.
TEST(InfCadList, InsertBeyondTheChildrenNamesTheIndexAndAddsNothing) {
  Ref<IXMLTRetConsCad> root = loadResponse(kLaidOut);
  Ref<IXMLInfCadList> list = root->Get_infCons()->Get_infCad();
  std::string before = body(root);
  for (int32_t index : {-2, 10, 11, -2147483647 - 1, 2147483647}) {
    try {
      list->Insert(index);
      ADD_FAILURE() << "inserted at " << index;
    } catch (const EListError& e) {
      EXPECT_EQ(std::string(e.what()), "List index out of bounds (" + std::to_string(index) + ")");
    }
  }
  EXPECT_EQ(body(root), before);
  EXPECT_EQ(list->Get_Count(), 2);
}

// Add appends after the last child, not after the last record. The CNPJ and CPF appended by the
// reads end up between the second and third records.
TEST(InfCadList, AddGoesBehindElementsThatReadsAppended) {
  Ref<IXMLTRetConsCad> root = loadResponse(kLaidOut);
  Ref<IXMLInfCons> infCons = root->Get_infCons();
  infCons->Get_CNPJ();
  infCons->Get_CPF();
  Ref<IXMLInfCad> added = infCons->Get_infCad()->Add();
  EXPECT_EQ(names(infCons), "verAplic cStat xMotivo UF IE dhCons cUF infCad infCad CNPJ CPF infCad");
  EXPECT_EQ(id(infCons->Get_infCad()->Get_Item(2)), id(added));
}

// The list follows the children as they are now: a record created or removed through the generic
// childNodes list shows up in Count at once.
TEST(InfCadList, FollowsChildrenAddedAndRemovedByTheGenericList) {
  Ref<IXMLTRetConsCad> root = loadResponse(response("<cStat>111</cStat>"));
  Ref<IXMLInfCons> infCons = root->Get_infCons();
  Ref<IXMLInfCadList> list = infCons->Get_infCad();
  Ref<IXMLNode> made = infCons->childNodes()->findOrCreate(u"infCad");
  ASSERT_EQ(list->Get_Count(), 1);
  EXPECT_EQ(id(list->Get_Item(0)), id(made));
  infCons->childNodes()->remove(made);
  EXPECT_EQ(list->Get_Count(), 0);
}

// Insert's index also counts the comment and the text node. In cStat #comment #text infCad, index
// 2 lands before #text. With five children afterwards, 6 throws and 5 appends.
TEST(InfCadList, InsertCountsTextAndCommentsAmongTheChildren) {
  Ref<IXMLTRetConsCad> root = loadResponse(response("<cStat>111</cStat><!-- c -->x<infCad/>"));
  Ref<IXMLInfCadList> list = root->Get_infCons()->Get_infCad();
  Ref<IXMLInfCad> added = list->Insert(2);
  EXPECT_EQ(names(root->Get_infCons()), "cStat #comment infCad #text infCad");
  EXPECT_EQ(id(list->Get_Item(0)), id(added));
  EXPECT_THROW(list->Insert(6), EListError);
  list->Insert(5);
  EXPECT_EQ(names(root->Get_infCons()), "cStat #comment infCad #text infCad infCad");
}

// Add works when there are no records yet, and the new record becomes the only item.
TEST(InfCadList, AddToAResponseWithoutRecords) {
  Ref<IXMLTRetConsCad> root = loadResponse(response("<cStat>217</cStat>"));
  Ref<IXMLInfCadList> list = root->Get_infCons()->Get_infCad();
  Ref<IXMLInfCad> first = list->Add();
  EXPECT_EQ(list->Get_Count(), 1);
  EXPECT_EQ(id(list->Get_Item(0)), id(first));
}

// One prefixing case: the document and the expected markup of each new record after Set_IE.
struct Prefixing {
  const char* name;
  std::string xml;
  const char* added;  // the new record as written
  friend void PrintTo(const Prefixing& c, std::ostream* os) { *os << c.name; }
};

class PrefixingTest : public testing::TestWithParam<Prefixing> {};

// Add and Insert(0) each create a record in infCons' namespace, written with the prefix of the
// nearest declaration of that namespace. The IE written inside takes the same form. Saving and
// loading again still finds both as records.
TEST_P(PrefixingTest, NewRecordTakesTheNearestDeclaration) {
  Ref<IXMLTRetConsCad> root = loadResponse(GetParam().xml);
  Ref<IXMLInfCadList> list = root->Get_infCons()->Get_infCad();
  for (const Ref<IXMLInfCad>& added : {list->Add(), list->Insert(0)}) {
    EXPECT_EQ(added->namespaceURI(), root->Get_infCons()->namespaceURI());
    added->Set_IE(u"1");
  }
  const std::string saved = body(root);
  const std::string expected = GetParam().added;
  size_t first = saved.find(expected);
  ASSERT_NE(first, std::string::npos) << saved;
  // Searching again from first + 1 proves the expected markup occurs twice, once for each new
  // record.
  EXPECT_NE(saved.find(expected, first + 1), std::string::npos) << saved;  // both written alike
  EXPECT_EQ(list->Get_Count(), 2);
  // Written and loaded again, both are records still.
  EXPECT_EQ(loadResponse(root->ownerDocument()->saveToBytes())->Get_infCons()->Get_infCad()->Get_Count(), 2);
}

// A prefix declared on infCons wins over the root's, and a default namespace redeclared on infCons
// gives unprefixed records. With the URI in other letter case, the records stay unprefixed and
// still count on reload.
INSTANTIATE_TEST_SUITE_P(
    All, PrefixingTest,
    testing::Values(Prefixing{"DefaultNamespace", response("<cStat>111</cStat>"), "<infCad><IE>1</IE></infCad>"},
                    Prefixing{"PrefixOnTheOwner",
                              "<nfe:retConsCad xmlns:nfe=\"" NFE_NS
                              "\"><nfe:infCons><nfe:cStat>111</nfe:cStat></nfe:infCons>"
                              "</nfe:retConsCad>",
                              "<nfe:infCad><nfe:IE>1</nfe:IE></nfe:infCad>"},
                    Prefixing{"NearestDeclarationOnTheOwner",
                              "<a:retConsCad xmlns:a=\"" NFE_NS "\"><b:infCons xmlns:b=\"" NFE_NS "\"/></a:retConsCad>",
                              "<b:infCad><b:IE>1</b:IE></b:infCad>"},
                    Prefixing{"DefaultRedeclaredOnTheOwner",
                              "<a:retConsCad xmlns:a=\"" NFE_NS "\"><infCons xmlns=\"" NFE_NS "\"/></a:retConsCad>",
                              "<infCad><IE>1</IE></infCad>"},
                    Prefixing{"NamespaceInOtherCase",
                              "<retConsCad xmlns=\"HTTP://WWW.PORTALFISCAL.INF.BR/NFE\"><infCons/></retConsCad>",
                              "<infCad><IE>1</IE></infCad>"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- removing records

const std::string kThree = response(
    "<verAplic>1</verAplic><infCad><xNome>A</xNome></infCad><cStat>112</cStat>"
    "<infCad><xNome>B</xNome></infCad><infCad xmlns=\"urn:outro\"/><infCad><xNome>C</xNome></infCad>"
    "<cUF>35</cUF>");

// Children are verAplic A cStat B foreign C cUF. Clear takes out only the three NFe records and
// keeps four children, the foreign infCad among them. A record taken out keeps working, and a
// second Clear changes nothing.
TEST(InfCadList, ClearRemovesTheRecordsOnly) {
  Ref<IXMLTRetConsCad> root = loadResponse(kThree);
  Ref<IXMLInfCadList> list = root->Get_infCons()->Get_infCad();
  Ref<IXMLInfCad> b = list->Get_Item(1);
  list->Clear();
  EXPECT_EQ(list->Get_Count(), 0);
  EXPECT_EQ(body(root), "<retConsCad xmlns=\"" NFE_NS
                        "\" versao=\"2.00\"><infCons><verAplic>1</verAplic><cStat>112</cStat>"
                        "<infCad xmlns=\"urn:outro\"/><cUF>35</cUF></infCons></retConsCad>");
  EXPECT_EQ(b->Get_xNome(), u"B");  // a node taken out stays usable
  EXPECT_THROW(list->Get_Item(0), EListError);
  list->Clear();
  EXPECT_EQ(root->Get_infCons()->childNodes()->count(), 4);
}

// Remove gives the record's index among the records before its removal, or -1 when the child is no
// record. The names show that cStat and the foreign infCad, which answered -1, were taken out as
// well.
TEST(InfCadList, RemoveGivesTheRecordsPositionOrMinusOne) {
  Ref<IXMLTRetConsCad> root = loadResponse(kThree);
  Ref<IXMLInfCons> infCons = root->Get_infCons();
  Ref<IXMLInfCadList> list = infCons->Get_infCad();
  EXPECT_EQ(list->Remove(list->Get_Item(1)), 1);
  EXPECT_EQ(list->Get_Count(), 2);
  EXPECT_EQ(list->Get_Item(1)->Get_xNome(), u"C");
  EXPECT_EQ(list->Remove(infCons->childNodes()->find(u"cStat")), -1);
  EXPECT_EQ(list->Remove(infCons->childNodes()->at(2)), -1);  // the foreign infCad
  EXPECT_EQ(names(infCons), "verAplic infCad infCad cUF");
  EXPECT_EQ(list->Remove(list->Get_Item(1)), 1);
  EXPECT_EQ(list->Remove(list->Get_Item(0)), 0);
  EXPECT_EQ(names(infCons), "verAplic cUF");
  EXPECT_EQ(infCons->Get_cStat(), u"");  // gone: read anew, created anew
}

// A node that is not a child of infCons is refused with EXMLDocError and the tree is left as is.
// That covers a record's own child, the root, the root's versao attribute and a record already
// removed.
TEST(InfCadList, RemovingANodeThatIsNoChildIsRefused) {
  Ref<IXMLTRetConsCad> root = loadResponse(kThree);
  Ref<IXMLInfCadList> list = root->Get_infCons()->Get_infCad();
  std::string before = body(root);
  Ref<IXMLInfCad> a = list->Get_Item(0);
  EXPECT_THROW(list->Remove(a->childNodes()->at(0)), EXMLDocError);  // the record's xNome
  EXPECT_THROW(list->Remove(root), EXMLDocError);                    // the owner's parent
  EXPECT_THROW(list->Remove(root->attributeNodes()->find(u"versao")), EXMLDocError);
  EXPECT_EQ(body(root), before);
  EXPECT_EQ(list->Remove(a), 0);
  EXPECT_THROW(list->Remove(a), EXMLDocError);  // already out
  EXPECT_EQ(list->Get_Count(), 2);
}

// Deleting index 2 before index 0 keeps the lower index pointing at A. Only B is left, and the
// foreign infCad stays among the children.
TEST(InfCadList, DeleteTakesTheRecordAtThatPosition) {
  Ref<IXMLTRetConsCad> root = loadResponse(kThree);
  Ref<IXMLInfCadList> list = root->Get_infCons()->Get_infCad();
  list->Delete(2);
  list->Delete(0);
  ASSERT_EQ(list->Get_Count(), 1);
  EXPECT_EQ(list->Get_Item(0)->Get_xNome(), u"B");
  EXPECT_EQ(names(root->Get_infCons()), "verAplic cStat infCad infCad cUF");
}

// ---------------------------------------------------------------- lifetime

Ref<IXMLTEndereco> enderOfADroppedResponse() {
  // root goes out of scope on return, so only the returned address holds the response.
  Ref<IXMLTRetConsCad> root = loadResponse(response("<infCad><ender><xMun>NATAL</xMun></ender></infCad>"));
  return root->Get_infCons()->Get_infCad()->Get_Item(0)->Get_ender();
}

// The address alone keeps its document working: the read, the write and the save all succeed, and
// the new CEP is appended after xMun.
TEST(RetConsCadLifetime, AddressKeepsTheResponseAfterEverythingElseIsDropped) {
  Ref<IXMLTEndereco> ender = enderOfADroppedResponse();
  EXPECT_EQ(ender->Get_xMun(), u"NATAL");
  ender->Set_CEP(u"59000000");
  EXPECT_NE(ender->ownerDocument()->saveToBytes().find("<xMun>NATAL</xMun><CEP>59000000</CEP>"), std::string::npos);
}

// The list outlives root's scope and keeps working. Insert(0) goes before the loaded record and
// Add after it, giving A, the loaded record, then B.
TEST(RetConsCadLifetime, ListKeepsTheResponseAndStaysInStep) {
  Ref<IXMLInfCadList> list;
  {
    Ref<IXMLTRetConsCad> root = loadResponse(response("<infCad/>"));
    list = root->Get_infCons()->Get_infCad();
  }
  EXPECT_EQ(list->Get_Count(), 1);
  list->Add()->Set_xNome(u"B");
  list->Insert(0)->Set_xNome(u"A");
  EXPECT_EQ(list->Get_Count(), 3);
  EXPECT_EQ(list->Get_Item(0)->Get_xNome(), u"A");
  EXPECT_EQ(list->Get_Item(2)->Get_xNome(), u"B");
}

// Loading a second response into doc drops the first root, yet the record taken from the first
// response still reads its own value.
TEST(RetConsCadLifetime, ReplacingTheResponseLeavesEarlierRecordsUsable) {
  Ref<IXMLTRetConsCad> doc = loadResponse(response("<infCad><xNome>PRIMEIRA</xNome></infCad>"));
  Ref<IXMLInfCad> record = doc->Get_infCons()->Get_infCad()->Get_Item(0);
  doc = loadResponse(response("<infCad><xNome>SEGUNDA</xNome></infCad>"));  // as "Abrir" replaces RetConsCadDoc
  EXPECT_EQ(record->Get_xNome(), u"PRIMEIRA");
  EXPECT_EQ(doc->Get_infCons()->Get_infCad()->Get_Item(0)->Get_xNome(), u"SEGUNDA");
}

// ---------------------------------------------------------------- realistic files

TEST(RetConsCadFiles, Utf8ResponseReadsFieldByField) {
  // The file's bytes are kept so the end of the test can show that reading, even when it appends
  // missing elements, never writes the file.
  const auto path = testfiles::fixture("retConsCad-SP-uma-ocorrencia.xml");
  const std::string onDisk = readFile(path);
  Ref<IXMLTRetConsCad> root = LoadRetConsCad(u16(path));
  EXPECT_EQ(root->Get_versao(), u"2.00");
  Ref<IXMLInfCons> infCons = root->Get_infCons();
  EXPECT_EQ(infCons->Get_verAplic(), u"SP_NFE_PL_008i2");
  EXPECT_EQ(infCons->Get_cStat(), u"111");
  EXPECT_EQ(infCons->Get_xMotivo(), u"Consulta cadastro com uma ocorrência");
  EXPECT_EQ(infCons->Get_UF(), u"SP");
  EXPECT_EQ(infCons->Get_IE(), u"");
  EXPECT_EQ(infCons->Get_CNPJ(), u"07318462000153");
  EXPECT_EQ(infCons->Get_CPF(), u"");
  EXPECT_EQ(infCons->Get_dhCons(), u"2024-03-05T14:07:31-03:00");
  EXPECT_EQ(infCons->Get_cUF(), u"35");
  ASSERT_EQ(infCons->Get_infCad()->Get_Count(), 1);

  Ref<IXMLInfCad> record = infCons->Get_infCad()->Get_Item(0);
  // One expected value per infCadFields entry, in the table's order; empty strings are fields left
  // empty or absent in the fixture.
  const std::vector<std::u16string> expected = {u"012004739118",
                                                u"07318462000153",
                                                u"",
                                                u"SP",
                                                u"0",
                                                u"1",
                                                u"4",
                                                u"PADARIA E CONFEITARIA SÃO JOÃO DA ACLIMAÇÃO LTDA",
                                                u"Pão & Açúcar da Aclimação",
                                                u"NORMAL - REGIME PERIÓDICO DE APURAÇÃO",
                                                u"1091102",
                                                u"1998-07-01",
                                                u"2015-11-23",
                                                u"2023-06-30",
                                                u"012004739100",
                                                u"012004739118"};
  for (size_t i = 0; i < std::size(infCadFields); ++i)
    EXPECT_EQ(infCadFields[i].readFrom(*record), expected[i]) << toUtf8(infCadFields[i].key);

  Ref<IXMLTEndereco> ender = record->Get_ender();
  // Values in enderFields' order. "TÉRREO <FUNDOS>" comes back with its angle brackets as plain
  // text.
  const std::vector<std::u16string> address = {u"RUA JOSÉ GETÚLIO", u"0042",      u"TÉRREO <FUNDOS>", u"ACLIMAÇÃO",
                                               u"3550308",          u"SÃO PAULO", u"01531000"};
  for (size_t i = 0; i < std::size(enderFields); ++i)
    EXPECT_EQ(enderFields[i].readFrom(*ender), address[i]) << toUtf8(enderFields[i].key);
  EXPECT_EQ(readFile(path), onDisk);
}

// A file declared ISO-8859-1 reads into the same UTF-16 strings as a UTF-8 one. encoding() reports
// the declared name, and each record keeps its own values, empty ones included.
TEST(RetConsCadFiles, Latin1ResponseWithTwoRecords) {
  const auto path = testfiles::fixture("retConsCad-MG-duas-ocorrencias-iso-8859-1.xml");
  Ref<IXMLTRetConsCad> root = LoadRetConsCad(u16(path));
  Ref<IXMLInfCons> infCons = root->Get_infCons();
  EXPECT_EQ(infCons->Get_xMotivo(), u"Consulta cadastro com mais de uma ocorrência");
  EXPECT_EQ(infCons->Get_CPF(), u"01234567890");
  Ref<IXMLInfCadList> list = infCons->Get_infCad();
  ASSERT_EQ(list->Get_Count(), 2);
  EXPECT_EQ(list->Get_Item(0)->Get_IE(), u"0019876540012");
  EXPECT_EQ(list->Get_Item(0)->Get_xNome(), u"JOÃO BATISTA CONCEIÇÃO ARAÚJO");
  EXPECT_EQ(list->Get_Item(0)->Get_CNAE(), u"0151201");
  EXPECT_EQ(list->Get_Item(0)->Get_ender()->Get_xLgr(), u"FAZENDA CÓRREGO DO AÇUDE");
  EXPECT_EQ(list->Get_Item(0)->Get_ender()->Get_xCpl(), u"");
  EXPECT_EQ(list->Get_Item(1)->Get_IE(), u"0019876540195");
  EXPECT_EQ(list->Get_Item(1)->Get_dBaixa(), u"2019-12-31");
  EXPECT_EQ(list->Get_Item(1)->Get_xFant(), u"");
  EXPECT_EQ(list->Get_Item(1)->Get_ender()->Get_xLgr(), u"SÍTIO SÃO JOSÉ");
  EXPECT_EQ(list->Get_Item(1)->Get_ender()->Get_xMun(), u"CONCEIÇÃO DO MATO DENTRO");
  EXPECT_EQ(list->Get_Item(1)->Get_ender()->Get_CEP(), u"");
  EXPECT_EQ(root->ownerDocument()->encoding(), u"ISO-8859-1");
}

}  // namespace
