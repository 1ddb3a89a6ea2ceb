// What the fuzz targets once found in the document layer, each test named
// after the fault, most with the input as a file of its own: every document
// must load and save again, or be refused with the layer's own error, and
// never give a file that cannot be read back or reads back otherwise.
#include "documents/consCad_v200.h"
#include "documents/retConsCad_v200.h"
#include "platform/xml/xmldocument.h"
#include "support/documents.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace consCad_v200;
using testfiles::loadRequest;


std::u16string fixture(const char* name) { return testfiles::u16(testfiles::fixture("fuzz") / name); }


// The document saved and loaded again as a request, or null where the save
// refused with EXMLDocError. A saved file that does not load fails the test.
Ref<IXMLTConsCad> savedAndReloaded(const Ref<IXMLNode>& node) {
  std::string bytes;
  try {
    bytes = node->ownerDocument()->saveToBytes();
  } catch (const EXMLDocError&) {
    return nullptr;
  }
  try {
    return loadRequest(bytes);
  } catch (const std::exception& e) {
    ADD_FAILURE() << "the saved file does not load: " << e.what() << "\n" << bytes;
    return nullptr;
  }
}

// The first child node of that kind under node, or null.
Ref<IXMLNode> firstOfKind(const Ref<IXMLNode>& node, TNodeType kind) {
  Ref<IXMLNodeList> children = node->childNodes();
  for (int32_t i = 0; i < children->count(); ++i)
    if (children->at(i)->nodeType() == kind) return children->at(i);
  return nullptr;
}

TEST(FuzzRegression, EntityReferenceListsNoAttributesOfItsDeclaration) {
  Ref<IXMLTConsCad> root = LoadConsCad(fixture("attribute_list_of_entity_declaration.xml"));
  Ref<IXMLNode> uf = root->Get_infCons()->childNodes()->find(u"UF");
  ASSERT_TRUE(uf);
  Ref<IXMLNode> reference = uf->childNodes()->at(0);
  ASSERT_EQ(reference->nodeType(), TNodeType::EntityRef);
  // The declaration belongs to the DTD: the reference holds no child.
  EXPECT_EQ(reference->childNodes()->count(), 0);
  EXPECT_FALSE(reference->hasChildNodes());
  for (int32_t i = 0, n = reference->childNodes()->count(); i < n; ++i) {
    Ref<IXMLNode> inner = reference->childNodes()->at(i);
    EXPECT_EQ(inner->attributeNodes()->count(), 0);
    EXPECT_FALSE(inner->attributeNodes()->find(u"versao"));
    EXPECT_THROW(inner->attributeNodes()->findOrCreate(u"versao"), EXMLDocError);
  }
}

TEST(FuzzRegression, EncodingNoConverterOfOursKnowsIsRefusedAtLoad) {
  EXPECT_THROW(LoadConsCad(fixture("request_encoding_only_icu_knows_saved_broken.xml")), EDOMParseError);
}

TEST(FuzzRegression, NamespaceUriHoldingLessThanIsNotSavedUnreadable) {
  testfiles::TempDir dir;
  Ref<IXMLTConsCad> root = LoadConsCad(fixture("request_namespace_uri_with_less_than_saved_unescaped.xml"));
  EXPECT_EQ(root->Get_infCons()->Get_UF(), u"SP");
  const std::string target = (dir.path() / "saved.xml").string();
  EXPECT_THROW(root->ownerDocument()->saveToFile(toUtf16(target)), EXMLDocError);
  EXPECT_FALSE(std::filesystem::exists(target));
}

TEST(FuzzRegression, EncodingThatHidesTheDeclarationIsNotWritten) {
  testfiles::TempDir dir;
  Ref<IXMLTConsCad> root = LoadConsCad(fixture("request_saved_in_utf7_does_not_reload.xml"));
  EXPECT_EQ(root->Get_infCons()->Get_UF(), u"SP");
  const std::string target = (dir.path() / "saved.xml").string();
  EXPECT_THROW(root->ownerDocument()->saveToFile(toUtf16(target)), EXMLDocError);
  EXPECT_FALSE(std::filesystem::exists(target));
}

