/*
 * Maps the ConsCad request onto XML nodes: TXMLTConsCad is the root and TXMLInfCons its infCons
 * child. Each class answers its own interface's IID in queryInterface and passes any other IID to
 * TXMLNode. versao is read and written as an attribute of the root, and the five infCons values as
 * the text of child elements. NewConsCad and LoadConsCad bind the root with the same name, class
 * and namespace.
 */
#include "documents/consCad_v200.h"

#include "documents/nfe_namespace.h"
#include "platform/xml/xmldocument.h"

namespace consCad_v200 {

// Registers TXMLInfCons for infCons before the base's afterConstruction runs. TXMLInfCons's
// queryInterface answers IXMLInfCons, the interface that Get_infCons asks childAs for.
void TXMLTConsCad::afterConstruction() {
  registerChildNode(u"infCons", &nodeClass<TXMLInfCons>);
  TXMLNode::afterConstruction();
}

void* TXMLTConsCad::queryInterface(const TGUID& iid) {
  if (iid == IXMLTConsCad::IID) return static_cast<IXMLTConsCad*>(this);
  return TXMLNode::queryInterface(iid);
}

std::u16string TXMLTConsCad::Get_versao() { return attributeValue(u"versao"); }
Ref<IXMLInfCons> TXMLTConsCad::Get_infCons() { return childAs<IXMLInfCons>(u"infCons"); }
void TXMLTConsCad::Set_versao(const std::u16string& value) { setAttributeValue(u"versao", value); }

void* TXMLInfCons::queryInterface(const TGUID& iid) {
  if (iid == IXMLInfCons::IID) return static_cast<IXMLInfCons*>(this);
  return TXMLNode::queryInterface(iid);
}

std::u16string TXMLInfCons::Get_xServ() { return childText(u"xServ"); }
std::u16string TXMLInfCons::Get_UF() { return childText(u"UF"); }
std::u16string TXMLInfCons::Get_IE() { return childText(u"IE"); }
std::u16string TXMLInfCons::Get_CNPJ() { return childText(u"CNPJ"); }
std::u16string TXMLInfCons::Get_CPF() { return childText(u"CPF"); }
void TXMLInfCons::Set_xServ(const std::u16string& value) { setChildText(u"xServ", value); }
void TXMLInfCons::Set_UF(const std::u16string& value) { setChildText(u"UF", value); }
void TXMLInfCons::Set_IE(const std::u16string& value) { setChildText(u"IE", value); }
void TXMLInfCons::Set_CNPJ(const std::u16string& value) { setChildText(u"CNPJ", value); }
void TXMLInfCons::Set_CPF(const std::u16string& value) { setChildText(u"CPF", value); }

Ref<IXMLTConsCad> NewConsCad() {
  Ref<TXMLDocument> doc = TXMLDocument::create(u"1.0");
  return interfaceCast<IXMLTConsCad>(doc->bindRoot(u"ConsCad", &nodeClass<TXMLTConsCad>, NFeNamespaceURI));
}

Ref<IXMLTConsCad> LoadConsCad(const std::u16string& fileName) {
  Ref<TXMLDocument> doc = TXMLDocument::loadFromFile(fileName);
  return interfaceCast<IXMLTConsCad>(doc->bindRoot(u"ConsCad", &nodeClass<TXMLTConsCad>, NFeNamespaceURI));
}

}  // namespace consCad_v200
