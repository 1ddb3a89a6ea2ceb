// The registry-query request ConsCad, schema version 2.00.
#pragma once

#include "platform/xml/xmlnode.h"

#include <string>

namespace consCad_v200 {

class IXMLInfCons;

class IXMLTConsCad : public virtual IXMLNode {
 public:
  static constexpr TGUID IID = guid("{32948982-BC01-4CB9-AB36-1E6BD2B20FAC}");
  virtual std::u16string Get_versao() = 0;
  virtual Ref<IXMLInfCons> Get_infCons() = 0;
  virtual void Set_versao(const std::u16string& value) = 0;
};

class IXMLInfCons : public virtual IXMLNode {
 public:
  static constexpr TGUID IID = guid("{2555AB91-3A31-46DB-B0D3-0F804905CFE3}");
  virtual std::u16string Get_xServ() = 0;
  virtual std::u16string Get_UF() = 0;
  virtual std::u16string Get_IE() = 0;
  virtual std::u16string Get_CNPJ() = 0;
  virtual std::u16string Get_CPF() = 0;
  virtual void Set_xServ(const std::u16string& value) = 0;
  virtual void Set_UF(const std::u16string& value) = 0;
  virtual void Set_IE(const std::u16string& value) = 0;
  virtual void Set_CNPJ(const std::u16string& value) = 0;
  virtual void Set_CPF(const std::u16string& value) = 0;
};

class TXMLTConsCad : public TXMLNode, public IXMLTConsCad {
 public:
  using TXMLNode::TXMLNode;
  void afterConstruction() override;
  void* queryInterface(const TGUID& iid) override;
  std::u16string Get_versao() override;
  Ref<IXMLInfCons> Get_infCons() override;
  void Set_versao(const std::u16string& value) override;
};

class TXMLInfCons : public TXMLNode, public IXMLInfCons {
 public:
  using TXMLNode::TXMLNode;
  void* queryInterface(const TGUID& iid) override;
  std::u16string Get_xServ() override;
  std::u16string Get_UF() override;
  std::u16string Get_IE() override;
  std::u16string Get_CNPJ() override;
  std::u16string Get_CPF() override;
  void Set_xServ(const std::u16string& value) override;
  void Set_UF(const std::u16string& value) override;
  void Set_IE(const std::u16string& value) override;
  void Set_CNPJ(const std::u16string& value) override;
  void Set_CPF(const std::u16string& value) override;
};

// A new request: declaration with version "1.0" only, and an empty root
// ConsCad that declares the standard's namespace as its default.
Ref<IXMLTConsCad> NewConsCad();
// Throws EDOMParseError for a file that cannot be read or parsed, and
// EIntfCastError when its root is not ConsCad in the standard's namespace.
Ref<IXMLTConsCad> LoadConsCad(const std::u16string& fileName);

}  // namespace consCad_v200
