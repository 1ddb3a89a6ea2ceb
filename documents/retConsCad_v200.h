// The registry-query response retConsCad, schema version 2.00. Only read by
// the program; the write operations belong to the interfaces all the same.
#pragma once

#include "platform/xml/xmlcollection.h"

#include <string>

namespace retConsCad_v200 {

// These forward declarations let the interfaces refer to one another through Ref before each is
// defined. The names are separate from the same-named request classes in consCad_v200, which have
// other members and other IIDs.
class IXMLInfCons;
class IXMLInfCad;
class IXMLInfCadList;
class IXMLTEndereco;

// The root of a response: its versao and its one infCons child.
class IXMLTRetConsCad : public virtual IXMLNode {
 public:
  // TXMLTRetConsCad::queryInterface compares a requested iid against this value. Each interface in
  // this file carries its own IID, and each implementing class answers only its own, passing any
  // other to its base.
  static constexpr TGUID IID = guid("{5D2B5C20-D53B-4A69-9410-95F160BB2BDA}");
  virtual std::u16string Get_versao() = 0;
  virtual Ref<IXMLInfCons> Get_infCons() = 0;
  virtual void Set_versao(const std::u16string& value) = 0;
};

// The status part of a response: nine text values plus the list of taxpayer records. Unlike its
// request namesake it has no xServ, and it adds verAplic, cStat, xMotivo, dhCons and cUF.
class IXMLInfCons : public virtual IXMLNode {
 public:
  static constexpr TGUID IID = guid("{71FDC079-0B52-4CB4-B44C-970511B4C373}");
  virtual std::u16string Get_verAplic() = 0;
  virtual std::u16string Get_cStat() = 0;
  virtual std::u16string Get_xMotivo() = 0;
  virtual std::u16string Get_UF() = 0;
  virtual std::u16string Get_IE() = 0;
  virtual std::u16string Get_CNPJ() = 0;
  virtual std::u16string Get_CPF() = 0;
  virtual std::u16string Get_dhCons() = 0;
  virtual std::u16string Get_cUF() = 0;
  // Returns a collection rather than a single child: the one TXMLInfCons::afterConstruction
  // builds. Records are therefore reached by index through IXMLInfCadList.
  virtual Ref<IXMLInfCadList> Get_infCad() = 0;
  virtual void Set_verAplic(const std::u16string& value) = 0;
  virtual void Set_cStat(const std::u16string& value) = 0;
  virtual void Set_xMotivo(const std::u16string& value) = 0;
  virtual void Set_UF(const std::u16string& value) = 0;
  virtual void Set_IE(const std::u16string& value) = 0;
  virtual void Set_CNPJ(const std::u16string& value) = 0;
  virtual void Set_CPF(const std::u16string& value) = 0;
  virtual void Set_dhCons(const std::u16string& value) = 0;
  virtual void Set_cUF(const std::u16string& value) = 0;
};

// One taxpayer record: sixteen text values and its address. infCadFields lists the values in this
// getter order.
class IXMLInfCad : public virtual IXMLNode {
 public:
  static constexpr TGUID IID = guid("{833743CE-50CA-4024-8A1C-AE7FDD53EF0D}");
  // IE, CNPJ, CPF and UF also appear in IXMLInfCons. Here they are read from each infCad element;
  // there they are read from infCons itself.
  virtual std::u16string Get_IE() = 0;
  virtual std::u16string Get_CNPJ() = 0;
  virtual std::u16string Get_CPF() = 0;
  virtual std::u16string Get_UF() = 0;
  virtual std::u16string Get_cSit() = 0;
  virtual std::u16string Get_indCredNFe() = 0;
  virtual std::u16string Get_indCredCTe() = 0;
  virtual std::u16string Get_xNome() = 0;
  virtual std::u16string Get_xFant() = 0;
  virtual std::u16string Get_xRegApur() = 0;
  virtual std::u16string Get_CNAE() = 0;
  virtual std::u16string Get_dIniAtiv() = 0;
  virtual std::u16string Get_dUltSit() = 0;
  virtual std::u16string Get_dBaixa() = 0;
  virtual std::u16string Get_IEUnica() = 0;
  virtual std::u16string Get_IEAtual() = 0;
  // The address is a single child reached through childAs, not a collection like infCad.
  virtual Ref<IXMLTEndereco> Get_ender() = 0;
  virtual void Set_IE(const std::u16string& value) = 0;
  virtual void Set_CNPJ(const std::u16string& value) = 0;
  virtual void Set_CPF(const std::u16string& value) = 0;
  virtual void Set_UF(const std::u16string& value) = 0;
  virtual void Set_cSit(const std::u16string& value) = 0;
  virtual void Set_indCredNFe(const std::u16string& value) = 0;
  virtual void Set_indCredCTe(const std::u16string& value) = 0;
  virtual void Set_xNome(const std::u16string& value) = 0;
  virtual void Set_xFant(const std::u16string& value) = 0;
  virtual void Set_xRegApur(const std::u16string& value) = 0;
  virtual void Set_CNAE(const std::u16string& value) = 0;
  virtual void Set_dIniAtiv(const std::u16string& value) = 0;
  virtual void Set_dUltSit(const std::u16string& value) = 0;
  virtual void Set_dBaixa(const std::u16string& value) = 0;
  virtual void Set_IEUnica(const std::u16string& value) = 0;
  virtual void Set_IEAtual(const std::u16string& value) = 0;
};

// The typed view of the infCad elements: Add and Insert create records and Get_Item reads one by
// position. Each returns IXMLInfCad.
class IXMLInfCadList : public virtual IXMLNodeCollection {
 public:
  static constexpr TGUID IID = guid("{0A3947C5-4281-433F-82A6-4E4F1F815A51}");
  virtual Ref<IXMLInfCad> Add() = 0;
  // Index is the position passed straight to addItem; Add passes -1 in the same place.
  virtual Ref<IXMLInfCad> Insert(int32_t Index) = 0;
  virtual Ref<IXMLInfCad> Get_Item(int32_t Index) = 0;
};

// The address of a record: seven text values, each an element of ender, in enderFields' order.
class IXMLTEndereco : public virtual IXMLNode {
 public:
  static constexpr TGUID IID = guid("{7785C2DD-EE5B-4675-A086-8AAEBD5368A8}");
  // cMun and CEP are returned as text like the rest; these classes convert nothing to numbers.
  virtual std::u16string Get_xLgr() = 0;
  virtual std::u16string Get_nro() = 0;
  virtual std::u16string Get_xCpl() = 0;
  virtual std::u16string Get_xBairro() = 0;
  virtual std::u16string Get_cMun() = 0;
  virtual std::u16string Get_xMun() = 0;
  virtual std::u16string Get_CEP() = 0;
  virtual void Set_xLgr(const std::u16string& value) = 0;
  virtual void Set_nro(const std::u16string& value) = 0;
  virtual void Set_xCpl(const std::u16string& value) = 0;
  virtual void Set_xBairro(const std::u16string& value) = 0;
  virtual void Set_cMun(const std::u16string& value) = 0;
  virtual void Set_xMun(const std::u16string& value) = 0;
  virtual void Set_CEP(const std::u16string& value) = 0;
};

// Implements the root. Its afterConstruction registers TXMLInfCons for infCons, so the child is
// built as the class that answers IXMLInfCons.
class TXMLTRetConsCad : public TXMLNode, public IXMLTRetConsCad {
 public:
  using TXMLNode::TXMLNode;
  void afterConstruction() override;
  void* queryInterface(const TGUID& iid) override;
  std::u16string Get_versao() override;
  Ref<IXMLInfCons> Get_infCons() override;
  void Set_versao(const std::u16string& value) override;
};

// The only class here with its own state: infCad_, which afterConstruction fills and Get_infCad
// returns.
class TXMLInfCons : public TXMLNode, public IXMLInfCons {
 public:
  using TXMLNode::TXMLNode;
  void afterConstruction() override;
  void* queryInterface(const TGUID& iid) override;
  std::u16string Get_verAplic() override;
  std::u16string Get_cStat() override;
  std::u16string Get_xMotivo() override;
  std::u16string Get_UF() override;
  std::u16string Get_IE() override;
  std::u16string Get_CNPJ() override;
  std::u16string Get_CPF() override;
  std::u16string Get_dhCons() override;
  std::u16string Get_cUF() override;
  Ref<IXMLInfCadList> Get_infCad() override;
  void Set_verAplic(const std::u16string& value) override;
  void Set_cStat(const std::u16string& value) override;
  void Set_xMotivo(const std::u16string& value) override;
  void Set_UF(const std::u16string& value) override;
  void Set_IE(const std::u16string& value) override;
  void Set_CNPJ(const std::u16string& value) override;
  void Set_CPF(const std::u16string& value) override;
  void Set_dhCons(const std::u16string& value) override;
  void Set_cUF(const std::u16string& value) override;