TEST(FuzzRegression, WhiteSpaceOnlyContentIsNotKeptAtLoad) {
  testfiles::TempDir dir;
  Ref<IXMLTConsCad> root = LoadConsCad(fixture("request_white_space_only_infcons_kept_at_load.xml"));
  Ref<IXMLNode> infCons = root->childNodes()->find(u"infCons");
  ASSERT_TRUE(infCons);
  EXPECT_FALSE(infCons->hasChildNodes());
  // Reads that create elements give the same file however often it is saved.
  root->Get_infCons()->Get_IE();
  const std::string first = root->ownerDocument()->saveToBytes();
  const std::string target = (dir.path() / "saved.xml").string();
  root->ownerDocument()->saveToFile(toUtf16(target));
  Ref<IXMLTConsCad> again = LoadConsCad(toUtf16(target));
  again->Get_infCons()->Get_IE();
  EXPECT_EQ(again->ownerDocument()->saveToBytes(), first);
}

// Fault: reading an attribute value substituted its entity references, in
// time that grows with the square of the expansion (here 100 000 characters
// from a file of 3 KB; a slightly larger file froze the program).
TEST(FuzzRegression, EntityReferencesInAnAttributeValueAreNotExpanded) {
  Ref<IXMLTConsCad> root = LoadConsCad(fixture("attribute_value_entity_references_expanded.xml"));
  EXPECT_THROW(root->Get_versao(), EXMLDocError);
  EXPECT_THROW(root->attributeNodes()->find(u"versao")->text(), EXMLDocError);
  EXPECT_EQ(root->Get_infCons()->Get_UF(), u"SP");
}

// Fault: text() of an entity reference node substituted the entity, nested
// ones included (3 000 characters from a file of 400 bytes).
TEST(FuzzRegression, EntityReferenceNodeIsNotExpanded) {
  Ref<IXMLTConsCad> root = LoadConsCad(fixture("entity_reference_text_expanded.xml"));
  Ref<IXMLNode> reference = root->childNodes()->find(u"infCons")->childNodes()->find(u"UF")->childNodes()->at(0);
  ASSERT_EQ(reference->nodeType(), TNodeType::EntityRef);
  try {
    EXPECT_LT(reference->text().size(), 100u);
  } catch (const EXMLDocError&) {
  }
  EXPECT_THROW(root->Get_infCons()->Get_UF(), EXMLDocError);
}

TEST(FuzzRegression, CharacterReferencesInAnAttributeValueStillRead) {
  Ref<IXMLTConsCad> root =
      loadRequest("<ConsCad xmlns=\"" NFE_NS "\" versao=\"&#50;.&#x30;&lt;&amp;&gt;&quot;&apos;\"/>");
  EXPECT_EQ(root->Get_versao(), u"2.0<&>\"'");
}

// Fault: the child list of a node that holds no children (text, entity
// reference, comment, instruction, CDATA) let the creating look-up put an
// element under it, which libxml2 freed or merged (use after free), or
// wrote into the DTD (the saved file did not load).
TEST(FuzzRegression, NodesThatHoldNoChildrenGetNone) {
  Ref<IXMLTConsCad> root = LoadConsCad(fixture("child_lists_of_nodes_that_hold_no_children.xml"));
  Ref<IXMLNode> infCons = root->childNodes()->find(u"infCons");
  ASSERT_TRUE(infCons);
  const std::vector<std::pair<const char*, Ref<IXMLNode>>> nodes = {
      {"text", infCons->childNodes()->find(u"xServ")->childNodes()->at(0)},
      {"entity reference", infCons->childNodes()->find(u"UF")->childNodes()->at(0)},
      {"comment", firstOfKind(infCons, TNodeType::Comment)},
      {"instruction", firstOfKind(infCons, TNodeType::ProcessingInstr)},
      {"cdata", infCons->childNodes()->find(u"IE")->childNodes()->at(0)}};
  for (const auto& [kind, node] : nodes) {
    SCOPED_TRACE(kind);
    ASSERT_TRUE(node);
    EXPECT_THROW(node->childNodes()->findOrCreate(u"xServ"), EXMLDocError);
    EXPECT_EQ(node->childNodes()->count(), 0);
  }
  EXPECT_EQ(root->Get_infCons()->Get_xServ(), u"CONS-CAD");
  EXPECT_EQ(root->Get_infCons()->Get_IE(), u"123");
  Ref<IXMLTConsCad> again = savedAndReloaded(root);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->Get_infCons()->Get_xServ(), u"CONS-CAD");
  EXPECT_EQ(again->Get_infCons()->childNodes()->find(u"UF")->childNodes()->at(0)->nodeType(), TNodeType::EntityRef);
}

