/*
 * Presents the element children of this node whose tag is itemTag_ as an indexed list. Every
 * operation walks the children afresh and filters them through isItem, so nothing is cached
 * between calls. Removals go through document().detach, which keeps unlinked nodes owned by the
 * document. childNodes and attributeNodes are answered by owner_.
 */
#include "platform/xml/xmlcollection.h"

#include "platform/xml/internal.h"
#include "platform/xml/xmldocument.h"

using namespace xmlimpl;

void* TXMLNodeCollection::queryInterface(const TGUID& iid) {
  if (iid == IXMLNodeCollection::IID) return static_cast<IXMLNodeCollection*>(this);
  return TXMLNode::queryInterface(iid);
}

Ref<IXMLNodeList> TXMLNodeCollection::childNodes() { return owner_->childNodes(); }
Ref<IXMLNodeList> TXMLNodeCollection::attributeNodes() { return owner_->attributeNodes(); }

bool TXMLNodeCollection::isItem(xmlNode* child) {
  if (child->type != XML_ELEMENT_NODE || itemTag_ != chars(child->name)) return false;
  // Wraps the child with owner_ as host, creating its object if it has none, so the class the host
  // chooses decides membership.
  return document().wrap(child, owner_)->queryInterface(itemIID_) != nullptr;
}

xmlNode* TXMLNodeCollection::itemAt(int32_t index) {
  if (index >= 0) {
    int32_t i = 0;
    for (xmlNode* c = xmlNodePtr()->children; c; c = c->next)
      if (isItem(c) && i++ == index) return c;
  }
  // A negative index or one at or past the item count throws.
  throw EListError(index);
}

int32_t TXMLNodeCollection::Get_Count() {
  int32_t n = 0;
  for (xmlNode* c = xmlNodePtr()->children; c; c = c->next)
    if (isItem(c)) ++n;
  return n;
}

Ref<IXMLNode> TXMLNodeCollection::Get_Node(int32_t index) { return document().wrap(itemAt(index), owner_)->ref(); }

void TXMLNodeCollection::Clear() {
  // The items are gathered first because detach unlinks c, which would cut the c->next walk short.
  std::vector<xmlNode*> items;
  for (xmlNode* c = xmlNodePtr()->children; c; c = c->next)
    if (isItem(c)) items.push_back(c);
  for (xmlNode* c : items) document().detach(c);
}

void TXMLNodeCollection::Delete(int32_t index) {
  document().detach(itemAt(index));
}

int32_t TXMLNodeCollection::Remove(const Ref<IXMLNode>& node) {
  auto* object = dynamic_cast<TXMLNode*>(node.get());
  if (!object || object->xmlNodePtr()->parent != xmlNodePtr() || object->xmlNodePtr()->type == XML_ATTRIBUTE_NODE)
    throw EXMLDocError("Node is not a child of this element");
  xmlNode* target = object->xmlNodePtr();
  int32_t position = -1, i = 0;
  for (xmlNode* c = xmlNodePtr()->children; c; c = c->next) {
    if (!isItem(c)) continue;
    if (c == target) { position = i; break; }
    ++i;
  }
  document().detach(target);
  // This is -1 when target is a child but not an item; it is detached all the same.
  return position;
}

Ref<IXMLNode> TXMLNodeCollection::addItem(int32_t index) {
  xmlNode* owner = xmlNodePtr();
  int32_t children = 0;
  xmlNode* before = nullptr;
  // Counts all children, not only items, so index is a position among every child node. With -1 or
  // children, before stays null and the item is appended.
  for (xmlNode* c = owner->children; c; c = c->next, ++children)
    if (children == index) before = c;
  if (index < -1 || index > children) throw EListError(index);

  std::string ns = itemNs_.empty() ? owner_->namespaceUtf8() : itemNs_;
  unsigned options = document().options();
  xmlNode* item;
  // With doAutoPrefix, a declaration for ns already in scope is reused. Otherwise doNamespaceDecl
  // declares ns as the item's own default namespace, and without either option the item has no
  // namespace.
  xmlNs* declared = (!ns.empty() && (options & doAutoPrefix)) ? xmlSearchNsByHref(owner->doc, owner, xml(ns)) : nullptr;
  if (declared) {
    item = xmlNewDocNode(owner->doc, declared, xml(itemTag_), nullptr);
  } else {
    item = xmlNewDocNode(owner->doc, nullptr, xml(itemTag_), nullptr);
    if (!ns.empty() && (options & doNamespaceDecl)) xmlSetNs(item, xmlNewNs(item, xml(ns), nullptr));
  }
  if (before)
    xmlAddPrevSibling(before, item);
  else
    xmlAddChild(owner, item);
  return document().wrap(item, owner_)->ref();
}
