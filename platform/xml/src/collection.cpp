#include "platform/xml/xmlcollection.h"

#include "documentstate.h"
#include "internal.h"
#include "platform/xml/xmldocument.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

using namespace xmlimpl;

void* TXMLNodeCollection::queryInterface(const TGUID& iid) {
  if (iid == IXMLNodeCollection::IID) return static_cast<IXMLNodeCollection*>(this);
  return TXMLNode::queryInterface(iid);
}

Ref<IXMLNodeList> TXMLNodeCollection::childNodes() { return owner_->childNodes(); }
Ref<IXMLNodeList> TXMLNodeCollection::attributeNodes() { return owner_->attributeNodes(); }

// An item is what wrapping the child would give: an element of the item tag
// whose object has the item interface. A child not yet wrapped is not
// wrapped to ask: the owner's registrations give its class, and a class
// answers the interface request alike for every object, so one object of
// each class is asked once.
bool TXMLNodeCollection::isItem(xmlNode* child) {
  if (child->type != XML_ELEMENT_NODE || itemTag_ != chars(child->name)) return false;
  if (child->_private) return static_cast<TXMLNode*>(child->_private)->queryInterface(itemIID_) != nullptr;
  if (lastKnown_ && child->ns == lastNs_) return lastIsItem_;
  NodeClass cls = owner_->classFor(child);
  bool item = false;
  auto known = std::find_if(classHasItem_.begin(), classHasItem_.end(), [&](const auto& c) { return c.first == cls; });
  if (known != classHasItem_.end()) {
    item = known->second;
  } else {
    item = document().wrap(child, owner_)->queryInterface(itemIID_) != nullptr;
    classHasItem_.emplace_back(cls, item);
  }
  lastKnown_ = true;
  lastNs_ = child->ns;
  lastIsItem_ = item;
  return item;
}

xmlNode* TXMLNodeCollection::itemFrom(xmlNode* child) {
  for (; child; child = child->next)
    if (isItem(child)) return child;
  return nullptr;
}

xmlNode* TXMLNodeCollection::itemBackFrom(xmlNode* child) {
  for (; child; child = child->prev)
    if (isItem(child)) return child;
  return nullptr;
}

void TXMLNodeCollection::forget() {
  cursor_ = nullptr;
  cursorIndex_ = 0;
  count_ = -1;
  lastKnown_ = false;
}

void TXMLNodeCollection::keepRemembered() {
  if (version_ && xmlNodePtr()->_private == owner_) seen_ = *version_;
}

void TXMLNodeCollection::checkRemembered() {
  xmlNode* owner = xmlNodePtr();
  // The classes of the children are those of the object that wraps the
  // owner's element now; one that no longer does remembers nothing.
  if (owner->_private != owner_) {
    forget();
    return;
  }
  if (!version_) {
    version_ = document().state_->childVersion(owner);
    seen_ = *version_;
    forget();
  } else if (*version_ != seen_) {
    seen_ = *version_;
    forget();
  }
}

xmlNode* TXMLNodeCollection::itemAt(int32_t index) {
  checkRemembered();
  if (index < 0 || (count_ >= 0 && index >= count_)) throw EListError(index);
  xmlNode* owner = xmlNodePtr();
  // From the nearest item whose position is known: the first, the one the
  // last look-up ended at, or the last.
  constexpr int64_t kFar = std::numeric_limits<int64_t>::max();
  const int64_t fromFirst = index;
  const int64_t fromCursor = cursor_ ? std::llabs(int64_t{index} - cursorIndex_) : kFar;
  const int64_t fromLast = count_ >= 0 ? int64_t{count_} - 1 - index : kFar;
  xmlNode* c;
  int32_t at;
  if (fromCursor <= fromFirst && fromCursor <= fromLast) {
    c = cursor_;
    at = cursorIndex_;
  } else if (fromLast < fromFirst) {
    c = itemBackFrom(owner->last);
    at = count_ - 1;
  } else {
    c = itemFrom(owner->children);
    at = 0;
    if (!c) count_ = 0;
  }
  while (c && at < index) {
    xmlNode* next = itemFrom(c->next);
    if (!next) count_ = at + 1;
    c = next;
    ++at;
  }
  while (c && at > index) {
    c = itemBackFrom(c->prev);
    --at;
  }
  if (!c) throw EListError(index);
  cursor_ = c;
  cursorIndex_ = index;
  return c;
}