 private:
  // Set once by afterConstruction and read by Get_infCad; this class never deletes it.
  IXMLInfCadList* infCad_ = nullptr;  // belongs to the document, like every node object
};

// Implements a record. Its afterConstruction registers TXMLTEndereco for ender.
class TXMLInfCad : public TXMLNode, public IXMLInfCad {
 public:
  using TXMLNode::TXMLNode;
  void afterConstruction() override;
  void* queryInterface(const TGUID& iid) override;
  std::u16string Get_IE() override;
  std::u16string Get_CNPJ() override;
  std::u16string Get_CPF() override;
  std::u16string Get_UF() override;
  std::u16string Get_cSit() override;
  std::u16string Get_indCredNFe() override;
  std::u16string Get_indCredCTe() override;
  std::u16string Get_xNome() override;
  std::u16string Get_xFant() override;
  std::u16string Get_xRegApur() override;
  std::u16string Get_CNAE() override;
  std::u16string Get_dIniAtiv() override;
  std::u16string Get_dUltSit() override;
  std::u16string Get_dBaixa() override;
  std::u16string Get_IEUnica() override;
  std::u16string Get_IEAtual() override;
  Ref<IXMLTEndereco> Get_ender() override;
  void Set_IE(const std::u16string& value) override;
  void Set_CNPJ(const std::u16string& value) override;
  void Set_CPF(const std::u16string& value) override;
  void Set_UF(const std::u16string& value) override;
  void Set_cSit(const std::u16string& value) override;
  void Set_indCredNFe(const std::u16string& value) override;
  void Set_indCredCTe(const std::u16string& value) override;
  void Set_xNome(const std::u16string& value) override;
  void Set_xFant(const std::u16string& value) override;
  void Set_xRegApur(const std::u16string& value) override;
  void Set_CNAE(const std::u16string& value) override;
  void Set_dIniAtiv(const std::u16string& value) override;
  void Set_dUltSit(const std::u16string& value) override;
  void Set_dBaixa(const std::u16string& value) override;
  void Set_IEUnica(const std::u16string& value) override;
  void Set_IEAtual(const std::u16string& value) override;
};

// Derives from TXMLNodeCollection rather than TXMLNode, so its Add, Insert and Get_Item work
// through that base's addItem and Get_Node.
class TXMLInfCadList : public TXMLNodeCollection, public IXMLInfCadList {
 public:
  using TXMLNodeCollection::TXMLNodeCollection;
  void* queryInterface(const TGUID& iid) override;
  Ref<IXMLInfCad> Add() override;
  Ref<IXMLInfCad> Insert(int32_t Index) override;
  Ref<IXMLInfCad> Get_Item(int32_t Index) override;
};

// The end of the chain: it registers no child classes and so has no afterConstruction override.
class TXMLTEndereco : public TXMLNode, public IXMLTEndereco {
 public:
  using TXMLNode::TXMLNode;
  // Answers only IXMLTEndereco::IID itself; any other iid goes to TXMLNode.
  void* queryInterface(const TGUID& iid) override;
  std::u16string Get_xLgr() override;
  std::u16string Get_nro() override;
  std::u16string Get_xCpl() override;
  std::u16string Get_xBairro() override;
  std::u16string Get_cMun() override;
  std::u16string Get_xMun() override;
  std::u16string Get_CEP() override;
  void Set_xLgr(const std::u16string& value) override;
  void Set_nro(const std::u16string& value) override;
  void Set_xCpl(const std::u16string& value) override;
  void Set_xBairro(const std::u16string& value) override;
  void Set_cMun(const std::u16string& value) override;
  void Set_xMun(const std::u16string& value) override;
  void Set_CEP(const std::u16string& value) override;
};

// Throws EDOMParseError for a file that cannot be read or parsed, and
// EIntfCastError when its root is not retConsCad in the standard's namespace.
Ref<IXMLTRetConsCad> LoadRetConsCad(const std::u16string& fileName);

}  // namespace retConsCad_v200