// Fault: writing an attribute freed the text node inside it while a node
// object still wrapped it; reading that object was a use after free.
TEST(FuzzRegression, TextInsideAnAttributeStaysUsableAfterWrites) {
  Ref<IXMLTConsCad> root = loadRequest("<ConsCad xmlns=\"" NFE_NS "\" versao=\"2.00\"/>");
  Ref<IXMLNode> versao = root->attributeNodes()->find(u"versao");
  Ref<IXMLNodeList> inside = versao->childNodes();
  Ref<IXMLNode> text = inside->count() > 0 ? inside->at(0) : nullptr;
  root->Set_versao(u"3.00");
  versao->setText(u"4.00");
  root->setAttribute(u"versao", u"5.00");
  EXPECT_EQ(root->Get_versao(), u"5.00");
  EXPECT_EQ(versao->text(), u"5.00");
  if (text) {
    EXPECT_EQ(text->nodeType(), TNodeType::Text);
    const std::u16string held = text->text();
    EXPECT_TRUE(held == u"2.00" || held == u"5.00") << toUtf8(held);
  }
}

// Fault: setText on an attribute taken out of its element was lost (and
// leaked); it must take the text and stay out of the element.
TEST(FuzzRegression, RemovedAttributeTakesItsNewText) {
  Ref<IXMLTConsCad> root = loadRequest("<ConsCad xmlns=\"" NFE_NS "\" versao=\"2.00\"/>");
  Ref<IXMLNode> versao = root->attributeNodes()->find(u"versao");
  root->attributeNodes()->remove(versao);
  versao->setText(u"3.00");
  EXPECT_EQ(versao->text(), u"3.00");
  EXPECT_FALSE(root->attribute(u"versao"));
  EXPECT_EQ(root->attributeNodes()->count(), 0);
}

// Fault: on a root holding only q:versao, Set_versao added a second,
// unprefixed versao that Get_versao never read.
TEST(FuzzRegression, VersaoIsWrittenWhereItIsRead) {
  Ref<IXMLTConsCad> root = loadRequest("<ConsCad xmlns=\"" NFE_NS "\" xmlns:q=\"" NFE_NS "\" q:versao=\"1.00\"/>");
  EXPECT_EQ(root->Get_versao(), u"1.00");
  root->Set_versao(u"2.00");
  EXPECT_EQ(root->Get_versao(), u"2.00");
  EXPECT_EQ(root->attributeNodes()->count(), 1);
}

// Fault: the creating look-up of "xmlns" in an attribute list made a second,
// empty declaration, saved as xmlns="..." xmlns="" (not well-formed), or
// moved the element into another namespace when the file was read again.
TEST(FuzzRegression, AttributeListCannotDuplicateANamespaceDeclaration) {
  for (bool onRoot : {true, false}) {
    SCOPED_TRACE(onRoot ? "root" : "infCons");
    Ref<IXMLTConsCad> root =
        loadRequest("<ConsCad xmlns=\"" NFE_NS "\" versao=\"2.00\"><infCons><UF>SP</UF></infCons></ConsCad>");
    Ref<IXMLNode> node = onRoot ? Ref<IXMLNode>(root) : root->childNodes()->find(u"infCons");
    try {
      node->attributeNodes()->findOrCreate(u"xmlns");
    } catch (const EXMLDocError&) {
    }
    Ref<IXMLTConsCad> again = savedAndReloaded(root);
    if (!again) continue;
    EXPECT_EQ(again->namespaceURI(), u"" NFE_NS);
    EXPECT_EQ(again->Get_infCons()->Get_UF(), u"SP");
    EXPECT_EQ(again->Get_infCons()->childNodes()->count(), 1);
  }
}