int32_t TXMLNodeCollection::Get_Count() {
  checkRemembered();
  if (count_ < 0) {
    int32_t n = cursor_ ? cursorIndex_ + 1 : 0;
    for (xmlNode* c = cursor_ ? cursor_->next : xmlNodePtr()->children; c; c = c->next)
      if (isItem(c)) ++n;
    count_ = n;
  }
  return count_;
}

Ref<IXMLNode> TXMLNodeCollection::Get_Node(int32_t index) { return document().wrap(itemAt(index), owner_)->ref(); }

void TXMLNodeCollection::Clear() {
  checkRemembered();
  std::vector<xmlNode*> items;
  for (xmlNode* c = itemFrom(xmlNodePtr()->children); c; c = itemFrom(c->next)) items.push_back(c);
  for (xmlNode* c : items) document().state_->detach(c);
  cursor_ = nullptr;
  count_ = 0;
  keepRemembered();
}

void TXMLNodeCollection::Delete(int32_t index) {
  document().state_->detach(itemAt(index));
  // One item fewer; the cursor stood on it.
  cursor_ = nullptr;
  if (count_ > 0) --count_;
  keepRemembered();
}

int32_t TXMLNodeCollection::Remove(const Ref<IXMLNode>& node) {
  auto* object = dynamic_cast<TXMLNode*>(node.get());
  if (!object || object->xmlNodePtr()->parent != xmlNodePtr() || object->xmlNodePtr()->type == XML_ATTRIBUTE_NODE)
    throw EXMLDocError(notAChild(object ? object->xmlNodePtr() : nullptr, xmlNodePtr()));
  checkRemembered();
  xmlNode* target = object->xmlNodePtr();
  int32_t position = -1;
  if (target == cursor_) {
    position = cursorIndex_;
  } else if (isItem(target)) {
    position = 0;
    for (xmlNode* c = itemBackFrom(target->prev); c; c = itemBackFrom(c->prev)) ++position;
  }
  document().state_->detach(target);
  if (position >= 0) {
    cursor_ = nullptr;
    if (count_ > 0) --count_;
  }
  keepRemembered();
  return position;
}

Ref<IXMLNode> TXMLNodeCollection::addItem(int32_t index) {
  xmlNode* owner = xmlNodePtr();
  checkRemembered();
  // Before the child node now at that position; -1 and the number of child
  // nodes append.
  xmlNode* before = nullptr;
  if (index != -1) {
    if (index < -1) throw EListError(index);
    int32_t at = 0;
    for (before = owner->children; before && at < index; before = before->next) ++at;
    if (at < index) throw EListError(index);
  }

  std::string ns = itemNs_.empty() ? owner_->namespaceUtf8() : itemNs_;
  xmlNs* declared = !ns.empty() ? xmlSearchNsByHref(owner->doc, owner, xml(ns)) : nullptr;
  DocumentState& state = *document().state_;
  xmlNode* item = state.insert(owner, state.newElement(itemTag_, declared, ns), before);
  // Seen before the new child is wrapped: anything its wrapping changes
  // under the owner makes the collection forget.
  keepRemembered();
  Ref<IXMLNode> made = document().wrap(item, owner_)->ref();
  // One item more, where the new child is one; a cursor stays valid only
  // when the item went after it, as an appended one does.
  if (isItem(item)) {
    if (count_ >= 0) ++count_;
    if (before) cursor_ = nullptr;
  }
  return made;
}
