/*
 * Maps the retConsCad response onto XML nodes along its nesting: the root TXMLTRetConsCad, its
 * infCons child TXMLInfCons, the infCad records held in a TXMLInfCadList, and each record's ender
 * address TXMLTEndereco. Each class's afterConstruction registers the classes for the children it
 * reaches, so the chain from root to address is set up one level at a time as nodes are built.
 * Values are child element text, except the root's versao.
 */
#include "documents/retConsCad_v200.h"

#include "documents/nfe_namespace.h"
#include "platform/xml/xmldocument.h"

namespace retConsCad_v200 {

// Registers TXMLInfCons for infCons. Its queryInterface answers IXMLInfCons::IID, which is what
// Get_infCons asks childAs for.
void TXMLTRetConsCad::afterConstruction() {
  registerChildNode(u"infCons", &nodeClass<TXMLInfCons>);
  TXMLNode::afterConstruction();
}

// The static_cast moves this to the IXMLTRetConsCad subobject. Under multiple inheritance that
// address differs from the TXMLNode part, so the returned void* can be used as that interface. Any
// other iid goes to TXMLNode. The other queryInterface overrides follow the same pattern.
void* TXMLTRetConsCad::queryInterface(const TGUID& iid) {
  if (iid == IXMLTRetConsCad::IID) return static_cast<IXMLTRetConsCad*>(this);
  return TXMLNode::queryInterface(iid);
}

// versao is an attribute of the root; every other value in this file is the text of a child
// element.
std::u16string TXMLTRetConsCad::Get_versao() { return attributeValue(u"versao"); }
Ref<IXMLInfCons> TXMLTRetConsCad::Get_infCons() { return childAs<IXMLInfCons>(u"infCons"); }
void TXMLTRetConsCad::Set_versao(const std::u16string& value) { setAttributeValue(u"versao", value); }

// Besides registering TXMLInfCad for infCad, builds one collection for the infCad elements, with
// IXMLInfCad::IID as its item interface, and keeps it in infCad_ for Get_infCad. If the collection
// object does not answer IXMLInfCadList::IID, EIntfCastError is thrown before the base's
// afterConstruction runs, so construction never returns normally with infCad_ null.
void TXMLInfCons::afterConstruction() {
  registerChildNode(u"infCad", &nodeClass<TXMLInfCad>);
  TXMLNode* list = createCollection(&nodeClass<TXMLInfCadList>, IXMLInfCad::IID, u"infCad");
  infCad_ = static_cast<IXMLInfCadList*>(list->queryInterface(IXMLInfCadList::IID));
  if (!infCad_) throw EIntfCastError("Interface not supported");
  TXMLNode::afterConstruction();
}

void* TXMLInfCons::queryInterface(const TGUID& iid) {
  if (iid == IXMLInfCons::IID) return static_cast<IXMLInfCons*>(this);
  return TXMLNode::queryInterface(iid);
}

// These are the nine infCons values, in the order of infConsFields in retConsCad_fields.h, which
// pairs each getter with its setter under the element name both use.
std::u16string TXMLInfCons::Get_verAplic() { return childText(u"verAplic"); }
std::u16string TXMLInfCons::Get_cStat() { return childText(u"cStat"); }
std::u16string TXMLInfCons::Get_xMotivo() { return childText(u"xMotivo"); }
std::u16string TXMLInfCons::Get_UF() { return childText(u"UF"); }
std::u16string TXMLInfCons::Get_IE() { return childText(u"IE"); }
std::u16string TXMLInfCons::Get_CNPJ() { return childText(u"CNPJ"); }
std::u16string TXMLInfCons::Get_CPF() { return childText(u"CPF"); }
std::u16string TXMLInfCons::Get_dhCons() { return childText(u"dhCons"); }
std::u16string TXMLInfCons::Get_cUF() { return childText(u"cUF"); }
void TXMLInfCons::Set_verAplic(const std::u16string& value) { setChildText(u"verAplic", value); }
void TXMLInfCons::Set_cStat(const std::u16string& value) { setChildText(u"cStat", value); }
void TXMLInfCons::Set_xMotivo(const std::u16string& value) { setChildText(u"xMotivo", value); }
void TXMLInfCons::Set_UF(const std::u16string& value) { setChildText(u"UF", value); }
void TXMLInfCons::Set_IE(const std::u16string& value) { setChildText(u"IE", value); }
void TXMLInfCons::Set_CNPJ(const std::u16string& value) { setChildText(u"CNPJ", value); }
void TXMLInfCons::Set_CPF(const std::u16string& value) { setChildText(u"CPF", value); }
void TXMLInfCons::Set_dhCons(const std::u16string& value) { setChildText(u"dhCons", value); }
void TXMLInfCons::Set_cUF(const std::u16string& value) { setChildText(u"cUF", value); }
// Returns the collection made once in afterConstruction, wrapped with ref(); no new list is built
// per call, so every caller sees the same records.
Ref<IXMLInfCadList> TXMLInfCons::Get_infCad() { return Ref<IXMLInfCadList>(ref(), infCad_); }

// Registers TXMLTEndereco for ender; that class answers IXMLTEndereco::IID, which Get_ender asks
// childAs for.
void TXMLInfCad::afterConstruction() {
  registerChildNode(u"ender", &nodeClass<TXMLTEndereco>);
  TXMLNode::afterConstruction();
}

void* TXMLInfCad::queryInterface(const TGUID& iid) {
  if (iid == IXMLInfCad::IID) return static_cast<IXMLInfCad*>(this);
  return TXMLNode::queryInterface(iid);
}

// These are the sixteen record values, read and written as the text of child elements named like
// the methods, in the order infCadFields lists them.
std::u16string TXMLInfCad::Get_IE() { return childText(u"IE"); }
std::u16string TXMLInfCad::Get_CNPJ() { return childText(u"CNPJ"); }
std::u16string TXMLInfCad::Get_CPF() { return childText(u"CPF"); }
std::u16string TXMLInfCad::Get_UF() { return childText(u"UF"); }
std::u16string TXMLInfCad::Get_cSit() { return childText(u"cSit"); }
std::u16string TXMLInfCad::Get_indCredNFe() { return childText(u"indCredNFe"); }
std::u16string TXMLInfCad::Get_indCredCTe() { return childText(u"indCredCTe"); }
std::u16string TXMLInfCad::Get_xNome() { return childText(u"xNome"); }
std::u16string TXMLInfCad::Get_xFant() { return childText(u"xFant"); }
std::u16string TXMLInfCad::Get_xRegApur() { return childText(u"xRegApur"); }
std::u16string TXMLInfCad::Get_CNAE() { return childText(u"CNAE"); }
std::u16string TXMLInfCad::Get_dIniAtiv() { return childText(u"dIniAtiv"); }
std::u16string TXMLInfCad::Get_dUltSit() { return childText(u"dUltSit"); }
std::u16string TXMLInfCad::Get_dBaixa() { return childText(u"dBaixa"); }
std::u16string TXMLInfCad::Get_IEUnica() { return childText(u"IEUnica"); }
std::u16string TXMLInfCad::Get_IEAtual() { return childText(u"IEAtual"); }
void TXMLInfCad::Set_IE(const std::u16string& value) { setChildText(u"IE", value); }
void TXMLInfCad::Set_CNPJ(const std::u16string& value) { setChildText(u"CNPJ", value); }
void TXMLInfCad::Set_CPF(const std::u16string& value) { setChildText(u"CPF", value); }
void TXMLInfCad::Set_UF(const std::u16string& value) { setChildText(u"UF", value); }
void TXMLInfCad::Set_cSit(const std::u16string& value) { setChildText(u"cSit", value); }
void TXMLInfCad::Set_indCredNFe(const std::u16string& value) { setChildText(u"indCredNFe", value); }
void TXMLInfCad::Set_indCredCTe(const std::u16string& value) { setChildText(u"indCredCTe", value); }
void TXMLInfCad::Set_xNome(const std::u16string& value) { setChildText(u"xNome", value); }
void TXMLInfCad::Set_xFant(const std::u16string& value) { setChildText(u"xFant", value); }
void TXMLInfCad::Set_xRegApur(const std::u16string& value) { setChildText(u"xRegApur", value); }
void TXMLInfCad::Set_CNAE(const std::u16string& value) { setChildText(u"CNAE", value); }
void TXMLInfCad::Set_dIniAtiv(const std::u16string& value) { setChildText(u"dIniAtiv", value); }
void TXMLInfCad::Set_dUltSit(const std::u16string& value) { setChildText(u"dUltSit", value); }
void TXMLInfCad::Set_dBaixa(const std::u16string& value) { setChildText(u"dBaixa", value); }
void TXMLInfCad::Set_IEUnica(const std::u16string& value) { setChildText(u"IEUnica", value); }
void TXMLInfCad::Set_IEAtual(const std::u16string& value) { setChildText(u"IEAtual", value); }
Ref<IXMLTEndereco> TXMLInfCad::Get_ender() { return childAs<IXMLTEndereco>(u"ender"); }

// Answers IXMLInfCadList::IID itself and leaves every other iid to TXMLNodeCollection.
// TXMLInfCons::afterConstruction throws when this lookup returns null.
void* TXMLInfCadList::queryInterface(const TGUID& iid) {
  if (iid == IXMLInfCadList::IID) return static_cast<IXMLInfCadList*>(this);
  return TXMLNodeCollection::queryInterface(iid);
}

// Add passes -1 to addItem where Insert passes the caller's Index. Both cast the new node to
// IXMLInfCad, the item interface the collection was created with.
Ref<IXMLInfCad> TXMLInfCadList::Add() { return interfaceCast<IXMLInfCad>(addItem(-1)); }
Ref<IXMLInfCad> TXMLInfCadList::Insert(int32_t Index) { return interfaceCast<IXMLInfCad>(addItem(Index)); }
// Reads an existing record by position through Get_Node; no node is added.
Ref<IXMLInfCad> TXMLInfCadList::Get_Item(int32_t Index) { return interfaceCast<IXMLInfCad>(Get_Node(Index)); }

void* TXMLTEndereco::queryInterface(const TGUID& iid) {
  if (iid == IXMLTEndereco::IID) return static_cast<IXMLTEndereco*>(this);
  return TXMLNode::queryInterface(iid);
}

// These are the seven address values, each the text of a child element of ender, in the order
// enderFields lists them.
std::u16string TXMLTEndereco::Get_xLgr() { return childText(u"xLgr"); }
std::u16string TXMLTEndereco::Get_nro() { return childText(u"nro"); }
std::u16string TXMLTEndereco::Get_xCpl() { return childText(u"xCpl"); }
std::u16string TXMLTEndereco::Get_xBairro() { return childText(u"xBairro"); }
std::u16string TXMLTEndereco::Get_cMun() { return childText(u"cMun"); }
std::u16string TXMLTEndereco::Get_xMun() { return childText(u"xMun"); }
std::u16string TXMLTEndereco::Get_CEP() { return childText(u"CEP"); }
void TXMLTEndereco::Set_xLgr(const std::u16string& value) { setChildText(u"xLgr", value); }
void TXMLTEndereco::Set_nro(const std::u16string& value) { setChildText(u"nro", value); }
void TXMLTEndereco::Set_xCpl(const std::u16string& value) { setChildText(u"xCpl", value); }
void TXMLTEndereco::Set_xBairro(const std::u16string& value) { setChildText(u"xBairro", value); }
void TXMLTEndereco::Set_cMun(const std::u16string& value) { setChildText(u"cMun", value); }
void TXMLTEndereco::Set_xMun(const std::u16string& value) { setChildText(u"xMun", value); }
void TXMLTEndereco::Set_CEP(const std::u16string& value) { setChildText(u"CEP", value); }

// The file is parsed first. Its root is then bound as retConsCad in the NFe namespace with
// TXMLTRetConsCad, which starts the chain of registrations above, and the result is cast to
// IXMLTRetConsCad.
Ref<IXMLTRetConsCad> LoadRetConsCad(const std::u16string& fileName) {
  Ref<TXMLDocument> doc = TXMLDocument::loadFromFile(fileName);
  return interfaceCast<IXMLTRetConsCad>(doc->bindRoot(u"retConsCad", &nodeClass<TXMLTRetConsCad>, NFeNamespaceURI));
}

}  // namespace retConsCad_v200