// Fault: a lone UTF-16 surrogate was silently stored as U+FFFD and saved.
// It must read back as written, or the document must refuse to save.
TEST(FuzzRegression, LoneSurrogateIsNeverReplacedSilently) {
  const std::u16string value = u"x\xDC00y";
  Ref<IXMLTConsCad> root = loadRequest("<ConsCad xmlns=\"" NFE_NS "\" versao=\"2.00\"/>");
  try {
    root->Get_infCons()->Set_UF(value);
  } catch (const EXMLDocError&) {
    return;
  }
  if (root->Get_infCons()->Get_UF() == value) return;
  EXPECT_THROW(root->ownerDocument()->saveToBytes(), EXMLDocError);
}

// Fault: a value holding U+0000 was cut there without a word (u"a\0b" read
// "a"). It must be refused, or kept whole and then refused by the save, as
// XML cannot hold that character.
TEST(FuzzRegression, ValueHoldingNulIsNotCutSilently) {
  const std::u16string value(u"a\0b", 3);
  const std::vector<std::pair<const char*, std::function<std::u16string(const Ref<IXMLTConsCad>&, bool)>>> places = {
      {"element", [&](const Ref<IXMLTConsCad>& r, bool write) {
         if (write) r->Get_infCons()->Set_UF(value);
         return r->Get_infCons()->Get_UF();
       }},
      {"attribute", [&](const Ref<IXMLTConsCad>& r, bool write) {
         if (write) r->Set_versao(value);
         return r->Get_versao();
       }}};
  for (const auto& [place, access] : places) {
    SCOPED_TRACE(place);
    Ref<IXMLTConsCad> root = loadRequest("<ConsCad xmlns=\"" NFE_NS "\" versao=\"2.00\"/>");
    try {
      access(root, true);
    } catch (const EXMLDocError&) {
      continue;
    }
    EXPECT_EQ(access(root, false), value);
    EXPECT_THROW(root->ownerDocument()->saveToBytes(), EXMLDocError);
  }
}

// A write that a save cannot hold faithfully: the save must refuse with
// EXMLDocError, or the file must load again to the same names and texts.
struct UnfaithfulSave {
  const char* name;
  std::function<void(const Ref<IXMLTConsCad>&)> write;  // may refuse with EXMLDocError
  friend void PrintTo(const UnfaithfulSave& c, std::ostream* os) { *os << c.name; }
};

// The root's attributes and every node under infCons, with names and texts.
std::string shape(const Ref<IXMLNode>& root) {
  std::string out;
  Ref<IXMLNodeList> attributes = root->attributeNodes();
  for (int32_t i = 0; i < attributes->count(); ++i)
    out += "@" + toUtf8(attributes->at(i)->nodeName()) + "=" + toUtf8(attributes->at(i)->text()) + " ";
  std::function<void(const Ref<IXMLNode>&)> under = [&](const Ref<IXMLNode>& node) {
    Ref<IXMLNodeList> children = node->childNodes();
    for (int32_t i = 0; i < children->count(); ++i) {
      Ref<IXMLNode> c = children->at(i);
      out += "{" + toUtf8(c->namespaceURI()) + "}" + toUtf8(c->nodeName());
      if (c->nodeType() == TNodeType::Element) {
        out += "(";
        under(c);
        out += ")";
      } else {
        out += "=[" + toUtf8(c->text()) + "]";
      }
      out += " ";
    }
  };
  if (Ref<IXMLNode> infCons = root->childNodes()->find(u"infCons")) under(infCons);
  return out;
}

class UnfaithfulSaveTest : public testing::TestWithParam<UnfaithfulSave> {};

TEST_P(UnfaithfulSaveTest, IsRefusedOrReadsBackTheSame) {
  Ref<IXMLTConsCad> root = LoadConsCad(fixture("comment_instruction_cdata_saved_otherwise.xml"));
  try {
    GetParam().write(root);
  } catch (const EXMLDocError&) {
    return;
  }
  const std::string before = shape(root);
  if (Ref<IXMLTConsCad> again = savedAndReloaded(root)) {
    EXPECT_EQ(shape(again), before);
  }
}

