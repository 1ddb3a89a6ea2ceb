// The request ConsCad: building it, the file it writes, and reopening it.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "documents/consCad_fields.h"
#include "documents/consCad_v200.h"
#include "documents/nfe_namespace.h"
#include "platform/xml/xmldocument.h"
#include "support/documents.h"
#include "support/test_files.h"
#include "support/test_nodes.h"

namespace {

using namespace consCad_v200;
using testfiles::loadRequest;
using testfiles::readFile;
using testfiles::TempDir;
using testfiles::u16;
using testfiles::writeFile;
using testnodes::body;
using testnodes::id;

// The declaration written once setEncoding(u"UTF-8") was called; a fresh document saves the
// shorter form without encoding.
#define DECL "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"

// ---------------------------------------------------------------- building

TEST(NewConsCad, HoldsTheDeclarationAndAnEmptyRootOnly) {
  Ref<IXMLTConsCad> root = NewConsCad();
  // A fresh request saves as the declaration plus a self-closing root in the NFe namespace, with
  // no versao and no infCons.
  EXPECT_EQ(root->ownerDocument()->saveToBytes(), "<?xml version=\"1.0\"?>\n<ConsCad xmlns=\"" NFE_NS "\"/>\n");
  EXPECT_EQ(root->nodeName(), u"ConsCad");
  EXPECT_EQ(root->namespaceURI(), NFeNamespaceURI);
}

TEST(NewConsCad, CanonicalRequestIsWrittenByteForByte) {
  TempDir dir;
  Ref<IXMLTConsCad> root = NewConsCad();
  // With the encoding set it appears in the declaration; the file is one line without indentation,
  // versao after xmlns, children in writing order, ending in a newline.
  root->ownerDocument()->setEncoding(u"UTF-8");
  root->Set_versao(u"2.00");
  root->Get_infCons()->Set_xServ(u"CONS-CAD");
  root->Get_infCons()->Set_UF(u"BA");
  root->Get_infCons()->Set_IE(u"51739264");
  root->ownerDocument()->saveToFile(u16(dir / "20240305T140731-ConsCad.xml"));
  EXPECT_EQ(readFile(dir / "20240305T140731-ConsCad.xml"),
            DECL "<ConsCad xmlns=\"" NFE_NS
                 "\" versao=\"2.00\"><infCons><xServ>CONS-CAD</xServ><UF>BA</UF>"
                 "<IE>51739264</IE></infCons></ConsCad>\n");
}

TEST(NewConsCad, VersaoAloneMakesNoInfCons) {
  Ref<IXMLTConsCad> root = NewConsCad();
  // Only versao is touched, so no infCons element appears.
  root->Set_versao(u"2.00");
  EXPECT_EQ(body(root), "<ConsCad xmlns=\"" NFE_NS "\" versao=\"2.00\"/>");
}

TEST(NewConsCad, ReadingVersaoLeavesItEmpty) {
  Ref<IXMLTConsCad> root = NewConsCad();
  // Reading a missing versao returns empty but adds the attribute with an empty value, so a read
  // changes what is saved.
  EXPECT_EQ(root->Get_versao(), u"");
  EXPECT_EQ(body(root), "<ConsCad xmlns=\"" NFE_NS "\" versao=\"\"/>");
  root->Set_versao(u"2.00");
  EXPECT_EQ(root->Get_versao(), u"2.00");
  EXPECT_EQ(body(root), "<ConsCad xmlns=\"" NFE_NS "\" versao=\"2.00\"/>");
}

TEST(NewConsCad, InfConsIsOneNodeOnOneElement) {
  Ref<IXMLTConsCad> root = NewConsCad();
  Ref<IXMLInfCons> first = root->Get_infCons();
  // Get_infCons hands back the same node each time, so a write through a second reference is seen
  // through the first, and one infCons element exists.
  EXPECT_EQ(id(first), id(root->Get_infCons()));
  root->Get_infCons()->Set_IE(u"1");
  EXPECT_EQ(first->Get_IE(), u"1");
  EXPECT_EQ(body(root), "<ConsCad xmlns=\"" NFE_NS "\"><infCons><IE>1</IE></infCons></ConsCad>");
}

// Field by field: a read (value null) or a write of infCons.
struct Field {
  const char16_t* name;
  // nullptr makes the step a read; any other pointer, an empty text included, a write.
  const char16_t* value;
};
struct Order {
  const char* name;
  std::vector<Field> steps;
  const char* infCons;  // what the request then holds under ConsCad
  friend void PrintTo(const Order& c, std::ostream* os) { *os << c.name; }
};

class InfConsOrderTest : public testing::TestWithParam<Order> {};

TEST_P(InfConsOrderTest, ElementsStandInTheOrderOfFirstAccess) {
  using Get = std::u16string (IXMLInfCons::*)();
  using Set = void (IXMLInfCons::*)(const std::u16string&);
  // Static, built once; at() throws for a name not in the map, so a misspelled step fails the case
  // instead of being skipped.
  static const std::map<std::u16string, std::pair<Get, Set>> fields = {
      {u"xServ", {&IXMLInfCons::Get_xServ, &IXMLInfCons::Set_xServ}},
      {u"UF", {&IXMLInfCons::Get_UF, &IXMLInfCons::Set_UF}},
      {u"IE", {&IXMLInfCons::Get_IE, &IXMLInfCons::Set_IE}},
      {u"CNPJ", {&IXMLInfCons::Get_CNPJ, &IXMLInfCons::Set_CNPJ}},
      {u"CPF", {&IXMLInfCons::Get_CPF, &IXMLInfCons::Set_CPF}}};
  Ref<IXMLTConsCad> root = NewConsCad();
  root->ownerDocument()->setEncoding(u"UTF-8");
  for (const Field& f : GetParam().steps) {
    auto [get, set] = fields.at(f.name);
    // Fetched anew at each step, so the order holds even when callers keep no node.
    Ref<IXMLInfCons> infCons = root->Get_infCons();
    // A write must read back its own text at once; a read of a field never written must give empty
    // text.
    if (f.value) {
      (infCons.get()->*set)(f.value);
      EXPECT_EQ((infCons.get()->*get)(), f.value);
    } else {
      EXPECT_EQ((infCons.get()->*get)(), u"");
    }
  }
  EXPECT_EQ(body(root),
            std::string("<ConsCad xmlns=\"" NFE_NS "\"><infCons>") + GetParam().infCons + "</infCons></ConsCad>");
}

// Each element takes its place at its first read or write, and later writes keep it there. In
// ReadTakesThePlace the read of CPF creates an empty CPF first, so CPF stands before CNPJ though
// written last. An empty text leaves an empty element, no value is checked for form or length, <
// and & are escaped while quotes stay, and non-ASCII text is saved as UTF-8 bytes.
INSTANTIATE_TEST_SUITE_P(
    All, InfConsOrderTest,
    testing::Values(
        Order{"UFThenXServ", {{u"UF", u"BA"}, {u"xServ", u"CONS-CAD"}}, "<UF>BA</UF><xServ>CONS-CAD</xServ>"},
        Order{"IEThenUF", {{u"IE", u"51739264"}, {u"UF", u"BA"}}, "<IE>51739264</IE><UF>BA</UF>"},
        Order{"RewriteKeepsThePlace",
              {{u"xServ", u"X"}, {u"UF", u"BA"}, {u"xServ", u"CONS-CAD"}},
              "<xServ>CONS-CAD</xServ><UF>BA</UF>"},
        Order{"ReadTakesThePlace",
              {{u"CPF", nullptr}, {u"CNPJ", u"04718305000166"}, {u"CPF", u"01234567890"}},
              "<CPF>01234567890</CPF><CNPJ>04718305000166</CNPJ>"},
        Order{"EmptyTextLeavesAnEmptyElement", {{u"CNPJ", u""}, {u"IE", u"1"}, {u"IE", u""}}, "<CNPJ></CNPJ><IE></IE>"},
        Order{"NothingIsValidated",
              {{u"UF", u"XX"}, {u"IE", u"  12-ab  "}, {u"CNPJ", u"123456789012345678901234567890"}},
              "<UF>XX</UF><IE>  12-ab  </IE><CNPJ>123456789012345678901234567890</CNPJ>"},
        Order{"AllFive",
              {{u"CPF", u"1"}, {u"CNPJ", u"2"}, {u"IE", u"3"}, {u"UF", u"4"}, {u"xServ", u"5"}},
              "<CPF>1</CPF><CNPJ>2</CNPJ><IE>3</IE><UF>4</UF><xServ>5</xServ>"},
        Order{"MarkupCharactersEscaped", {{u"xServ", u"CONS<CAD & \"X\""}}, "<xServ>CONS&lt;CAD &amp; \"X\"</xServ>"},
        Order{"AccentsInUtf8",
              {{u"xServ", u"CONSULTA – São João"}},
              "<xServ>CONSULTA \xE2\x80\x93 S\xC3\xA3o Jo\xC3\xA3o</xServ>"}),
    [](const auto& info) { return std::string(info.param.name); });

// Fault: built with clang, Set_CPF of a text holding U+0000 first added an
// empty CPF element and then refused the text. A refused write must leave
// the request as it was, whatever order the compiler picks.
struct RefusedWrite {
  const char* name;
  void (IXMLInfCons::*set)(const std::u16string&);
  // A std::u16string, so a value may hold an embedded NUL.
  std::u16string value;
  friend void PrintTo(const RefusedWrite& c, std::ostream* os) { *os << c.name; }
};
class RefusedWriteTest : public testing::TestWithParam<RefusedWrite> {};

TEST_P(RefusedWriteTest, RefusedWriteChangesNothing) {
  Ref<IXMLTConsCad> root = NewConsCad();
  Ref<IXMLInfCons> infCons = root->Get_infCons();
  // UF is written first, so the request already has content and ExistingUFWithNul replaces an
  // element that exists.
  infCons->Set_UF(u"BA");
  // The saved bytes before the refused write, compared byte for byte after it.
  const std::string before = root->ownerDocument()->saveToBytes();
  EXPECT_THROW((infCons.get()->*GetParam().set)(GetParam().value), EXMLDocError);
  EXPECT_EQ(root->ownerDocument()->saveToBytes(), before);
}

// The length 7 keeps the embedded NUL, which would otherwise end the literal; splitting "\0" from
// "456" stops the digits joining an octal escape. \xDC00 alone is a lone low surrogate, \xD800 at
// the end a high surrogate with nothing after it.
INSTANTIATE_TEST_SUITE_P(
    All, RefusedWriteTest,
    testing::Values(RefusedWrite{"CPFWithNul", &IXMLInfCons::Set_CPF, std::u16string(u"123\0" "456", 7)},
                    RefusedWrite{"CNPJWithLoneSurrogate", &IXMLInfCons::Set_CNPJ, u"1\xDC00"},
                    RefusedWrite{"ExistingUFWithNul", &IXMLInfCons::Set_UF, std::u16string(u"\0", 1)},
                    RefusedWrite{"XServWithLoneHighSurrogate", &IXMLInfCons::Set_xServ, u"CONS\xD800"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- reopening

TEST(LoadConsCad, ReadsBackWhatWasWritten) {
  TempDir dir;
  Ref<IXMLTConsCad> made = NewConsCad();
  made->ownerDocument()->setEncoding(u"UTF-8");
  made->Set_versao(u"2.00");
  made->Get_infCons()->Set_xServ(u"CONS-CAD");
  made->Get_infCons()->Set_UF(u"BA");
  // CNPJ holds markup characters and non-ASCII letters, so the round trip covers escaping and
  // UTF-8 decoding.
  made->Get_infCons()->Set_CNPJ(u"<&> Conceição");
  made->ownerDocument()->saveToFile(u16(dir / "r.xml"));

  Ref<IXMLTConsCad> root = LoadConsCad(u16(dir / "r.xml"));
  EXPECT_EQ(root->Get_versao(), u"2.00");
  EXPECT_EQ(root->Get_infCons()->Get_xServ(), u"CONS-CAD");
  EXPECT_EQ(root->Get_infCons()->Get_UF(), u"BA");
  EXPECT_EQ(root->Get_infCons()->Get_CNPJ(), u"<&> Conceição");
  // The encoding named in the file's declaration is kept on the loaded document.
  EXPECT_EQ(root->ownerDocument()->encoding(), u"UTF-8");
}

// The reads of "Abrir": the root's attribute list and infCons' child list,
// looked up by name.
TEST(LoadConsCad, GenericListsFindWithoutCreatingAndFindOrCreateCreates) {
  Ref<IXMLTConsCad> root =
      loadRequest(DECL "<ConsCad xmlns=\"" NFE_NS "\" versao=\"2.00\"><infCons><IE>051739264</IE></infCons></ConsCad>");
  // find returns null for an absent name and adds nothing; findOrCreate returns the existing node;
  // the xmlns declaration is not found as an attribute.
  Ref<IXMLNode> versao = root->attributeNodes()->find(u"versao");
  ASSERT_NE(versao, nullptr);
  EXPECT_EQ(versao->text(), u"2.00");
  EXPECT_EQ(root->attributeNodes()->findOrCreate(u"versao")->text(), u"2.00");
  EXPECT_EQ(root->attributeNodes()->find(u"xmlns"), nullptr);

  Ref<IXMLNodeList> children = root->Get_infCons()->childNodes();
  EXPECT_EQ(children->find(u"IE")->text(), u"051739264");
  EXPECT_EQ(children->find(u"CNPJ"), nullptr);
  // One child and an unchanged body show the finds added nothing.
  EXPECT_EQ(children->count(), 1);
  EXPECT_EQ(body(root),
            "<ConsCad xmlns=\"" NFE_NS "\" versao=\"2.00\"><infCons><IE>051739264</IE></infCons></ConsCad>");

  // findOrCreate appends the missing element, empty, after the existing children.
  Ref<IXMLNode> cnpj = children->findOrCreate(u"CNPJ");
  EXPECT_EQ(cnpj->text(), u"");
  EXPECT_EQ(children->count(), 2);
  EXPECT_EQ(body(root), "<ConsCad xmlns=\"" NFE_NS
                        "\" versao=\"2.00\"><infCons><IE>051739264</IE><CNPJ></CNPJ></infCons></ConsCad>");
}

TEST(LoadConsCad, VersaoInAnotherNamespaceIsTheOneReadAndWritten) {
  // versao exists only as q:versao in urn:q; Get_versao and Set_versao use that attribute, and no
  // unprefixed versao is added.
  Ref<IXMLTConsCad> root = loadRequest("<ConsCad xmlns=\"" NFE_NS "\" xmlns:q=\"urn:q\" q:versao=\"1.00\"/>");
  EXPECT_EQ(root->Get_versao(), u"1.00");
  root->Set_versao(u"2.00");
  EXPECT_EQ(root->Get_versao(), u"2.00");
  EXPECT_EQ(body(root), "<ConsCad xmlns=\"" NFE_NS "\" xmlns:q=\"urn:q\" q:versao=\"2.00\"/>");
}

TEST(LoadConsCad, MissingVersaoIsNotFoundButCreatedByFindOrCreate) {
  Ref<IXMLTConsCad> root = loadRequest("<ConsCad xmlns=\"" NFE_NS "\"/>");
  EXPECT_EQ(root->attributeNodes()->find(u"versao"), nullptr);
  // Zero: the default namespace declaration is not counted as an attribute.
  EXPECT_EQ(root->attributeNodes()->count(), 0);
  EXPECT_EQ(root->attributeNodes()->findOrCreate(u"versao")->text(), u"");
  EXPECT_EQ(body(root), "<ConsCad xmlns=\"" NFE_NS "\" versao=\"\"/>");
}

struct Reopen {
  const char* name;
  const char* file;
  const char* saved;
  friend void PrintTo(const Reopen& c, std::ostream* os) { *os << c.name; }
};

class ReopenTest : public testing::TestWithParam<Reopen> {};

// "Abrir" reads versao and then the five rows through the generic lists;
// "2.Salvar" writes the request as those reads left it.
TEST_P(ReopenTest, SavedAgainHoldsWhatTheReadsAdded) {
  TempDir dir;
  writeFile(dir / "in.xml", GetParam().file);
  Ref<IXMLTConsCad> root = LoadConsCad(u16(dir / "in.xml"));
  // Reads versao as the open step does, creating it empty when missing.
  root->attributeNodes()->findOrCreate(u"versao")->text();
  // Rows are read in this order; a missing one is appended empty after what infCons holds, and a
  // missing infCons is created first.
  for (const char16_t* row : {u"xServ", u"UF", u"IE", u"CNPJ", u"CPF"})
    root->Get_infCons()->childNodes()->findOrCreate(row)->text();
  // Saved to a second file; the check on in.xml shows neither load nor save wrote to the input.
  root->ownerDocument()->saveToFile(u16(dir / "out.xml"));
  EXPECT_EQ(readFile(dir / "out.xml"), GetParam().saved);
  EXPECT_EQ(readFile(dir / "in.xml"), GetParam().file);
}

// In OnlyIE, IE stays first, the other four follow in read order, and the input's indentation is
// gone. Other elements, comments and unknown attributes are kept; the read <UF/> comes back as
// <UF></UF> while the untouched <extra/> keeps its short form. A declaration without encoding
// stays so. An infCons in another namespace is passed over and a new one appended; in a prefixed
// request new elements take the nfe prefix.
INSTANTIATE_TEST_SUITE_P(
    All, ReopenTest,
    testing::Values(
        Reopen{"OnlyIE",
               DECL "<ConsCad xmlns=\"" NFE_NS "\" versao=\"2.00\">\n  <infCons>\n    <IE>51739264</IE>\n  </infCons>\n"
                    "</ConsCad>\n",
               DECL "<ConsCad xmlns=\"" NFE_NS "\" versao=\"2.00\"><infCons><IE>51739264</IE><xServ></xServ><UF></UF>"
                    "<CNPJ></CNPJ><CPF></CPF></infCons></ConsCad>\n"},
        Reopen{"NoVersaoNoInfCons", DECL "<ConsCad xmlns=\"" NFE_NS "\"/>\n",
               DECL "<ConsCad xmlns=\"" NFE_NS "\" versao=\"\"><infCons><xServ></xServ><UF></UF><IE></IE><CNPJ></CNPJ>"
                    "<CPF></CPF></infCons></ConsCad>\n"},
        Reopen{"EmptyElementsAndOthersKept",
               DECL "<ConsCad xmlns=\"" NFE_NS "\" id=\"x\" versao=\"2.00\"><!-- nota --><infCons><UF/><xObs>a</xObs>"
                    "<xServ>CONS-CAD</xServ></infCons><extra/></ConsCad>\n",
               DECL "<ConsCad xmlns=\"" NFE_NS
                    "\" id=\"x\" versao=\"2.00\"><!-- nota --><infCons><UF></UF><xObs>a</xObs>"
                    "<xServ>CONS-CAD</xServ><IE></IE><CNPJ></CNPJ><CPF></CPF></infCons><extra/></ConsCad>\n"},
        Reopen{"DeclarationWithoutEncodingStays",
               "<?xml version=\"1.0\"?>\n<ConsCad xmlns=\"" NFE_NS "\" versao=\"2.00\"/>",
               "<?xml version=\"1.0\"?>\n<ConsCad xmlns=\"" NFE_NS
               "\" versao=\"2.00\"><infCons><xServ></xServ><UF></UF>"
               "<IE></IE><CNPJ></CNPJ><CPF></CPF></infCons></ConsCad>\n"},
        Reopen{"InfConsOfAnotherNamespaceIsPassedOver",
               DECL "<ConsCad xmlns=\"" NFE_NS "\" versao=\"2.00\"><infCons xmlns=\"urn:outro\"><IE>1</IE></infCons>"
                    "</ConsCad>",
               DECL "<ConsCad xmlns=\"" NFE_NS "\" versao=\"2.00\"><infCons xmlns=\"urn:outro\"><IE>1</IE></infCons>"
                    "<infCons><xServ></xServ><UF></UF><IE></IE><CNPJ></CNPJ><CPF></CPF></infCons></ConsCad>\n"},
        Reopen{"PrefixedRequest",
               DECL "<nfe:ConsCad xmlns:nfe=\"" NFE_NS
                    "\" versao=\"2.00\"><nfe:infCons><nfe:IE>1</nfe:IE></nfe:infCons>"
                    "</nfe:ConsCad>",
               DECL "<nfe:ConsCad xmlns:nfe=\"" NFE_NS "\" versao=\"2.00\"><nfe:infCons><nfe:IE>1</nfe:IE>"
                    "<nfe:xServ></nfe:xServ><nfe:UF></nfe:UF><nfe:CNPJ></nfe:CNPJ><nfe:CPF></nfe:CPF></nfe:infCons>"
                    "</nfe:ConsCad>\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct Root {
  const char* name;
  const char* xml;
  // true: the load must give a root whose versao reads 2.00; false: it must throw EIntfCastError.
  bool binds;
  friend void PrintTo(const Root& c, std::ostream* os) { *os << c.name; }
};

class RequestRootTest : public testing::TestWithParam<Root> {};

TEST_P(RequestRootTest, OnlyConsCadInTheStandardsNamespaceLoads) {
  const Root& c = GetParam();
  // The namespace matches in any letter case, but the root's name must match exactly; a response
  // root or a request wrapped in another root is refused.
  if (c.binds) {
    Ref<IXMLTConsCad> root = loadRequest(c.xml);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Get_versao(), u"2.00");
    return;
  }
  try {
    loadRequest(c.xml);
    // FAIL() returns from the test, so a load that succeeds is reported once.
    FAIL() << "loaded";
  } catch (const EIntfCastError& e) {
    EXPECT_STREQ(e.what(), "Interface not supported");
  }
}

INSTANTIATE_TEST_SUITE_P(
    All, RequestRootTest,
    testing::Values(
        Root{"Standard", "<ConsCad xmlns=\"" NFE_NS "\" versao=\"2.00\"/>", true},
        Root{"NamespaceInOtherCase", "<ConsCad xmlns=\"HTTP://WWW.PortalFiscal.INF.BR/NFe\" versao=\"2.00\"/>", true},
        Root{"Prefixed", "<nfe:ConsCad xmlns:nfe=\"" NFE_NS "\" versao=\"2.00\"/>", true},
        Root{"NoNamespace", "<ConsCad versao=\"2.00\"/>", false},
        Root{"OtherNamespace", "<ConsCad xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"2.00\"/>", false},
        Root{"LowerCaseName", "<consCad xmlns=\"" NFE_NS "\" versao=\"2.00\"/>", false},
        Root{"Response", "<retConsCad xmlns=\"" NFE_NS "\" versao=\"2.00\"><infCons/></retConsCad>", false},
        Root{"Wrapped", "<nfeDadosMsg xmlns=\"" NFE_NS "\"><ConsCad versao=\"2.00\"/></nfeDadosMsg>", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LoadConsCad, UnreadableFilesFailWithTheParseError) {
  TempDir dir;
  // A missing file and a truncated one both surface as EDOMParseError.
  EXPECT_THROW(LoadConsCad(u16(dir / "ausente.xml")), EDOMParseError);
  writeFile(dir / "cortado.xml", DECL "<ConsCad xmlns=\"" NFE_NS "\" versao=\"2.00\"><infCons><IE>5173");
  EXPECT_THROW(LoadConsCad(u16(dir / "cortado.xml")), EDOMParseError);
}

// ---------------------------------------------------------------- failures of the accessors

struct Markup {
  const char* name;
  std::u16string (IXMLInfCons::*get)();
  void (IXMLInfCons::*set)(const std::u16string&);
  friend void PrintTo(const Markup& c, std::ostream* os) { *os << c.name; }
};

class InfConsMarkupTest : public testing::TestWithParam<Markup> {};

TEST_P(InfConsMarkupTest, ElementHoldingMarkupFailsOnReadAndOnWrite) {
  const Markup& c = GetParam();
  // Each of the five elements holds more than one text node: a child element, text split by an
  // element, a comment before text, a nested element of the same name, and CDATA followed by text.
  Ref<IXMLTConsCad> root = loadRequest("<ConsCad xmlns=\"" NFE_NS
                                       "\"><infCons><xServ><x/></xServ><UF>B<b/>A</UF><IE><!--?-->1</IE>"
                                       "<CNPJ><CNPJ>1</CNPJ></CNPJ><CPF><![CDATA[1]]>2</CPF></infCons></ConsCad>");
  Ref<IXMLInfCons> infCons = root->Get_infCons();
  std::string before = body(root);
  try {
    (infCons.get()->*c.get)();
    // ADD_FAILURE, not FAIL, so the write is still tried when the read wrongly succeeds.
    ADD_FAILURE() << "read";
  } catch (const EXMLDocError& e) {
    EXPECT_STREQ(e.what(), "Element does not contain a single text node");
  }
  try {
    (infCons.get()->*c.set)(u"x");
    ADD_FAILURE() << "written";
  } catch (const EXMLDocError& e) {
    EXPECT_STREQ(e.what(), "Element does not contain a single text node");
  }
  // Neither refused call may change the document.
  EXPECT_EQ(body(root), before);
}

INSTANTIATE_TEST_SUITE_P(All, InfConsMarkupTest,
                         testing::Values(Markup{"xServ", &IXMLInfCons::Get_xServ, &IXMLInfCons::Set_xServ},
                                         Markup{"UF", &IXMLInfCons::Get_UF, &IXMLInfCons::Set_UF},
                                         Markup{"IE", &IXMLInfCons::Get_IE, &IXMLInfCons::Set_IE},
                                         Markup{"CNPJ", &IXMLInfCons::Get_CNPJ, &IXMLInfCons::Set_CNPJ},
                                         Markup{"CPF", &IXMLInfCons::Get_CPF, &IXMLInfCons::Set_CPF}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ConsCad, FirstOfTwoElementsIsReadAndWritten) {
  Ref<IXMLTConsCad> root =
      loadRequest("<ConsCad xmlns=\"" NFE_NS "\"><infCons><UF>BA</UF><UF>SP</UF></infCons><infCons/></ConsCad>");
  // With two UF elements and two infCons, only the first of each is read and written; the second
  // UF and the empty second infCons stay as they were.
  EXPECT_EQ(root->Get_infCons()->Get_UF(), u"BA");
  root->Get_infCons()->Set_UF(u"MG");
  EXPECT_EQ(body(root), "<ConsCad xmlns=\"" NFE_NS "\"><infCons><UF>MG</UF><UF>SP</UF></infCons><infCons/></ConsCad>");
}

// ---------------------------------------------------------------- lifetime

Ref<IXMLInfCons> infConsOfADroppedRequest() {
  // root goes out of scope on return, leaving infCons the only reference the caller gets.
  Ref<IXMLTConsCad> root = NewConsCad();
  root->Set_versao(u"2.00");
  return root->Get_infCons();
}

TEST(ConsCad, InfConsKeepsTheRequestAfterTheRootIsDropped) {
  Ref<IXMLInfCons> infCons = infConsOfADroppedRequest();
  // The node still works and its document still holds versao, so holding infCons alone keeps the
  // whole request alive.
  infCons->Set_IE(u"51739264");
  EXPECT_EQ(infCons->Get_IE(), u"51739264");
  EXPECT_NE(infCons->ownerDocument()->saveToBytes().find("versao=\"2.00\"><infCons><IE>51739264</IE>"),
            std::string::npos);
}

TEST(ConsCad, ReplacingTheRequestLeavesEarlierNodesUsable) {
  Ref<IXMLTConsCad> doc = NewConsCad();
  Ref<IXMLInfCons> infCons = doc->Get_infCons();
  infCons->Set_UF(u"BA");
  doc = NewConsCad();  // as "1.Novo" replaces ConsCadDoc
  // The earlier node still reads its value after doc was given a new request, and the new request
  // starts empty.
  EXPECT_EQ(infCons->Get_UF(), u"BA");
  EXPECT_EQ(body(doc), "<ConsCad xmlns=\"" NFE_NS "\"/>");
}

// ---------------------------------------------------------------- the table of fields

// Every setter of the table writes the attribute or element its key names:
// each element appended in the table's order, holding "1" and its key.
TEST(RequestFields, EachWriteReachesTheNodeOfItsKey) {
  Ref<IXMLTConsCad> root = NewConsCad();
  // Every root field is written with "1" followed by its key, so versao must hold "1versao".
  for (const auto& field : rootFields) field.writeTo(*root, u"1" + std::u16string(field.key));
  EXPECT_EQ(root->attribute(u"versao"), u"1versao");

  Ref<IXMLInfCons> infCons = root->Get_infCons();
  // On a fresh infCons every element is new, so the children appear in the table's order, one per
  // entry.
  for (const auto& field : infConsFields) field.writeTo(*infCons, u"1" + std::u16string(field.key));
  Ref<IXMLNodeList> children = infCons->childNodes();
  ASSERT_EQ(children->count(), static_cast<int32_t>(std::size(infConsFields)));
  for (int32_t i = 0; i < children->count(); ++i) {
    EXPECT_EQ(children->at(i)->nodeName(), infConsFields[i].key);
    EXPECT_EQ(children->at(i)->text(), u"1" + std::u16string(infConsFields[i].key));
  }
}

// Every getter of the table reads the node its key names, wherever it
// stands, and the table holds the request tab's rows in their order.
TEST(RequestFields, EachReadFindsTheNodeOfItsKeyInTheTabsOrder) {
  // Single-quoted attributes, and infCons children in reverse of the table's order.
  Ref<IXMLTConsCad> root = loadRequest("<ConsCad xmlns='" NFE_NS "' versao='2.00'><infCons><CPF>0CPF</CPF>"
                                       "<CNPJ>0CNPJ</CNPJ><IE>0IE</IE><UF>0UF</UF><xServ>0xServ</xServ>"
                                       "</infCons></ConsCad>");
  std::vector<std::u16string> keys;
  for (const auto& field : rootFields) {
    // Every root field reads 2.00; the expected keys below show the root table holds versao alone.
    EXPECT_EQ(field.readFrom(*root), u"2.00");
    keys.push_back(field.key);
  }
  Ref<IXMLInfCons> infCons = root->Get_infCons();
  for (const auto& field : infConsFields) {
    EXPECT_EQ(field.readFrom(*infCons), u"0" + std::u16string(field.key));
    keys.push_back(field.key);
  }
  EXPECT_EQ(infCons->childNodes()->count(), 5) << "nothing was missing, so nothing was added";
  // The tables' keys, root first, must match the request tab's rows in order.
  EXPECT_EQ(keys, (std::vector<std::u16string>{u"versao", u"xServ", u"UF", u"IE", u"CNPJ", u"CPF"}));
}

}  // namespace
