// A collection for the layer's tests: an owner that registers its "item"
// children as TTestNode and lists them through a collection of its own.
#pragma once

#include <string_view>

#include "platform/xml/xmlcollection.h"
#include "platform/xml/xmldocument.h"
#include "support/test_nodes.h"

namespace testnodes {

class ITestList : public virtual IXMLNodeCollection {
 public:
  static constexpr TGUID IID = guid("{3D2F8A10-7B4C-4E21-9A0D-5C6B7E8F9A01}");
  virtual Ref<IXMLNode> add() = 0;
};
class TTestList : public TXMLNodeCollection, public ITestList {
 public:
  using TXMLNodeCollection::TXMLNodeCollection;
  void* queryInterface(const TGUID& iid) override {
    if (iid == ITestList::IID) return static_cast<ITestList*>(this);
    return TXMLNodeCollection::queryInterface(iid);
  }
  Ref<IXMLNode> add() override { return addItem(-1); }
};

// Registers its "item" children as TTestNode and lists them.
class IListOwner : public virtual IXMLNode {
 public:
  static constexpr TGUID IID = guid("{8E4A6B21-0C3D-4F5E-8A7B-9C0D1E2F3A45}");
  virtual Ref<ITestList> items() = 0;
  virtual void registerClass(std::u16string_view tag, NodeClass cls) = 0;
};
class TListOwner : public TXMLNode, public IListOwner {
 public:
  using TXMLNode::TXMLNode;
  void afterConstruction() override {
    registerChildNode(u"item", &nodeClass<TTestNode>);
    items_ = dynamic_cast<ITestList*>(createCollection(&nodeClass<TTestList>, ITestNode::IID, u"item"));
    TXMLNode::afterConstruction();
  }
  void* queryInterface(const TGUID& iid) override {
    if (iid == IListOwner::IID) return static_cast<IListOwner*>(this);
    return TXMLNode::queryInterface(iid);
  }
  Ref<ITestList> items() override { return Ref<ITestList>(ref(), items_); }
  void registerClass(std::u16string_view tag, NodeClass cls) override { registerChildNode(tag, cls); }

 private:
  ITestList* items_ = nullptr;
};

// The document's root "r" in urn:a bound as TListOwner.
inline Ref<IListOwner> bindOwner(const Ref<TXMLDocument>& doc) {
  return interfaceCast<IListOwner>(doc->bindRoot(u"r", &nodeClass<TListOwner>, u"urn:a"));
}

}  // namespace testnodes
