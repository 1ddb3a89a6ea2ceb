// The interface identifiers of both units, and the units kept apart.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "documents/consCad_v200.h"
#include "documents/retConsCad_v200.h"
#include "platform/xml/xmldocument.h"
#include "support/test_files.h"

namespace {

// One parameter row: a display name, the interface's IID constant taken from its unit, and the
// text that IID must print as. PrintTo makes gtest show only the name for a failing case, not the
// struct's raw bytes.
struct Identifier {
  const char* name;
  TGUID iid;
  const char* text;
  friend void PrintTo(const Identifier& c, std::ostream* os) { *os << c.name; }
};

class IdentifierTest : public testing::TestWithParam<Identifier> {};

// Compares the IID's toString form with the literal, so a change to any interface's IID in either
// unit fails the case named after it.
TEST_P(IdentifierTest, IsTheStandardOne) { EXPECT_EQ(GetParam().iid.toString(), GetParam().text); }

// The lambda turns each row's name into the case name, so the names must be distinct identifiers.
// Both units have an IXMLInfCons, so those two rows carry a Request or Response prefix.
INSTANTIATE_TEST_SUITE_P(
    All, IdentifierTest,
    testing::Values(
        Identifier{"IXMLTConsCad", consCad_v200::IXMLTConsCad::IID, "{32948982-BC01-4CB9-AB36-1E6BD2B20FAC}"},
        Identifier{"RequestIXMLInfCons", consCad_v200::IXMLInfCons::IID, "{2555AB91-3A31-46DB-B0D3-0F804905CFE3}"},
        Identifier{"IXMLTRetConsCad", retConsCad_v200::IXMLTRetConsCad::IID, "{5D2B5C20-D53B-4A69-9410-95F160BB2BDA}"},
        Identifier{"ResponseIXMLInfCons", retConsCad_v200::IXMLInfCons::IID, "{71FDC079-0B52-4CB4-B44C-970511B4C373}"},
        Identifier{"IXMLInfCad", retConsCad_v200::IXMLInfCad::IID, "{833743CE-50CA-4024-8A1C-AE7FDD53EF0D}"},
        Identifier{"IXMLInfCadList", retConsCad_v200::IXMLInfCadList::IID, "{0A3947C5-4281-433F-82A6-4E4F1F815A51}"},
        Identifier{"IXMLTEndereco", retConsCad_v200::IXMLTEndereco::IID, "{7785C2DD-EE5B-4675-A086-8AAEBD5368A8}"}),
    [](const auto& info) { return std::string(info.param.name); });

// A new request tree refuses the response unit's interfaces with EIntfCastError. The same infCons
// node still casts to the request's own IXMLInfCons, so the refusals come from the unit and not
// from the node.
TEST(Units, RequestNodesLackTheResponsesInterfaces) {
  Ref<consCad_v200::IXMLTConsCad> root = consCad_v200::NewConsCad();
  EXPECT_THROW(interfaceCast<retConsCad_v200::IXMLInfCons>(root->Get_infCons()), EIntfCastError);
  EXPECT_THROW(interfaceCast<retConsCad_v200::IXMLTRetConsCad>(root), EIntfCastError);
  EXPECT_NE(interfaceCast<consCad_v200::IXMLInfCons>(root->Get_infCons()), nullptr);
}

TEST(Units, ResponseNodesLackTheRequestsInterfaces) {
  testfiles::TempDir dir;
  testfiles::writeFile(dir / "r.xml",
                       "<retConsCad xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infCons><infCad/></infCons>"
                       "</retConsCad>");
  Ref<retConsCad_v200::IXMLTRetConsCad> root = retConsCad_v200::LoadRetConsCad(testfiles::u16(dir / "r.xml"));
  Ref<retConsCad_v200::IXMLInfCons> infCons = root->Get_infCons();
  EXPECT_THROW(interfaceCast<consCad_v200::IXMLInfCons>(infCons), EIntfCastError);
  EXPECT_THROW(interfaceCast<consCad_v200::IXMLTConsCad>(root), EIntfCastError);
  // Each node answers for its own interface and the platform's, and nothing else.
  Ref<retConsCad_v200::IXMLInfCadList> list = infCons->Get_infCad();
  // queryInterface answers null instead of throwing as interfaceCast does. The list answers for
  // the platform's collection but not for infCons' interface, even though it answers node calls
  // with its owner's element.
  EXPECT_NE(list->queryInterface(IXMLNodeCollection::IID), nullptr);
  EXPECT_EQ(list->queryInterface(retConsCad_v200::IXMLInfCons::IID), nullptr);
  EXPECT_EQ(list->Get_Item(0)->queryInterface(retConsCad_v200::IXMLTEndereco::IID), nullptr);
  EXPECT_NE(list->Get_Item(0)->queryInterface(IXMLNode::IID), nullptr);
}

// Both files are well-formed XML, so each load fails at the root's interface request with
// EIntfCastError, not with a parse error.
TEST(Units, ARequestFileIsNoResponseAndAResponseFileIsNoRequest) {
  testfiles::TempDir dir;
  Ref<consCad_v200::IXMLTConsCad> request = consCad_v200::NewConsCad();
  request->Set_versao(u"2.00");
  request->ownerDocument()->saveToFile(testfiles::u16(dir / "ConsCad.xml"));
  EXPECT_THROW(retConsCad_v200::LoadRetConsCad(testfiles::u16(dir / "ConsCad.xml")), EIntfCastError);
  EXPECT_THROW(consCad_v200::LoadConsCad(testfiles::u16(testfiles::fixture("retConsCad-SP-uma-ocorrencia.xml"))),
               EIntfCastError);
}

}  // namespace
