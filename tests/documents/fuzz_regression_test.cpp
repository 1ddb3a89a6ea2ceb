// Requests that once broke the document layer under the fuzzer, each kept as
// a file of its own: every one must load and save again, or be refused with
// the layer's own error, and never give a file that cannot be read back.
#include "documents/consCad_v200.h"
#include "platform/xml/xmldocument.h"
#include "xml/test_files.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace consCad_v200;

std::u16string fixture(const char* name) { return testfiles::u16(testfiles::fixture("fuzz") / name); }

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

}  // namespace