Ref<IXMLNode> infConsOf(const Ref<IXMLTConsCad>& root) { return root->childNodes()->find(u"infCons"); }
void setTextOf(const Ref<IXMLTConsCad>& root, TNodeType kind, const std::u16string& value) {
  Ref<IXMLNode> infCons = infConsOf(root);
  Ref<IXMLNode> node = kind == TNodeType::CData ? infCons->childNodes()->find(u"IE")->childNodes()->at(0)
                                                : firstOfKind(infCons, kind);
  node->setText(value);
}

INSTANTIATE_TEST_SUITE_P(
    All, UnfaithfulSaveTest,
    testing::Values(
        UnfaithfulSave{"CommentHoldingTwoHyphens",
                       [](const auto& r) { setTextOf(r, TNodeType::Comment, u"a--b"); }},
        UnfaithfulSave{"CommentEndingInAHyphen", [](const auto& r) { setTextOf(r, TNodeType::Comment, u"a-"); }},
        UnfaithfulSave{"CommentHoldingACarriageReturn",
                       [](const auto& r) { setTextOf(r, TNodeType::Comment, u"a\r\nb"); }},
        UnfaithfulSave{"InstructionHoldingItsEnd",
                       [](const auto& r) { setTextOf(r, TNodeType::ProcessingInstr, u"a?>b"); }},
        UnfaithfulSave{"InstructionBeginningWithWhiteSpace",
                       [](const auto& r) { setTextOf(r, TNodeType::ProcessingInstr, u"\tx"); }},
        UnfaithfulSave{"CDataHoldingItsEnd", [](const auto& r) { setTextOf(r, TNodeType::CData, u"1]]>2"); }},
        UnfaithfulSave{"CDataHoldingACarriageReturn",
                       [](const auto& r) { setTextOf(r, TNodeType::CData, u"1\r\n2"); }},
        UnfaithfulSave{"ElementNamedWithASpace",
                       [](const auto& r) { infConsOf(r)->childNodes()->findOrCreate(u"a b"); }},
        UnfaithfulSave{"ElementNamedEmpty", [](const auto& r) { infConsOf(r)->childNodes()->findOrCreate(u""); }},
        UnfaithfulSave{"ElementWithAPrefixDeclaredNowhere",
                       [](const auto& r) { infConsOf(r)->childNodes()->findOrCreate(u"q:UF"); }},
        UnfaithfulSave{"AttributeNamedEmpty", [](const auto& r) { r->setAttribute(u"", u"x"); }},
        UnfaithfulSave{"AttributeNameHoldingMarkup", [](const auto& r) { r->setAttribute(u"x=\"1\" y", u"2"); }},
        UnfaithfulSave{"AttributeListCreatingAnEmptyName",
                       [](const auto& r) { infConsOf(r)->attributeNodes()->findOrCreate(u""); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Fault: a file loaded without an XML declaration was saved with one.
TEST(FuzzRegression, DeclarationStaysAsLoaded) {
  Ref<IXMLTConsCad> root = LoadConsCad(fixture("request_without_declaration_saved_with_one.xml"));
  EXPECT_EQ(root->Get_infCons()->Get_UF(), u"SP");
  EXPECT_EQ(root->ownerDocument()->saveToBytes().rfind("<?xml", 0), std::string::npos);
}

// Fault: toUtf16 dropped the character after a cut-off sequence, let an
// encoded surrogate through, and made U+0000 of an overlong form. Malformed
// UTF-8 may be refused, or each damaged place shown as U+FFFD; every
// well-formed character stays.
TEST(FuzzRegression, MalformedUtf8LosesNoCharacter) {
  const std::string bytes =
      testfiles::readFile(testfiles::fixture("fuzz") / "utf8_malformed_sequences_lose_characters.txt");
  std::u16string text;
  try {
    text = toUtf16(bytes);
  } catch (const std::exception&) {
    return;
  }
  std::u16string kept;
  for (char16_t c : text) {
    EXPECT_FALSE(c >= 0xD800 && c <= 0xDFFF) << "a surrogate came through";
    EXPECT_NE(c, u'\0');
    if (c != u'\uFFFD') kept += c;
  }
  EXPECT_EQ(kept, u"<a>ABCD</a>\n");
  EXPECT_NE(text.find(u'\uFFFD'), std::u16string::npos);
}

}  // namespace
