// Nodes: look-up and creation by name, namespaces and prefixes, root binding
// and registered classes, text content, escaping, identity and lifetime.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/xml/xmldocument.h"
#include "support/test_nodes.h"

namespace {

using testnodes::body;
using testnodes::id;
using testnodes::inR;
using testnodes::IOtherNode;
using testnodes::ITestNode;
using testnodes::TOtherNode;
using testnodes::TTestNode;


using testnodes::load;


// ---------------------------------------------------------------- look-up and creation order

enum class Op { Read, Write, ReadAttr, WriteAttr };
// One operation in a LookUp case. op chooses the call on the root and name is the element or
// attribute. value is written for Write and WriteAttr, and compared with the result for Read and
// ReadAttr.
struct Step {
  Op op;
  const char16_t* name;
  const char16_t* value;  // for a read: the text it must return
};
// A case loads xml and runs steps in order on its root; after is the whole body the document must
// hold at the end. The name field becomes the test name through PrintTo and the name generator.
struct LookUp {
  const char* name;
  std::string xml;
  std::vector<Step> steps;
  std::string after;
  friend void PrintTo(const LookUp& c, std::ostream* os) { *os << c.name; }
};

class LookUpTest : public testing::TestWithParam<LookUp> {};

// The steps share one root, so a read that creates a missing element decides where a later write
// of that name lands. SCOPED_TRACE adds the step index to every failure.
TEST_P(LookUpTest, ReadsWritesAndLeavesTheTree) {
  const LookUp& c = GetParam();
  Ref<ITestNode> root = load(c.xml);
  for (size_t i = 0; i < c.steps.size(); ++i) {
    const Step& s = c.steps[i];
    SCOPED_TRACE("step " + std::to_string(i));
    switch (s.op) {
      case Op::Read:
        EXPECT_EQ(root->read(s.name), s.value);
        break;
      case Op::Write:
        root->write(s.name, s.value);
        break;
      case Op::ReadAttr:
        EXPECT_EQ(root->readAttr(s.name), s.value);
        break;
      case Op::WriteAttr:
        root->writeAttr(s.name, s.value);
        break;
    }
  }
  // Comparing the whole body checks the values, the order of children and attributes, and any
  // empty elements that reads added.
  EXPECT_EQ(body(root->ownerDocument()), c.after);
}

// A read of a missing child appends it empty, once, and a later write fills it in place. In
// ReadFixesThePlace, reading IE appends <IE></IE>, UF goes behind it, and writing IE 1 fills the
// first, giving <IE>1</IE><UF>BA</UF>. The local name must match in exact case (ie misses IE). The
// namespace is matched ignoring case, so URN:A matches and urn:other does not. A child created
// under p:r takes the prefix p, and unprefixed a under p:r is in no namespace, so reading a
// appends p:a.
INSTANTIATE_TEST_SUITE_P(
    Elements, LookUpTest,
    testing::Values(LookUp{"MissingIsAppendedEmptyOnce",
                           inR("<a>1</a>"),
                           {{Op::Read, u"b", u""}, {Op::Read, u"b", u""}, {Op::Read, u"a", u"1"}},
                           inR("<a>1</a><b></b>")},
                    LookUp{"OrderOfFirstWrite",
                           "<r xmlns=\"urn:a\"/>",
                           {{Op::Write, u"UF", u"BA"}, {Op::Write, u"xServ", u"CONS-CAD"}, {Op::Write, u"xServ", u"X"}},
                           inR("<UF>BA</UF><xServ>X</xServ>")},
                    LookUp{"ReadFixesThePlace",
                           "<r xmlns=\"urn:a\"/>",
                           {{Op::Read, u"IE", u""}, {Op::Write, u"UF", u"BA"}, {Op::Write, u"IE", u"1"}},
                           inR("<IE>1</IE><UF>BA</UF>")},
                    LookUp{"FirstOfTwoOfOneName",
                           inR("<a>1</a><a>2</a>"),
                           {{Op::Read, u"a", u"1"}, {Op::Write, u"a", u"3"}},
                           inR("<a>3</a><a>2</a>")},
                    LookUp{"WhereverItStands",
                           inR("<z>0</z><y>9</y><a>1</a>"),
                           {{Op::Read, u"a", u"1"}, {Op::Read, u"y", u"9"}},
                           inR("<z>0</z><y>9</y><a>1</a>")},
                    LookUp{"ForeignNamespaceIsPassedOver",
                           inR("<a xmlns=\"urn:other\">1</a>"),
                           {{Op::Read, u"a", u""}, {Op::Write, u"a", u"2"}},
                           inR("<a xmlns=\"urn:other\">1</a><a>2</a>")},
                    LookUp{"NamespaceInOtherCaseIsFound",
                           inR("<a xmlns=\"URN:A\">1</a>"),
                           {{Op::Read, u"a", u"1"}},
                           inR("<a xmlns=\"URN:A\">1</a>")},
                    LookUp{"NameCaseMatters",
                           inR("<IE>1</IE>"),
                           {{Op::Read, u"ie", u""}, {Op::Read, u"Ie", u""}},
                           inR("<IE>1</IE><ie></ie><Ie></Ie>")},
                    LookUp{"PrefixedChildFoundByLocalName",
                           "<r xmlns=\"urn:a\" xmlns:p=\"urn:a\"><p:a>1</p:a></r>",
                           {{Op::Read, u"a", u"1"}, {Op::Read, u"p:a", u"1"}},
                           "<r xmlns=\"urn:a\" xmlns:p=\"urn:a\"><p:a>1</p:a></r>"},
                    LookUp{"CreatedUnderPrefixedParentTakesItsPrefix",
                           "<p:r xmlns:p=\"urn:a\"><p:a>1</p:a></p:r>",
                           {{Op::Read, u"b", u""}, {Op::Write, u"c", u"3"}, {Op::Read, u"p:a", u"1"}},
                           "<p:r xmlns:p=\"urn:a\"><p:a>1</p:a><p:b></p:b><p:c>3</p:c></p:r>"},
                    LookUp{"UnprefixedChildrenOfPrefixedRootAreInNoNamespace",
                           "<p:r xmlns:p=\"urn:a\"><a>1</a></p:r>",
                           {{Op::Read, u"a", u""}},
                           "<p:r xmlns:p=\"urn:a\"><a>1</a><p:a></p:a></p:r>"},
                    LookUp{"EmptyElementGetsAnEmptyText",
                           inR("<a/><b></b>"),
                           {{Op::Read, u"a", u""}, {Op::Read, u"b", u""}},
                           inR("<a></a><b></b>")},
                    LookUp{"EmptyWriteKeepsTheElement",
                           inR("<a>1</a>"),
                           {{Op::Write, u"a", u""}, {Op::Read, u"a", u""}},
                           inR("<a></a>")},
                    LookUp{"TextKeepsItsBlanksAndAccents",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + inR("<a>  São João \t</a>"),
                           {{Op::Read, u"a", u"  São João \t"}, {Op::Write, u"b", u" Açaí "}},
                           inR("<a>  S\xC3\xA3o Jo\xC3\xA3o \t</a><b> A\xC3\xA7"
                             "a\xC3\xAD </b>")}),
    [](const auto& info) { return std::string(info.param.name); });

// Reading a missing attribute adds it empty at the end. Attribute look-up ignores the namespace,
// so versao finds q:versao, and a write reaches the first attribute of that local name in document
// order. In WriteReachesTheFirstOfTwo, q:versao becomes 2 and versao keeps 8. Names are
// case-sensitive, and an attribute and a child element of one name are kept apart.
INSTANTIATE_TEST_SUITE_P(Attributes, LookUpTest,
                         testing::Values(LookUp{"MissingIsAddedEmptyOnce",
                                                "<r xmlns=\"urn:a\" b=\"1\"/>",
                                                {{Op::ReadAttr, u"versao", u""}, {Op::ReadAttr, u"versao", u""}},
                                                "<r xmlns=\"urn:a\" b=\"1\" versao=\"\"/>"},
                                         LookUp{"WriteKeepsThePlaceOrAppends",
                                                "<r xmlns=\"urn:a\" versao=\"1\" b=\"2\"/>",
                                                {{Op::WriteAttr, u"versao", u"2.00"},
                                                 {Op::WriteAttr, u"c", u"3"},
                                                 {Op::ReadAttr, u"versao", u"2.00"}},
                                                "<r xmlns=\"urn:a\" versao=\"2.00\" b=\"2\" c=\"3\"/>"},
                                         LookUp{"EmptyWriteKeepsTheAttribute",
                                                "<r xmlns=\"urn:a\" versao=\"1\"/>",
                                                {{Op::WriteAttr, u"versao", u""}, {Op::ReadAttr, u"versao", u""}},
                                                "<r xmlns=\"urn:a\" versao=\"\"/>"},
                                         LookUp{"FoundInAnyNamespace",
                                                "<r xmlns=\"urn:a\" xmlns:q=\"urn:q\" q:versao=\"9\"/>",
                                                {{Op::ReadAttr, u"versao", u"9"}, {Op::ReadAttr, u"q:versao", u"9"}},
                                                "<r xmlns=\"urn:a\" xmlns:q=\"urn:q\" q:versao=\"9\"/>"},
                                         LookUp{"WriteReachesWhatTheReadFinds",
                                                "<r xmlns=\"urn:a\" xmlns:q=\"urn:q\" q:versao=\"9\"/>",
                                                {{Op::ReadAttr, u"versao", u"9"},
                                                 {Op::WriteAttr, u"versao", u"2.00"},
                                                 {Op::ReadAttr, u"versao", u"2.00"},
                                                 {Op::ReadAttr, u"q:versao", u"2.00"}},
                                                "<r xmlns=\"urn:a\" xmlns:q=\"urn:q\" q:versao=\"2.00\"/>"},
                                         LookUp{"WriteReachesTheFirstOfTwo",
                                                "<r xmlns=\"urn:a\" xmlns:q=\"urn:q\" q:versao=\"9\" versao=\"8\"/>",
                                                {{Op::WriteAttr, u"versao", u"2"}, {Op::ReadAttr, u"versao", u"2"}},
                                                "<r xmlns=\"urn:a\" xmlns:q=\"urn:q\" q:versao=\"2\" versao=\"8\"/>"},
                                         LookUp{"NameCaseMatters",
                                                "<r xmlns=\"urn:a\" versao=\"1\"/>",
                                                {{Op::ReadAttr, u"Versao", u""}},
                                                "<r xmlns=\"urn:a\" versao=\"1\" Versao=\"\"/>"},
                                         LookUp{"ElementsAndAttributesApart",
                                                inR("<versao>x</versao>"),
                                                {{Op::ReadAttr, u"versao", u""}, {Op::Read, u"versao", u"x"}},
                                                "<r xmlns=\"urn:a\" versao=\"\"><versao>x</versao></r>"}),
                         [](const auto& info) { return std::string(info.param.name); });

// attribute returns nullopt for a missing name and adds nothing, so the count stays 1. Passing
// nullopt to setAttribute removes b, leaving only the namespace declaration in the body.
TEST(Attributes, GenericReadGivesNullForMissingAndCreatesNothing) {
  Ref<ITestNode> root = load("<r xmlns=\"urn:a\" b=\"1\"/>");
  EXPECT_EQ(root->attribute(u"versao"), std::nullopt);
  EXPECT_EQ(root->attribute(u"b"), u"1");
  EXPECT_EQ(root->attributeNodes()->find(u"versao"), nullptr);
  EXPECT_EQ(root->attributeNodes()->count(), 1);
  root->setAttribute(u"b", std::nullopt);
  EXPECT_EQ(body(root->ownerDocument()), "<r xmlns=\"urn:a\"/>");
}

// Creating an attribute by name: a declared prefix gives its namespace, an
// undeclared one stays part of the name; a namespace declaration, or a second
// attribute of one namespace and local name, is refused and changes nothing.
struct NewAttribute {
  const char* name;
  const char* xml;
  const char16_t* attribute;
  const char* after;  // null: refused with EXMLDocError
  // This is the namespace the created attribute must report. It is empty for Plain and for
  // UndeclaredPrefix, where p stays part of the name.
  const char16_t* ns = u"";
  friend void PrintTo(const NewAttribute& c, std::ostream* os) { *os << c.name; }
};

class NewAttributeTest : public testing::TestWithParam<NewAttribute> {};

// There are three roads: findOrCreate on the attribute list, setAttribute with an empty value, and
// readAttr. Each road loads a fresh document, so a creation by one road cannot hide another. If a
// case expects a refusal but the call returns, ASSERT_NE fails with "created".
TEST_P(NewAttributeTest, ByEveryRoad) {
  const NewAttribute& c = GetParam();
  for (int road = 0; road < 3; ++road) {
    SCOPED_TRACE(road);
    Ref<ITestNode> root = load(c.xml);
    const std::string before = body(root->ownerDocument());
    try {
      if (road == 0) root->attributeNodes()->findOrCreate(c.attribute);
      if (road == 1) root->setAttribute(c.attribute, u"");
      if (road == 2) root->readAttr(c.attribute);
      ASSERT_NE(c.after, nullptr) << "created";
      EXPECT_EQ(body(root->ownerDocument()), c.after);
      // After a creation, find must return the new attribute, and its namespace must equal ns, for
      // example urn:q for q:v.
      EXPECT_EQ(root->attributeNodes()->find(c.attribute)->namespaceURI(), c.ns);
    } catch (const EXMLDocError&) {
      EXPECT_EQ(c.after, nullptr) << "refused";
      EXPECT_EQ(body(root->ownerDocument()), before);
      // A refused creation must leave the document as before and leave no attribute behind for
      // find.
      EXPECT_EQ(root->attributeNodes()->find(c.attribute), nullptr);
    }
  }
}

// In SameNamespaceAndLocalName, p and q both map to urn:q. q:v would therefore be a second
// attribute with namespace urn:q and local name v, next to p:v, so it is refused.
INSTANTIATE_TEST_SUITE_P(
    All, NewAttributeTest,
    testing::Values(NewAttribute{"Plain", "<r xmlns=\"urn:a\"/>", u"v", "<r xmlns=\"urn:a\" v=\"\"/>"},
                    NewAttribute{"DeclaredPrefix", "<r xmlns=\"urn:a\" xmlns:q=\"urn:q\"/>", u"q:v",
                                 "<r xmlns=\"urn:a\" xmlns:q=\"urn:q\" q:v=\"\"/>", u"urn:q"},
                    NewAttribute{"UndeclaredPrefix", "<r xmlns=\"urn:a\"/>", u"p:v", "<r xmlns=\"urn:a\" p:v=\"\"/>"},
                    NewAttribute{"DefaultNamespaceDeclaration", "<r xmlns=\"urn:a\"/>", u"xmlns", nullptr},
                    NewAttribute{"PrefixDeclaration", "<r xmlns=\"urn:a\" xmlns:q=\"urn:q\"/>", u"xmlns:q", nullptr},
                    NewAttribute{"NewPrefixDeclaration", "<r xmlns=\"urn:a\"/>", u"xmlns:n", nullptr},
                    NewAttribute{"SameNamespaceAndLocalName",
                                 "<r xmlns=\"urn:a\" xmlns:p=\"urn:q\" xmlns:q=\"urn:q\" p:v=\"1\"/>", u"q:v",
                                 nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// Namespace declarations are not counted among the attributes, so the count is 1 for v alone.
// Neither find nor attribute sees xmlns or xmlns:q.
TEST(Attributes, NamespaceDeclarationsAreNotInTheList) {
  Ref<ITestNode> root = load("<r xmlns=\"urn:a\" xmlns:q=\"urn:q\" v=\"1\"/>");
  EXPECT_EQ(root->attributeNodes()->count(), 1);
  EXPECT_EQ(root->attributeNodes()->find(u"xmlns"), nullptr);
  EXPECT_EQ(root->attributeNodes()->find(u"xmlns:q"), nullptr);
  EXPECT_EQ(root->attribute(u"xmlns"), std::nullopt);
  root->setAttribute(u"xmlns", std::nullopt);  // removes no declaration
  EXPECT_EQ(body(root->ownerDocument()), "<r xmlns=\"urn:a\" xmlns:q=\"urn:q\" v=\"1\"/>");
}

// find never adds a child. findOrCreate appends b in the parent's namespace, and a later find
// returns the same object, as the matching ids show.
TEST(Lists, FindCreatesNothingFindOrCreateCreates) {
  Ref<ITestNode> root = load(inR("<a>1</a>"));
  EXPECT_EQ(root->childNodes()->find(u"b"), nullptr);
  EXPECT_EQ(root->childNodes()->count(), 1);
  Ref<IXMLNode> b = root->childNodes()->findOrCreate(u"b");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->nodeName(), u"b");
  EXPECT_EQ(b->namespaceURI(), u"urn:a");
  EXPECT_EQ(id(root->childNodes()->find(u"b")), id(b));
  EXPECT_EQ(root->childNodes()->count(), 2);
}

// libxml2 ends its strings at a zero byte and has no form for a lone
// surrogate: a write of either is refused, and the tree stays as it was.
struct Unholdable {
  const char* name;
  // This is the call on the root that must throw EXMLDocError.
  std::function<void(const Ref<ITestNode>&)> write;
  friend void PrintTo(const Unholdable& c, std::ostream* os) { *os << c.name; }
};
class UnholdableTest : public testing::TestWithParam<Unholdable> {};

// The saved bytes are compared before and after. Any partial change, such as an appended empty
// element, fails the case.
TEST_P(UnholdableTest, WriteIsRefusedAndChangesNothing) {
  Ref<ITestNode> root = load("<r xmlns=\"urn:a\" v=\"0\"><a>1</a></r>");
  const std::string before = root->ownerDocument()->saveToBytes();
  EXPECT_THROW(GetParam().write(root), EXMLDocError);
  EXPECT_EQ(root->ownerDocument()->saveToBytes(), before);
}

// The explicit length 3 keeps the zero unit inside the string; built from the literal alone, the
// string would stop at the zero.
const std::u16string kNulInside(u"x\0y", 3);
// A low surrogate with no high surrogate before it.
const std::u16string kLoneLow = u"x\xDC00y";
// A high surrogate as the last unit, with no low surrogate after it.
const std::u16string kLoneHighAtEnd = u"x\xD800";

// The cases cover element text, attribute values and names, element names, registered tags and
// namespaces, the encoding, and root binding names. The cases named Missing target b, which the
// document lacks, so a look-up that added b before the check would leave <b></b> in the saved
// bytes.
INSTANTIATE_TEST_SUITE_P(
    All, UnholdableTest,
    testing::Values(
        Unholdable{"ElementTextWithNul", [](const auto& r) { r->write(u"a", kNulInside); }},
        Unholdable{"ElementTextWithLoneLowSurrogate", [](const auto& r) { r->write(u"a", kLoneLow); }},
        Unholdable{"ElementTextEndingInHighSurrogate", [](const auto& r) { r->write(u"a", kLoneHighAtEnd); }},
        Unholdable{"AttributeValueWithNul", [](const auto& r) { r->setAttribute(u"v", kNulInside); }},
        Unholdable{"AttributeNodeTextWithLoneSurrogate",
                   [](const auto& r) { r->attributeNodes()->findOrCreate(u"v")->setText(kLoneLow); }},
        Unholdable{"AttributeNameWithNul", [](const auto& r) { r->setAttribute(kNulInside, u"1"); }},
        Unholdable{"ElementNameWithNul", [](const auto& r) { r->childNodes()->findOrCreate(kNulInside); }},
        Unholdable{"ElementNameWithLoneSurrogate", [](const auto& r) { r->childNodes()->findOrCreate(kLoneLow); }},
        // Whichever the compiler evaluates first, the value is checked
        // before the look-up adds the missing element.
        Unholdable{"MissingElementTextWithNul", [](const auto& r) { r->write(u"b", kNulInside); }},
        Unholdable{"MissingElementTextWithLoneSurrogate", [](const auto& r) { r->write(u"b", kLoneHighAtEnd); }},
        Unholdable{"ElementWrittenByNameWithNul", [](const auto& r) { r->write(kNulInside, u"1"); }},
        Unholdable{"ElementReadByNameWithLoneSurrogate", [](const auto& r) { r->read(kLoneHighAtEnd); }},
        Unholdable{"AttributeReadByNameWithNul", [](const auto& r) { r->readAttr(kNulInside); }},
        Unholdable{"AttributeWrittenByNameWithLoneSurrogate", [](const auto& r) { r->writeAttr(kLoneLow, u"1"); }},
        Unholdable{"AttributeNodeByNameWithLoneSurrogate",
                   [](const auto& r) { r->attributeNodes()->findOrCreate(kLoneHighAtEnd); }},
        Unholdable{"RemovalOfAttributeNamedWithNul", [](const auto& r) { r->setAttribute(kNulInside, std::nullopt); }},
        Unholdable{"RegisteredTagWithLoneSurrogate",
                   [](const auto& r) { r->registerClass(kLoneLow, &nodeClass<TOtherNode>); }},
        Unholdable{"RegisteredNamespaceWithNul",
                   [](const auto& r) { r->registerClass(u"a", &nodeClass<TOtherNode>, kNulInside); }},
        Unholdable{"EncodingWithNul", [](const auto& r) { r->ownerDocument()->setEncoding(std::u16string(u"UTF-8\0x", 7)); }},
        Unholdable{"EncodingWithLoneSurrogate", [](const auto& r) { r->ownerDocument()->setEncoding(u"UTF-8\xD800"); }},
        Unholdable{"RootBindingTagWithNul",
                   [](const auto& r) { r->ownerDocument()->bindRoot(kNulInside, &nodeClass<TOtherNode>, u"urn:a"); }},
        Unholdable{"RootBindingNamespaceWithLoneSurrogate",
                   [](const auto& r) { r->ownerDocument()->bindRoot(u"r", &nodeClass<TOtherNode>, kLoneLow); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The refusal names the field, its node and where the character stands.
struct UnholdableMessage {
  const char* name;
  std::function<void(const Ref<ITestNode>&)> write;
  // The exact what() text the refusal must carry.
  const char* message;
  friend void PrintTo(const UnholdableMessage& c, std::ostream* os) { *os << c.name; }
};

class UnholdableMessageTest : public testing::TestWithParam<UnholdableMessage> {};

// If the write returns, FAIL records "written" and ends the test. Otherwise the whole message must
// match, not just a part of it.
TEST_P(UnholdableMessageTest, NamesTheFieldAndThePlace) {
  Ref<ITestNode> root = load("<r xmlns=\"urn:a\" v=\"0\"><a>1</a></r>");
  try {
    GetParam().write(root);
    FAIL() << "written";
  } catch (const EXMLDocError& e) {
    EXPECT_EQ(std::string(e.what()), GetParam().message);
  }
}

// Positions count UTF-16 units from 1. In x\0y the zero is unit 2. In "UTF-8\0x" it is unit 6.
// After the two units of a pair it is unit 3. A lone surrogate is shown with its code point, while
// a zero is shown as U+0000.
INSTANTIATE_TEST_SUITE_P(
    All, UnholdableMessageTest,
    testing::Values(
        UnholdableMessage{"ValueOfAnElement", [](const auto& r) { r->write(u"a", kNulInside); },
                          "The value for \"a\" of \"r\" holds U+0000 at position 2, which a document cannot hold"},
        UnholdableMessage{"ValueOfAnAttribute", [](const auto& r) { r->setAttribute(u"v", kLoneLow); },
                          "The value of the attribute \"v\" of \"r\" holds a lone surrogate (U+DC00) at position 2, "
                          "which a document cannot hold"},
        UnholdableMessage{"TextOfANode", [](const auto& r) { r->childNodes()->at(0)->setText(kLoneHighAtEnd); },
                          "The text of \"a\" holds a lone surrogate (U+D800) at position 2, which a document cannot hold"},
        UnholdableMessage{"NameOfANewChild", [](const auto& r) { r->childNodes()->findOrCreate(kNulInside); },
                          "The name of a new child of \"r\" holds U+0000 at position 2, which a document cannot hold"},
        // A pair stands for one character but takes two positions.
        UnholdableMessage{"AfterASurrogatePair",
                          [](const auto& r) { r->write(u"a", std::u16string(u"\U0001F600\0", 3)); },
                          "The value for \"a\" of \"r\" holds U+0000 at position 3, which a document cannot hold"},
        UnholdableMessage{"Encoding",
                          [](const auto& r) { r->ownerDocument()->setEncoding(std::u16string(u"UTF-8\0x", 7)); },
                          "The encoding holds U+0000 at position 6, which a document cannot hold"}),
    [](const auto& info) { return std::string(info.param.name); });

// A refused root binding keeps the earlier one: the root is still wrapped
// by the class bound before, and a document without a root gets none.
TEST(Unholdable, RefusedRootBindingKeepsTheEarlierOne) {
  Ref<ITestNode> root = load("<r xmlns=\"urn:a\"><a>1</a></r>");
  Ref<TXMLDocument> doc = root->ownerDocument();
  EXPECT_THROW(doc->bindRoot(u"r", &nodeClass<TOtherNode>, kNulInside), EXMLDocError);
  // The root keeps its object identity after the refused binding.
  EXPECT_EQ(id(doc->documentElement()), id(root));
  // The root still answers ITestNode, the interface of the class bound before the refused binding.
  EXPECT_NE(doc->documentElement()->queryInterface(ITestNode::IID), nullptr);

  // create() gives a document with no root, and a refused binding must not create one.
  Ref<TXMLDocument> empty = TXMLDocument::create();
  EXPECT_THROW(empty->bindRoot(kLoneLow, &nodeClass<TTestNode>, u"urn:a"), EXMLDocError);
  EXPECT_EQ(empty->documentElement(), nullptr);
}

// Each unholdable form is also refused as the version passed to create.
TEST(Unholdable, NewDocumentOfSuchAVersionIsRefused) {
  for (const std::u16string& version : {kNulInside, kLoneLow, kLoneHighAtEnd}) {
    EXPECT_THROW(TXMLDocument::create(version), EXMLDocError);
  }
}

// No node can bear such a name, so a pure look-up finds nothing; above all
// not the node whose name holds U+FFFD where the surrogate stood.
struct UnholdableLookUp {
  const char* name;
  // Returns true if the look-up found a node or a value; every case expects false.
  std::function<bool(const Ref<ITestNode>&)> finds;
  friend void PrintTo(const UnholdableLookUp& c, std::ostream* os) { *os << c.name; }
};
class UnholdableLookUpTest : public testing::TestWithParam<UnholdableLookUp> {};

TEST_P(UnholdableLookUpTest, FindsNothingAndChangesNothing) {
  // The bytes after b and a spell the character named in the comment above, so a look-up that
  // swapped a lone surrogate for it would match them. c and x serve the zero cases: a name cut at
  // its zero would become c or x and match them.
  Ref<ITestNode> root = load("<r xmlns=\"urn:a\" b\xEF\xBF\xBD=\"1\" c=\"2\"><a\xEF\xBF\xBD/><x/></r>");
  const std::string before = root->ownerDocument()->saveToBytes();
  EXPECT_FALSE(GetParam().finds(root));
  EXPECT_EQ(root->ownerDocument()->saveToBytes(), before);
}

INSTANTIATE_TEST_SUITE_P(
    All, UnholdableLookUpTest,
    testing::Values(
        UnholdableLookUp{"ChildByLoneHigh", [](const auto& r) { return r->childNodes()->find(u"a\xD800") != nullptr; }},
        UnholdableLookUp{"ChildByLoneLow", [](const auto& r) { return r->childNodes()->find(u"a\xDC00") != nullptr; }},
        UnholdableLookUp{"ChildByNameAndNul",
                         [](const auto& r) { return r->childNodes()->find(std::u16string(u"x\0", 2)) != nullptr; }},
        UnholdableLookUp{"AttributeNodeByLoneHigh",
                         [](const auto& r) { return r->attributeNodes()->find(u"b\xD800") != nullptr; }},
        UnholdableLookUp{"AttributeNodeByNameAndNul",
                         [](const auto& r) { return r->attributeNodes()->find(std::u16string(u"c\0", 2)) != nullptr; }},
        UnholdableLookUp{"AttributeValueByLoneLow", [](const auto& r) { return r->attribute(u"b\xDC00").has_value(); }},
        UnholdableLookUp{"AttributeValueByNameAndNul",
                         [](const auto& r) { return r->attribute(std::u16string(u"c\0", 2)).has_value(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// at with an index outside 0 to count - 1 throws EListError naming that index. The cases are 2 and
// -1 for the two children, and 1 and -7 for the single attribute, since the declaration is not
// counted. The last check shows the list still works afterwards.
TEST(Lists, PositionOutsideTheListNamesIt) {
  Ref<ITestNode> root = load("<r xmlns=\"urn:a\" v=\"1\"><a/><b/></r>");
  struct Case {
    // Each case pairs a list with one index that falls outside it.
    Ref<IXMLNodeList> list;
    int32_t index;
  };
  for (const Case& c : {Case{root->childNodes(), 2}, Case{root->childNodes(), -1}, Case{root->attributeNodes(), 1},
                        Case{root->attributeNodes(), -7}}) {
    try {
      c.list->at(c.index);
      ADD_FAILURE() << "no error at " << c.index;
    } catch (const EListError& e) {
      EXPECT_STREQ(e.what(), ("List index out of bounds (" + std::to_string(c.index) + ")").c_str());
    }
  }
  EXPECT_EQ(root->childNodes()->at(1)->nodeName(), u"b");
}

// A node that holds no child elements: text, CDATA, comment, instruction,
// entity reference, attribute. Its child list shows only what the node holds
// (an attribute: the text and references of its value), and a look-up that
// would create an element under it fails and changes nothing.
struct Childless {
  const char* name;
  std::string xml;
  const char* path;  // from the root: "2" its child 2, "@0" its attribute 0, "@0/1" that attribute's child 1
  // The number of entries the node's child list must report.
  int32_t children;
  friend void PrintTo(const Childless& c, std::ostream* os) { *os << c.name; }
};

// Walks a path of steps separated by slashes. A plain step takes that child index, and a step
// starting with '@' takes that attribute index. For "@0/1", attribute 0 is taken first, then its
// child 1. An empty path returns the node itself.
Ref<IXMLNode> nodeAt(Ref<IXMLNode> node, const std::string& path) {
  for (size_t at = 0; at < path.size();) {
    size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    std::string step = path.substr(at, end - at);
    node = step[0] == '@' ? node->attributeNodes()->at(std::stoi(step.substr(1)))
                          : node->childNodes()->at(std::stoi(step));
    // The next step starts past the slash. After the last step, end equals the size, at becomes
    // size + 1, and the loop ends.
    at = end + 1;
  }
  return node;
}

class ChildlessTest : public testing::TestWithParam<Childless> {};

// For each node, count and hasChildNodes must agree with children, and at(count) must throw. find
// of b must return null, findOrCreate must throw the stated message, and removing an existing
// entry must be refused. Afterwards the count and the saved bytes are unchanged.
TEST_P(ChildlessTest, ListsOnlyWhatItHoldsAndCreatesNothing) {
  const Childless& c = GetParam();
  Ref<TXMLDocument> doc = TXMLDocument::loadFromMemory(c.xml);
  const std::string before = doc->saveToBytes();
  Ref<IXMLNode> node = nodeAt(doc->documentElement(), c.path);
  Ref<IXMLNodeList> children = node->childNodes();
  EXPECT_EQ(children->count(), c.children);
  EXPECT_EQ(node->hasChildNodes(), c.children > 0);
  EXPECT_THROW(children->at(c.children), EListError);
  EXPECT_EQ(children->find(u"b"), nullptr);
  try {
    children->findOrCreate(u"b");
    ADD_FAILURE() << "an element was created";
  } catch (const EXMLDocError& e) {
    EXPECT_STREQ(e.what(), "Only an element has child elements");
  }
  if (c.children > 0) {
    EXPECT_THROW(children->remove(children->at(0)), EXMLDocError);
  }
  EXPECT_EQ(children->count(), c.children);
  EXPECT_EQ(doc->saveToBytes(), before);
  // Parsing the saved bytes again checks that the refused calls left a document that can still be
  // read.
  EXPECT_NO_THROW(TXMLDocument::loadFromMemory(doc->saveToBytes()));
}

// Declares e as plain text and m as markup. As a macro it joins a following literal by adjacency,
// as in AttributeWithAReference, or a std::string through +.
#define DTD "<!DOCTYPE r [<!ENTITY e \"v\"><!ENTITY m \"<b>v</b>\">]>"
// Text uses path "1" because child 0 of the root is <a/>. EntityReference uses "0/0", the
// reference inside a. The value 1&e; lists two children, the text and the reference, so "@0/1" is
// the reference.
INSTANTIATE_TEST_SUITE_P(
    All, ChildlessTest,
    testing::Values(Childless{"Text", inR("<a/>text"), "1", 0}, Childless{"CData", inR("<![CDATA[c]]>"), "0", 0},
                    Childless{"Comment", inR("<!--c-->"), "0", 0},
                    Childless{"ProcessingInstruction", inR("<?pi x?>"), "0", 0},
                    Childless{"EntityReference", DTD + inR("<a>&e;</a>"), "0/0", 0},
                    Childless{"EntityReferenceToMarkup", DTD + inR("&m;"), "0", 0},
                    Childless{"Attribute", "<r xmlns=\"urn:a\" v=\"1\"/>", "@0", 1},
                    Childless{"TextOfAnAttribute", "<r xmlns=\"urn:a\" v=\"1\"/>", "@0/0", 0},
                    Childless{"AttributeWithAReference", DTD "<r xmlns=\"urn:a\" v=\"1&e;\"/>", "@0", 2},
                    Childless{"ReferenceInAnAttribute", DTD "<r xmlns=\"urn:a\" v=\"1&e;\"/>", "@0/1", 0}),
    [](const auto& info) { return std::string(info.param.name); });
#undef DTD

// For p:r, nodeName keeps the prefix, localName drops it, prefix gives p, and namespaceURI
// resolves p to urn:a.
TEST(Nodes, NamesOfAPrefixedElement) {
  Ref<IXMLNode> root = TXMLDocument::loadFromMemory("<p:r xmlns:p=\"urn:a\"/>")->documentElement();
  EXPECT_EQ(root->nodeName(), u"p:r");
  EXPECT_EQ(root->localName(), u"r");
  EXPECT_EQ(root->prefix(), u"p");
  EXPECT_EQ(root->namespaceURI(), u"urn:a");
}

// ---------------------------------------------------------------- root binding

struct Binding {
  const char* name;
  const char* xml;
  const char16_t* tag;
  const char16_t* ns;
  // Whether the returned root must answer ITestNode.
  bool binds;
  friend void PrintTo(const Binding& c, std::ostream* os) { *os << c.name; }
};

class RootBindingTest : public testing::TestWithParam<Binding> {};

// bindRoot returns the loaded root in every case. When the tag or namespace does not match, the
// node still comes back, but interfaceCast to ITestNode throws "Interface not supported".
TEST_P(RootBindingTest, WrapsTheRootInTheBoundClassOnlyWhenItMatches) {
  const Binding& c = GetParam();
  Ref<TXMLDocument> doc = TXMLDocument::loadFromMemory(c.xml);
  std::string before = doc->saveToBytes();
  Ref<IXMLNode> root = doc->bindRoot(c.tag, &nodeClass<TTestNode>, c.ns);
  ASSERT_NE(root, nullptr);
  if (c.binds) {
    EXPECT_NE(interfaceCast<ITestNode>(root), nullptr);
  } else {
    try {
      interfaceCast<ITestNode>(root);
      ADD_FAILURE() << "bound";
    } catch (const EIntfCastError& e) {
      EXPECT_STREQ(e.what(), "Interface not supported");
    }
  }
  EXPECT_EQ(doc->saveToBytes(), before);  // a loaded root is never replaced or added to
}

// The tag matches as the local or qualified name in exact case. The namespace matches ignoring
// case but must match whole, so urn:a:b fails. An empty bound namespace matches any namespace. In
// PrefixedInOtherNamespace, r is in urn:b even though the default namespace is urn:a, so it fails.
INSTANTIATE_TEST_SUITE_P(
    All, RootBindingTest,
    testing::Values(Binding{"DefaultNamespace", "<r xmlns=\"urn:a\"/>", u"r", u"urn:a", true},
                    Binding{"NamespaceInOtherCase", "<r xmlns=\"URN:A\"/>", u"r", u"urn:a", true},
                    Binding{"Prefixed", "<p:r xmlns:p=\"urn:a\"/>", u"r", u"urn:a", true},
                    Binding{"PrefixedByQualifiedName", "<p:r xmlns:p=\"urn:a\"/>", u"p:r", u"urn:a", true},
                    Binding{"EmptyBoundNamespaceMatchesAny", "<r xmlns=\"urn:b\"/>", u"r", u"", true},
                    Binding{"NoNamespace", "<r/>", u"r", u"urn:a", false},
                    Binding{"OtherNamespace", "<r xmlns=\"urn:b\"/>", u"r", u"urn:a", false},
                    Binding{"LongerNamespace", "<r xmlns=\"urn:a:b\"/>", u"r", u"urn:a", false},
                    Binding{"PrefixedInOtherNamespace", "<p:r xmlns:p=\"urn:b\" xmlns=\"urn:a\"/>", u"r", u"urn:a",
                            false},
                    Binding{"NameInOtherCase", "<R xmlns=\"urn:a\"/>", u"r", u"urn:a", false},
                    Binding{"OtherName", "<rr xmlns=\"urn:a\"/>", u"r", u"urn:a", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Binding an empty document creates root r with a default namespace declaration. Binding again
// with the same name keeps that one root and changes its class to TOtherNode, as the single
// element in the saved bytes shows.
TEST(RootBinding, NewDocumentGetsOneRootDeclaringItsNamespace) {
  Ref<TXMLDocument> doc = TXMLDocument::create();
  Ref<IXMLNode> first = testnodes::bindTestRoot(doc);
  EXPECT_EQ(first->nodeName(), u"r");
  EXPECT_EQ(first->namespaceURI(), testnodes::kNs);
  Ref<IXMLNode> again = doc->bindRoot(u"r", &nodeClass<TOtherNode>, testnodes::kNs);
  EXPECT_NE(interfaceCast<IOtherNode>(again), nullptr);  // binding again replaces the class
  EXPECT_EQ(doc->saveToBytes(), "<?xml version=\"1.0\"?>\n<r xmlns=\"urn:example:doctests\"/>\n");
}

// x becomes the root first. The later binding for r returns x unwrapped and adds no second root.
TEST(RootBinding, RootOfAnotherNameIsNeverReplaced) {
  Ref<TXMLDocument> doc = TXMLDocument::create();
  doc->bindRoot(u"x", &nodeClass<TTestNode>, u"urn:a");
  Ref<IXMLNode> root = doc->bindRoot(u"r", &nodeClass<TTestNode>, u"urn:a");
  EXPECT_EQ(root->nodeName(), u"x");
  EXPECT_THROW(interfaceCast<ITestNode>(root), EIntfCastError);
  EXPECT_EQ(body(doc), "<x xmlns=\"urn:a\"/>");
}

// With an empty namespace, neither the created root nor its new child a carries an xmlns
// attribute.
TEST(RootBinding, NoNamespaceCreatesNoDeclaration) {
  Ref<TXMLDocument> doc = TXMLDocument::create();
  interfaceCast<ITestNode>(doc->bindRoot(u"r", &nodeClass<TTestNode>, u""))->write(u"a", u"1");
  EXPECT_EQ(body(doc), "<r><a>1</a></r>");
}

// A null Ref casts to null without throwing. A plain node answers IXMLNode with its own address
// and ITestNode with null, so interfaceCast to ITestNode throws.
TEST(Interfaces, CastOfNullIsNullAndOfAPlainNodeFails) {
  EXPECT_EQ(interfaceCast<ITestNode>(Ref<IXMLNode>()), nullptr);
  Ref<IXMLNode> plain = TXMLDocument::loadFromMemory("<r/>")->documentElement();
  EXPECT_EQ(plain->queryInterface(ITestNode::IID), nullptr);
  EXPECT_EQ(plain->queryInterface(IXMLNode::IID), static_cast<void*>(plain.get()));
  EXPECT_THROW(interfaceCast<ITestNode>(plain), EIntfCastError);
}

// ---------------------------------------------------------------- registered classes

struct ChildClass {
  const char* name;
  std::string xml;  // the root's first child is looked at
  // Whether the first child must answer ITestNode.
  bool registered;
  friend void PrintTo(const ChildClass& c, std::ostream* os) { *os << c.name; }
};

class ChildClassTest : public testing::TestWithParam<ChildClass> {};

// The interface of the first child shows whether the registration that makes child an ITestNode
// applied to it.
TEST_P(ChildClassTest, RegistrationDecidesTheClass) {
  const ChildClass& c = GetParam();
  Ref<IXMLNode> first = load(c.xml)->childNodes()->at(0);
  EXPECT_EQ(first->queryInterface(ITestNode::IID) != nullptr, c.registered);
}

// A match needs the name child in exact case and the root's namespace, compared ignoring case,
// with or without a prefix. A different or empty namespace, another case, a longer name, or a text
// node gets the plain class.
INSTANTIATE_TEST_SUITE_P(All, ChildClassTest,
                         testing::Values(ChildClass{"OwnNamespace", inR("<child/>"), true},
                                         ChildClass{"OwnNamespaceInOtherCase", inR("<child xmlns=\"URN:A\"/>"), true},
                                         ChildClass{"PrefixedOwnNamespace", inR("<p:child xmlns:p=\"urn:a\"/>"), true},
                                         ChildClass{"OtherNamespace", inR("<child xmlns=\"urn:b\"/>"), false},
                                         ChildClass{"NoNamespace", inR("<child xmlns=\"\"/>"), false},
                                         ChildClass{"NameInOtherCase", inR("<Child/>"), false},
                                         ChildClass{"OtherName", inR("<children/>"), false},
                                         ChildClass{"Text", inR("child"), false}),
                         [](const auto& info) { return std::string(info.param.name); });

// child() works at every level, so a wrapped child carries the registration further down. The
// third child() finds no child element and appends one, into which v is written.
TEST(Registration, ChildOfAChildIsWrappedByItsParentsRegistrations) {
  Ref<ITestNode> root = load(inR("<child><child><x>deep</x></child></child>"));
  EXPECT_EQ(root->child()->child()->read(u"x"), u"deep");
  root->child()->child()->child()->write(u"v", u"1");
  EXPECT_EQ(body(root->ownerDocument()), inR("<child><child><x>deep</x><child><v>1</v></child></child></child>"));
}

// The registration for urn:b wraps only the second x. The x in the root's own namespace does not
// answer IOtherNode.
TEST(Registration, ExplicitNamespaceOnlyMatchesThatNamespace) {
  Ref<ITestNode> root = load(inR("<x>own</x><x xmlns=\"urn:b\">b</x>"));
  root->registerClass(u"x", &nodeClass<TOtherNode>, u"urn:b");
  EXPECT_EQ(root->childNodes()->at(0)->queryInterface(IOtherNode::IID), nullptr);
  EXPECT_NE(root->childNodes()->at(1)->queryInterface(IOtherNode::IID), nullptr);
}

// Both registrations match p:x, x by local name and p:x by qualified name. The earlier one,
// TOtherNode, decides the class.
TEST(Registration, FirstMatchingRegistrationWins) {
  Ref<ITestNode> root = load("<r xmlns=\"urn:a\" xmlns:p=\"urn:a\"><p:x/></r>");
  root->registerClass(u"x", &nodeClass<TOtherNode>);
  root->registerClass(u"p:x", &nodeClass<TTestNode>);
  EXPECT_NE(root->childNodes()->at(0)->queryInterface(IOtherNode::IID), nullptr);
}

// ---------------------------------------------------------------- identity and lifetime

TEST(Identity, OneElementOneObject) {
  // Every road to one element must yield the same object: child(), find, at and findOrCreate. The
  // same holds for the attribute roads, and for documentElement against the root.
  Ref<ITestNode> root = load(inR("<a/><child>1</child>"));
  EXPECT_EQ(id(root->child()), id(root->child()));
  EXPECT_EQ(id(root->child()), id(root->childNodes()->find(u"child")));
  EXPECT_EQ(id(root->child()), id(root->childNodes()->at(1)));
  EXPECT_EQ(id(root->child()), id(root->childNodes()->findOrCreate(u"child")));
  Ref<IXMLNode> v = root->attributeNodes()->findOrCreate(u"v");
  EXPECT_EQ(id(v), id(root->attributeNodes()->find(u"v")));
  EXPECT_EQ(id(v), id(root->attributeNodes()->at(0)));
  EXPECT_EQ(id(root), id(root->ownerDocument()->documentElement()));
}

// The document's Ref ends with this function, so only the returned child can keep the document
// alive.
Ref<ITestNode> childOfAFreshDocument() {
  Ref<TXMLDocument> doc = TXMLDocument::create();
  return testnodes::testRoot(doc)->child();
}

// Writing, reading and saving through the child after the document's Ref is gone show that the
// child keeps its document.
TEST(Lifetime, ChildReferenceKeepsTheDocument) {
  Ref<ITestNode> child = childOfAFreshDocument();
  child->write(u"v", u"still here");
  EXPECT_EQ(child->read(u"v"), u"still here");
  EXPECT_EQ(body(child->ownerDocument()), "<r xmlns=\"urn:example:doctests\"><child><v>still here</v></child></r>");
}

// root goes out of scope at the end of the block. The list and the attribute must still reach the
// document, and findOrCreate through the list adds b, raising the count from 1 to 2.
TEST(Lifetime, ListAndAttributeReferencesKeepTheDocument) {
  Ref<IXMLNodeList> list;
  Ref<IXMLNode> attribute;
  {
    Ref<ITestNode> root = load("<r xmlns=\"urn:a\" versao=\"2.00\"><a>1</a></r>");
    list = root->childNodes();
    attribute = root->attributeNodes()->find(u"versao");
  }
  EXPECT_EQ(list->count(), 1);
  EXPECT_EQ(list->at(0)->text(), u"1");
  EXPECT_EQ(list->findOrCreate(u"b")->text(), u"");
  EXPECT_EQ(attribute->text(), u"2.00");
  attribute->setText(u"3");
  EXPECT_EQ(list->count(), 2);
}

// After a registration, find returns a new object of the new class, while the older objects stay
// on the same elements. setText through one and text through the other show this.
TEST(Lifetime, RegistrationKeepsEarlierReferences) {
  Ref<ITestNode> root = load(inR("<child><w>1</w></child><other>2</other>"));
  Ref<ITestNode> child = root->child();
  Ref<IXMLNodeList> list = root->childNodes();
  Ref<IXMLNode> other = list->find(u"other");
  EXPECT_EQ(other->queryInterface(IOtherNode::IID), nullptr);

  root->registerClass(u"other", &nodeClass<TOtherNode>);
  Ref<IXMLNode> rewrapped = list->find(u"other");
  EXPECT_NE(rewrapped->queryInterface(IOtherNode::IID), nullptr);
  EXPECT_NE(id(rewrapped), id(other));
  // The earlier objects still work, on the same elements.
  EXPECT_EQ(other->text(), u"2");
  other->setText(u"22");
  EXPECT_EQ(rewrapped->text(), u"22");
  EXPECT_EQ(child->read(u"w"), u"1");
  child->write(u"w", u"x");

  // Registering the tag again replaces the class.
  root->registerClass(u"child", &nodeClass<TOtherNode>);
  // child() now meets an element wrapped as TOtherNode and throws on the cast to ITestNode. The
  // earlier child object still reads, and its earlier write shows in the body.
  EXPECT_THROW(root->child(), EIntfCastError);
  EXPECT_EQ(child->read(u"w"), u"x");
  EXPECT_EQ(body(root->ownerDocument()), inR("<child><w>x</w></child><other>22</other>"));
}

TEST(Lifetime, BindingTheRootAgainKeepsEarlierReferences) {
  Ref<ITestNode> root = load(inR("<child>1</child>"));
  Ref<ITestNode> child = root->child();
  // Binding the root again with the same tag returns the existing root. The earlier root and child
  // objects still read the same element.
  Ref<IXMLNode> again = root->ownerDocument()->bindRoot(u"r", &nodeClass<TTestNode>, u"urn:a");
  EXPECT_EQ(child->text(), u"1");
  EXPECT_EQ(root->read(u"child"), u"1");
  EXPECT_EQ(interfaceCast<ITestNode>(again)->child()->text(), u"1");
}

// A removed node can still be read and written, but its setText leaves the tree unchanged. A
// second removal throws because the node is no longer a child, and reading a afterwards appends a
// new empty element.
TEST(Lifetime, RemovedNodeStaysUsable) {
  Ref<ITestNode> root = load(inR("<a>1</a><b>2</b>"));
  Ref<IXMLNode> a = root->childNodes()->find(u"a");
  root->childNodes()->remove(a);
  EXPECT_EQ(a->text(), u"1");
  a->setText(u"gone");
  EXPECT_EQ(body(root->ownerDocument()), inR("<b>2</b>"));
  EXPECT_THROW(root->childNodes()->remove(a), EXMLDocError);
  EXPECT_EQ(root->read(u"a"), u"");  // looked up anew: created anew
}

// setAttribute, setText and writeAttr all reuse the value's existing text node. The vText object
// therefore sees each new value and stays at child 0.
TEST(Lifetime, WritingAnAttributeKeepsEarlierReferences) {
  Ref<ITestNode> root = load("<!DOCTYPE r [<!ENTITY e \"E\">]><r xmlns=\"urn:a\" v=\"1\" w=\"2&e;3\"/>");
  Ref<IXMLNode> v = root->attributeNodes()->find(u"v");
  Ref<IXMLNode> vText = v->childNodes()->at(0);
  root->setAttribute(u"v", u"10");
  EXPECT_EQ(vText->text(), u"10");
  v->setText(u"11");
  EXPECT_EQ(vText->text(), u"11");
  root->writeAttr(u"v", u"12");
  EXPECT_EQ(vText->text(), u"12");
  EXPECT_EQ(id(v->childNodes()->at(0)), id(vText));

  // A value of text and a reference: the text takes the new value, the rest
  // leaves the value but stays usable.
  Ref<IXMLNode> w = root->attributeNodes()->find(u"w");
  // The value of w has three children: the text "2", the reference e, and the text "3".
  Ref<IXMLNode> wText = w->childNodes()->at(0);
  Ref<IXMLNode> wReference = w->childNodes()->at(1);
  Ref<IXMLNode> wTail = w->childNodes()->at(2);
  // setText keeps the first text node, fills it with 4, and takes the reference and the tail out
  // of the value. Both still answer their name and text.
  w->setText(u"4");
  EXPECT_EQ(w->text(), u"4");
  EXPECT_EQ(wText->text(), u"4");
  EXPECT_EQ(w->childNodes()->count(), 1);
  EXPECT_EQ(wReference->nodeName(), u"e");
  EXPECT_EQ(wTail->text(), u"3");
  EXPECT_EQ(root->attribute(u"v"), u"12");
  EXPECT_EQ(root->attribute(u"w"), u"4");
}

// A value holding only a reference has no text node to reuse, so new text replaces the reference.
// The old reference object still answers its name, and the saved value is plain 5.
TEST(Lifetime, ValueOfOnlyAReferenceIsReplacedByText) {
  Ref<ITestNode> root = load("<!DOCTYPE r [<!ENTITY e \"E\">]><r xmlns=\"urn:a\" v=\"&e;\"/>");
  Ref<IXMLNode> reference = root->attributeNodes()->at(0)->childNodes()->at(0);
  root->writeAttr(u"v", u"5");
  EXPECT_EQ(root->readAttr(u"v"), u"5");
  EXPECT_EQ(reference->nodeName(), u"e");
  EXPECT_NE(root->ownerDocument()->saveToBytes().find("v=\"5\"/>"), std::string::npos);
}

// An attribute taken out by remove, or by setAttribute with nullopt, still takes and returns text
// without coming back into the element. Removing v a second time throws.
TEST(Lifetime, RemovedAttributeTakesNewText) {
  Ref<ITestNode> root = load("<r xmlns=\"urn:a\" v=\"1\" w=\"2\"/>");
  Ref<IXMLNode> v = root->attributeNodes()->find(u"v");
  root->attributeNodes()->remove(v);
  v->setText(u"taken out");
  EXPECT_EQ(v->text(), u"taken out");
  Ref<IXMLNode> w = root->attributeNodes()->find(u"w");
  root->setAttribute(u"w", std::nullopt);
  w->setText(u"also");
  EXPECT_EQ(w->text(), u"also");
  EXPECT_EQ(root->attributeNodes()->count(), 0);
  EXPECT_EQ(body(root->ownerDocument()), "<r xmlns=\"urn:a\"/>");
  EXPECT_THROW(root->attributeNodes()->remove(v), EXMLDocError);
}

// remove refuses a node of another parent: a grandchild, an attribute given to the child list, or
// a child given to the attribute list. The message names the element and the parent. The only
// change to the body is v, added by findOrCreate before its refused removal.
TEST(Lifetime, RemovingANodeOfAnotherParentIsRefused) {
  Ref<ITestNode> root = load(inR("<child><a>1</a></child><b/>"));
  Ref<IXMLNode> grandchild = root->child()->childNodes()->at(0);
  EXPECT_THROW(root->childNodes()->remove(grandchild), EXMLDocError);
  try {
    root->childNodes()->remove(grandchild);
  } catch (const EXMLDocError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot remove the element \"a\": it is not a child of \"r\"");
  }
  EXPECT_THROW(root->childNodes()->remove(root->attributeNodes()->findOrCreate(u"v")), EXMLDocError);
  EXPECT_THROW(root->attributeNodes()->remove(grandchild), EXMLDocError);
  EXPECT_EQ(body(root->ownerDocument()), "<r xmlns=\"urn:a\" v=\"\"><child><a>1</a></child><b/></r>");
}

// ---------------------------------------------------------------- text content

struct NotText {
  const char* name;
  std::string xml;  // the root's element "a" is read and written
  friend void PrintTo(const NotText& c, std::ostream* os) { *os << c.name; }
};

class NotTextTest : public testing::TestWithParam<NotText> {};

// read and write of a must both throw that message, and the saved bytes stay equal, so the write
// cannot have replaced the content first.
TEST_P(NotTextTest, ReadAndWriteFailAndChangeNothing) {
  Ref<ITestNode> root = load(GetParam().xml);
  std::string before = root->ownerDocument()->saveToBytes();
  for (bool write : {false, true}) {
    SCOPED_TRACE(write ? "write" : "read");
    try {
      if (write)
        root->write(u"a", u"x");
      else
        root->read(u"a");
      ADD_FAILURE() << "no error";
    } catch (const EXMLDocError& e) {
      EXPECT_STREQ(e.what(), "Element does not contain a single text node");
    }
  }
  EXPECT_EQ(root->ownerDocument()->saveToBytes(), before);
}

// Allowed content is nothing, a single text, or a single CDATA section. Any element, comment,
// instruction or entity reference inside a fails, and so does text mixed with a comment or CDATA.
INSTANTIATE_TEST_SUITE_P(
    All, NotTextTest,
    testing::Values(NotText{"ChildElement", inR("<a><b>1</b></a>")}, NotText{"EmptyChildElement", inR("<a><b/></a>")},
                    NotText{"TextThenElement", inR("<a>1<b/></a>")}, NotText{"ElementThenText", inR("<a><b/>1</a>")},
                    NotText{"Comment", inR("<a><!--c--></a>")}, NotText{"TextAndComment", inR("<a>1<!--c--></a>")},
                    NotText{"ProcessingInstruction", inR("<a><?pi x?></a>")},
                    NotText{"TextAndCData", inR("<a>1<![CDATA[2]]></a>")},
                    NotText{"EntityReference", "<!DOCTYPE r [<!ENTITY e \"v\">]>" + inR("<a>&e;</a>")}),
    [](const auto& info) { return std::string(info.param.name); });

// A CDATA section reads as its raw characters, and a write replaces its content while keeping it
// CDATA, so < is saved unescaped. An empty section reads as "".
TEST(Text, CDataIsReadAndWrittenThrough) {
  Ref<ITestNode> root = load(inR("<a><![CDATA[x < y && z]]></a><b><![CDATA[]]></b>"));
  EXPECT_EQ(root->read(u"a"), u"x < y && z");
  EXPECT_EQ(root->read(u"b"), u"");
  root->write(u"a", u"1 < 2");
  EXPECT_EQ(root->read(u"a"), u"1 < 2");
  EXPECT_EQ(body(root->ownerDocument()), inR("<a><![CDATA[1 < 2]]></a><b><![CDATA[]]></b>"));
}

// Character references and predefined entities are replaced by their characters, so the mixed
// content of a reads as one string.
TEST(Text, ReferencesAndTextMakeOneText) {
  Ref<ITestNode> root = load(inR("<a>S&#227;o &amp; Jo&#xE3;o&#10;&lt;</a>"));
  EXPECT_EQ(root->read(u"a"), u"São & João\n<");
}

// An attribute's value reads as the characters its references stand for, but
// no entity is substituted: a value holding a reference to one reads the way
// an element holding one does, it fails.
struct AttributeValue {
  const char* name;
  const char* v;  // the root's attribute v, as the file holds it
  std::optional<std::u16string> value;  // nullopt: every read fails
  friend void PrintTo(const AttributeValue& c, std::ostream* os) { *os << c.name; }
};

class AttributeValueTest : public testing::TestWithParam<AttributeValue> {};

// A readable value returns the same string through text(), attribute() and readAttr(). Otherwise
// each road throws the same message, and the saved bytes stay equal, so no read adds or rewrites
// anything.
TEST_P(AttributeValueTest, ReadsTheSameThroughEveryRoad) {
  const AttributeValue& c = GetParam();
  Ref<ITestNode> root = load("<!DOCTYPE r [<!ENTITY e \"E\">]><r xmlns=\"urn:a\" v=\"" + std::string(c.v) + "\"/>");
  const std::string before = root->ownerDocument()->saveToBytes();
  Ref<IXMLNode> attribute = root->attributeNodes()->find(u"v");
  ASSERT_NE(attribute, nullptr);
  if (c.value) {
    EXPECT_EQ(attribute->text(), *c.value);
    EXPECT_EQ(root->attribute(u"v"), *c.value);
    EXPECT_EQ(root->readAttr(u"v"), *c.value);
  } else {
    // road is compared as a std::string, because == on two const char* values would compare
    // addresses, not text.
    for (const char* road : {"text", "attribute", "accessor"}) {
      SCOPED_TRACE(road);
      try {
        if (road == std::string("text")) attribute->text();
        if (road == std::string("attribute")) root->attribute(u"v");
        if (road == std::string("accessor")) root->readAttr(u"v");
        ADD_FAILURE() << "read";
      } catch (const EXMLDocError& e) {
        EXPECT_STREQ(e.what(), "Attribute value holds an entity reference");
      }
    }
  }
  EXPECT_EQ(root->ownerDocument()->saveToBytes(), before);
}

// EntityReferenceAmidText fails even though most of its value is text, because one reference to a
// declared entity is enough to make every read fail.
INSTANTIATE_TEST_SUITE_P(
    All, AttributeValueTest,
    testing::Values(AttributeValue{"Plain", "2.00", u"2.00"}, AttributeValue{"Empty", "", u""},
                    AttributeValue{"CharacterReferences", "S&#227;o &#xE3;&#10;", u"S\u00E3o \u00E3\n"},
                    AttributeValue{"PredefinedEntities", "&amp;&lt;&gt;&quot;&apos;", u"&<>\"'"},
                    AttributeValue{"EntityReference", "&e;", std::nullopt},
                    AttributeValue{"EntityReferenceAmidText", "1&amp;&e;2", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// An entity reference under an element holds no text of its own, so both text() and setText()
// throw.
TEST(Text, EntityReferenceHoldsNoTextOfItsOwn) {
  Ref<ITestNode> root = load("<!DOCTYPE r [<!ENTITY e \"E\">]>" + inR("<a>&e;</a>"));
  Ref<IXMLNode> reference = root->childNodes()->at(0)->childNodes()->at(0);
  ASSERT_EQ(reference->nodeType(), TNodeType::EntityRef);
  EXPECT_THROW(reference->text(), EXMLDocError);
  EXPECT_THROW(reference->setText(u"x"), EXMLDocError);
}

struct Escape {
  const char* name;
  const char16_t* value;
  const char* written;  // as the element's content in the file
  friend void PrintTo(const Escape& c, std::ostream* os) { *os << c.name; }
};

class EscapeTest : public testing::TestWithParam<Escape> {};

// Setting UTF-8 lets the saved form of Accents and BeyondTheBasicPlane be matched as raw UTF-8
// bytes. Each value is written both as element text and as an attribute, checked in the saved
// element content, then parsed again and read back both ways.
TEST_P(EscapeTest, WrittenEscapedAndReadBackUnchanged) {
  const Escape& c = GetParam();
  Ref<TXMLDocument> doc = TXMLDocument::create();
  doc->setEncoding(u"UTF-8");
  Ref<ITestNode> root = testnodes::testRoot(doc);
  root->write(u"a", c.value);
  root->writeAttr(u"v", c.value);
  EXPECT_EQ(root->read(u"a"), c.value);
  std::string saved = doc->saveToBytes();
  EXPECT_NE(saved.find(std::string("<a>") + c.written + "</a>"), std::string::npos) << saved;

  Ref<ITestNode> again = testnodes::testRoot(TXMLDocument::loadFromMemory(saved));
  EXPECT_EQ(again->read(u"a"), c.value);
  EXPECT_EQ(again->readAttr(u"v"), c.value);
}

// In content, only <, & and > are escaped, while quotes, line feed and tab are saved as they are.
// A carriage return becomes &#13;, so parsing again does not turn \r\n into \n, which is the XML
// rule for line ends.
INSTANTIATE_TEST_SUITE_P(
    All, EscapeTest,
    testing::Values(Escape{"LessThan", u"a<b", "a&lt;b"}, Escape{"Ampersand", u"R&D", "R&amp;D"},
                    Escape{"LookAlikeReference", u"&amp;", "&amp;amp;"}, Escape{"GreaterThan", u"]]>", "]]&gt;"},
                    Escape{"Markup", u"<b>x</b>", "&lt;b&gt;x&lt;/b&gt;"}, Escape{"Quotes", u"\"a\" 'b'", "\"a\" 'b'"},
                    Escape{"LineBreakAndTab", u"1\n2\t3", "1\n2\t3"}, Escape{"CarriageReturn", u"1\r\n2", "1&#13;\n2"},
                    Escape{"Accents", u"Conceição", "Concei\xC3\xA7\xC3\xA3o"},
                    Escape{"BeyondTheBasicPlane", u"\U0001F4C4", "\xF0\x9F\x93\x84"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
