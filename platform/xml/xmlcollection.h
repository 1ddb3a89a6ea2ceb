// Node collections: the repeated items of one element as a list.
#pragma once

#include "xmlnode.h"

class IXMLNodeCollection : public virtual IXMLNode {
 public:
  static constexpr TGUID IID = guid("{BF067109-CD86-45CC-9398-B9A35E480464}");
  virtual int32_t Get_Count() = 0;
  virtual Ref<IXMLNode> Get_Node(int32_t index) = 0;
  virtual void Clear() = 0;
  virtual void Delete(int32_t index) = 0;
  virtual int32_t Remove(const Ref<IXMLNode>& node) = 0;
};

// A collection of the repeated items of one element: a second node object
// over its owner's element whose items are the owner's children of the item
// tag wrapped by a class that has the item interface.
class TXMLNodeCollection : public TXMLNode, public virtual IXMLNodeCollection {
 public:
  using TXMLNode::TXMLNode;
  void* queryInterface(const TGUID& iid) override;
  // The owner's lists: the collection has no element of its own.
  Ref<IXMLNodeList> childNodes() override;
  Ref<IXMLNodeList> attributeNodes() override;

  int32_t Get_Count() override;
  Ref<IXMLNode> Get_Node(int32_t index) override;
  void Clear() override;
  void Delete(int32_t index) override;
  int32_t Remove(const Ref<IXMLNode>& node) override;

 protected:
  // A new item at that position among the owner's child nodes; -1 or the
  // number of child nodes append it. Throws EListError outside that range.
  Ref<IXMLNode> addItem(int32_t index = -1);

 private:
  friend class TXMLNode;
  bool isItem(_xmlNode* child);
  _xmlNode* itemAt(int32_t index);
  TXMLNode* owner_ = nullptr;
  TGUID itemIID_{};
  std::string itemTag_;
  std::string itemNs_;  // empty: the owner's own
};
