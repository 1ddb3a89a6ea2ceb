// Node collections: the repeated items of one element as a list.
#pragma once

#include "xmlnode.h"

#include <utility>
#include <vector>

struct _xmlNs;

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
//
// A live view: every operation answers with the owner's children as they are
// now. Reading the items one after another, in either direction, or the
// count, takes time linear in the items: the collection remembers where its
// last look-up by position ended and how many items there are, for as long
// as the owner's children stay as they were, and keeps the count across
// its own Add, Delete, Remove and Clear. Telling an item makes no node
// object, but for the first child of each class.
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
  // The item takes the prefix of the nearest declaration of its namespace in
  // scope (no prefix for a default declaration); where none is in scope, it
  // declares the namespace as its default.
  Ref<IXMLNode> addItem(int32_t index = -1);

 private:
  friend class TXMLNode;
  bool isItem(_xmlNode* child);
  _xmlNode* itemAt(int32_t index);
  _xmlNode* itemFrom(_xmlNode* child);        // the first item from child on
  _xmlNode* itemBackFrom(_xmlNode* child);    // the last item up to child
  // Forgets what the owner's children no longer bear out.
  void checkRemembered();
  // After a change the collection made itself, and told what it remembers
  // about it: takes the owner's new child version as seen.
  void keepRemembered();
  void forget();

  TXMLNode* owner_ = nullptr;
  TGUID itemIID_{};
  std::string itemTag_;
  std::string itemNs_;  // empty: the owner's own

  // Whether objects of a class have the item interface: asked once per
  // class, of the first child that class wraps.
  std::vector<std::pair<NodeClass, bool>> classHasItem_;

  // Remembered while the owner's child version stays at seen_.
  const uint64_t* version_ = nullptr;
  uint64_t seen_ = 0;
  _xmlNode* cursor_ = nullptr;  // the item at cursorIndex_, or null
  int32_t cursorIndex_ = 0;
  int32_t count_ = -1;          // -1: not counted
  // Whether a child of the item tag not yet wrapped is an item, for the
  // last namespace seen (siblings share one).
  bool lastKnown_ = false;
  const _xmlNs* lastNs_ = nullptr;
  bool lastIsItem_ = false;
};
