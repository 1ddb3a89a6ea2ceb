#include "platform/xml/xmlnode.h"

#include "documentstate.h"
#include "internal.h"
#include "platform/xml/xmlcollection.h"
#include "platform/xml/xmldocument.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace xmlimpl {

bool matchesName(const xmlNode* node, std::string_view wanted) {
  std::string_view local = chars(node->name);
  if (local == wanted) return true;
  const xmlNs* ns = nsOf(node);
  if (!ns || !ns->prefix) return false;
  std::string_view prefix = chars(ns->prefix);
  return wanted.size() == prefix.size() + 1 + local.size() && wanted.substr(0, prefix.size()) == prefix &&
         wanted[prefix.size()] == ':' && wanted.substr(prefix.size() + 1) == local;
}

bool sameNamespace(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// Rather than keep something other than what it was given, a write refuses
// U+0000 and lone surrogates.
bool holdable(std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    const bool high = c >= 0xD800 && c <= 0xDBFF;
    if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      ++i;
      continue;
    }
    if (c == 0 || (c >= 0xD800 && c <= 0xDFFF)) return false;
  }
  return true;
}

std::optional<std::string> fileNameUtf8(std::u16string_view name) {
  if (!holdable(name)) return std::nullopt;
  return toUtf8(name);
}

std::string heldText(std::u16string_view text, const Field& field) {
  if (holdable(text)) return toUtf8(text);
  size_t at = 0;
  for (; at < text.size(); ++at) {
    const char16_t c = text[at];
    if (c >= 0xD800 && c <= 0xDBFF && at + 1 < text.size() && text[at + 1] >= 0xDC00 && text[at + 1] <= 0xDFFF)
      ++at;
    else if (c == 0 || (c >= 0xD800 && c <= 0xDFFF))
      break;
  }
  char code[8];
  std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(text[at]));
  std::string message = field.what;
  if (!field.name.empty() && holdable(field.name)) message += " \"" + toUtf8(field.name) + "\"";
  if (field.of) message += " of \"" + qualifiedName(field.of) + "\"";
  message += text[at] == 0 ? " holds U+0000" : std::string(" holds a lone surrogate (U+") + code + ")";
  message += " at position " + std::to_string(at + 1) + ", which a document cannot hold";
  throw EXMLDocError(message);
}

std::string notAChild(const xmlNode* node, const xmlNode* parent) {
  const std::string what = !node                            ? "a node of no document"
                           : node->type == XML_ELEMENT_NODE  ? "the element \"" + qualifiedName(node) + "\""
                           : node->type == XML_ATTRIBUTE_NODE ? "the attribute \"" + qualifiedName(node) + "\""
                                                              : "that node";
  return "Cannot remove " + what + ": it is not a child of \"" + qualifiedName(parent) + "\"";
}

}  // namespace xmlimpl

using namespace xmlimpl;

namespace {
// The child nodes of n. Only an element holds nodes of the tree under it, and
// an attribute the text and entity references of its value; libxml2 keeps
// other things in the same field of other nodes (an entity reference points
// to its declaration in the DTD), which are no children.
xmlNode* firstChild(const xmlNode* n) {
  return n->type == XML_ELEMENT_NODE || n->type == XML_ATTRIBUTE_NODE ? n->children : nullptr;
}

// The element's first attribute whose name or local name is name, in any
// namespace: what every read and write of an attribute by name reaches.
xmlAttr* findAttribute(const xmlNode* element, std::string_view name) {
  if (element->type != XML_ELEMENT_NODE) return nullptr;
  for (xmlAttr* a = element->properties; a; a = a->next)
    if (matchesName(reinterpret_cast<xmlNode*>(a), name)) return a;
  return nullptr;
}

// A new attribute of that name holding value, after the element's others,
// made whole before it joins the element; a prefix declared in scope puts
// it in that namespace. Namespace declarations are the element's
// namespaces, not its attributes: a name that would make a second one is
// refused, as is a second attribute of one namespace and local name; either
// would give a file that no reader takes.
xmlAttr* newAttribute(DocumentState& state, xmlNode* element, const std::string& name,
                      const std::string& value = {}) {
  if (element->type != XML_ELEMENT_NODE) throw EXMLDocError("Only an element has attributes");
  if (name == "xmlns" || name.rfind("xmlns:", 0) == 0)
    throw EXMLDocError("\"" + name + "\" would declare a namespace, not add an attribute");
  xmlNs* ns = nullptr;
  std::string local = name;
  size_t colon = name.find(':');
  if (colon != std::string::npos && colon > 0 && colon + 1 < name.size()) {
    ns = xmlSearchNs(element->doc, element, xml(name.substr(0, colon)));
    if (ns) {
      local = name.substr(colon + 1);
      if (xmlHasNsProp(element, xml(local), ns->href))
        throw EXMLDocError("The element already has the attribute \"" + local + "\" in that namespace");
    }
  }
  XmlNodePtr made = state.newAttribute(local, ns);
  if (!value.empty()) state.setContent(made->children, value);
  return reinterpret_cast<xmlAttr*>(state.insert(element, std::move(made)));
}

// A name in UTF-8, refused as heldText refuses it; names are nearly always
// ASCII, which needs no encoding.
std::string nameUtf8(std::u16string_view name, const xmlNode* of) {
  std::string out(name.size(), '\0');
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] >= 0x80 || name[i] == 0) return heldText(name, {"The name of a child", {}, of});
    out[i] = static_cast<char>(name[i]);
  }
  return out;
}

const std::string kEmpty;
}  // namespace

// ---------------------------------------------------------------- lists

namespace {
// Reading a list of nodes (children, or attributes) by position, in time
// linear in the list however it is read: remembers the node where the last
// look-up ended, the last node and how many there are, for as long as the
// list's version stays as it was when they were seen.
template <class N>
class Positions {
 public:
  int32_t count(const uint64_t* version, N* first) {
    check(version);
    if (count_ < 0) {
      N* c = cursor_ ? cursor_ : first;
      int32_t i = cursor_ ? cursorIndex_ : 0;
      if (!c) {
        count_ = 0;
      } else {
        for (; c->next; c = c->next) ++i;
        reachedTheEnd(c, i);
      }
    }
    return count_;
  }

  // The node at index, or null outside the list.
  N* at(const uint64_t* version, N* first, int32_t index) {
    check(version);
    if (index < 0 || (count_ >= 0 && index >= count_)) return nullptr;
    // From the nearest node whose position is known: the first, the one
    // the last look-up ended at, or the last.
    N* c = first;
    int32_t i = 0;
    int32_t distance = index;
    if (cursor_ && std::abs(index - cursorIndex_) < distance) {
      c = cursor_;
      i = cursorIndex_;
      distance = std::abs(index - cursorIndex_);
    }
    if (last_ && count_ - 1 - index < distance) {
      c = last_;
      i = count_ - 1;
    }
    if (!c) {
      count_ = 0;
      return nullptr;
    }
    for (; i < index; ++i) {
      if (!c->next) {
        reachedTheEnd(c, i);
        return nullptr;
      }
      c = c->next;
    }
    for (; i > index; --i) c = c->prev;
    cursor_ = c;
    cursorIndex_ = index;
    return c;
  }

 private:
  void check(const uint64_t* version) {
    if (seen_ && *version == *seen_) return;
    seen_ = std::optional<uint64_t>(*version);
    cursor_ = last_ = nullptr;
    count_ = -1;
  }
  void reachedTheEnd(N* last, int32_t index) {
    last_ = last;
    count_ = index + 1;
  }

  std::optional<uint64_t> seen_;
  N* cursor_ = nullptr;  // the node at cursorIndex_, or null
  int32_t cursorIndex_ = 0;
  N* last_ = nullptr;  // known with count_
  int32_t count_ = -1;  // -1: not counted
};
}  // namespace

class TXMLNode::ChildList final : public IXMLNodeList {
 public:
  explicit ChildList(TXMLNode* host) : host_(host) {}

  int32_t count() const override { return positions_.count(version(), firstChild(host_->node_)); }
  Ref<IXMLNode> at(int32_t index) override {
    xmlNode* c = positions_.at(version(), firstChild(host_->node_), index);
    if (!c) throw EListError(index);
    return host_->document_->wrap(c, host_)->ref();
  }
  Ref<IXMLNode> find(std::u16string_view name) override {
    // A name the tree cannot hold is no node's name.
    if (!holdable(name)) return nullptr;
    xmlNode* c = host_->findChildElement(toUtf8(name));
    return c ? host_->document_->wrap(c, host_)->ref() : nullptr;
  }
  Ref<IXMLNode> findOrCreate(std::u16string_view name) override {
    return host_->document_
        ->wrap(host_->findOrCreateChildElement(heldText(name, {"The name of a new child", {}, host_->node_})), host_)
        ->ref();
  }
  void remove(const Ref<IXMLNode>& node) override {
    auto* object = dynamic_cast<TXMLNode*>(node.get());
    if (host_->node_->type != XML_ELEMENT_NODE || !object || object->node_->parent != host_->node_ ||
        object->node_->type == XML_ATTRIBUTE_NODE)
      throw EXMLDocError(notAChild(object ? object->node_ : nullptr, host_->node_));
    host_->document_->state_->detach(object->node_);
  }

 private:
  const uint64_t* version() const {
    if (!version_) version_ = host_->document_->state_->childVersion(host_->node_);
    return version_;
  }
  TXMLNode* host_;
  mutable const uint64_t* version_ = nullptr;
  mutable Positions<xmlNode> positions_;
};

class TXMLNode::AttributeList final : public IXMLNodeList {
 public:
  explicit AttributeList(TXMLNode* host) : host_(host) {}

  int32_t count() const override { return positions_.count(version(), first()); }
  Ref<IXMLNode> at(int32_t index) override {
    xmlAttr* a = positions_.at(version(), first(), index);
    if (!a) throw EListError(index);
    return wrap(a);
  }
  Ref<IXMLNode> find(std::u16string_view name) override {
    if (!holdable(name)) return nullptr;
    xmlAttr* a = findAttribute(host_->node_, toUtf8(name));
    return a ? wrap(a) : nullptr;
  }
  Ref<IXMLNode> findOrCreate(std::u16string_view name) override {
    std::string wanted = heldText(name, {"The name of a new attribute", {}, host_->node_});
    xmlAttr* a = findAttribute(host_->node_, wanted);
    if (!a) a = newAttribute(*host_->document_->state_, host_->node_, wanted);
    return wrap(a);
  }
  void remove(const Ref<IXMLNode>& node) override {
    auto* object = dynamic_cast<TXMLNode*>(node.get());
    if (!object || object->node_->parent != host_->node_ || object->node_->type != XML_ATTRIBUTE_NODE)
      throw EXMLDocError("Node is not an attribute of this element");
    host_->document_->state_->detach(object->node_);
  }

 private:
  Ref<IXMLNode> wrap(xmlAttr* a) { return host_->document_->wrap(reinterpret_cast<xmlNode*>(a), host_)->ref(); }
  // Only an element has attributes; libxml2's other nodes have no such
  // field, or keep something else where an element keeps them.
  xmlAttr* first() const { return host_->node_->type == XML_ELEMENT_NODE ? host_->node_->properties : nullptr; }
  const uint64_t* version() const {
    if (!version_) version_ = host_->document_->state_->attributeVersion(host_->node_);
    return version_;
  }
  TXMLNode* host_;
  mutable const uint64_t* version_ = nullptr;
  mutable Positions<xmlAttr> positions_;
};

// ---------------------------------------------------------------- nodes

TXMLNode::TXMLNode(const NodeInit& init) : document_(init.document), node_(init.node) {}
TXMLNode::~TXMLNode() = default;

void* TXMLNode::queryInterface(const TGUID& iid) {
  if (iid == IXMLNode::IID) return static_cast<IXMLNode*>(this);
  return nullptr;
}

Ref<IXMLNode> TXMLNode::ref() { return Ref<IXMLNode>(document_->shared_from_this(), static_cast<IXMLNode*>(this)); }

Ref<TXMLDocument> TXMLNode::ownerDocument() { return document_->shared_from_this(); }

TNodeType TXMLNode::nodeType() const {
  switch (node_->type) {
    case XML_ELEMENT_NODE: return TNodeType::Element;
    case XML_ATTRIBUTE_NODE: return TNodeType::Attribute;
    case XML_TEXT_NODE: return TNodeType::Text;
    case XML_CDATA_SECTION_NODE: return TNodeType::CData;
    case XML_ENTITY_REF_NODE: return TNodeType::EntityRef;
    case XML_PI_NODE: return TNodeType::ProcessingInstr;
    case XML_COMMENT_NODE: return TNodeType::Comment;
    default: return TNodeType::Other;
  }
}

std::u16string TXMLNode::nodeName() const {
  switch (node_->type) {
    case XML_TEXT_NODE: return u"#text";
    case XML_CDATA_SECTION_NODE: return u"#cdata-section";
    case XML_COMMENT_NODE: return u"#comment";
    default: break;
  }
  std::u16string p = prefix();
  return p.empty() ? localName() : p + u":" + localName();
}
std::u16string TXMLNode::localName() const { return toUtf16(chars(node_->name)); }
std::u16string TXMLNode::prefix() const {
  const xmlNs* ns = nsOf(node_);
  return ns ? toUtf16(chars(ns->prefix)) : std::u16string();
}
std::u16string TXMLNode::namespaceURI() const { return toUtf16(hrefOf(node_)); }
std::string TXMLNode::namespaceUtf8() const { return std::string(hrefOf(node_)); }

Ref<IXMLNodeList> TXMLNode::childNodes() {
  if (!childList_) childList_ = std::make_unique<ChildList>(this);
  return Ref<IXMLNodeList>(document_->shared_from_this(), childList_.get());
}
Ref<IXMLNodeList> TXMLNode::attributeNodes() {
  if (!attributeList_) attributeList_ = std::make_unique<AttributeList>(this);
  return Ref<IXMLNodeList>(document_->shared_from_this(), attributeList_.get());
}
bool TXMLNode::hasChildNodes() const { return firstChild(node_) != nullptr; }

namespace {
// The one text or CDATA child through which an element's text is read and
// written; an element without children first gets an empty text node.
xmlNode* textNodeOf(DocumentState& state, xmlNode* element) {
  if (!element->children) return state.insert(element, state.newText(""));
  xmlNode* only = element->children;
  if (only == element->last && (only->type == XML_TEXT_NODE || only->type == XML_CDATA_SECTION_NODE)) return only;
  throw EXMLDocError("Element does not contain a single text node");
}
// An element's text content, read and written through that node.
std::u16string elementText(DocumentState& state, xmlNode* element) {
  return toUtf16(chars(textNodeOf(state, element)->content));
}
void setElementText(DocumentState& state, xmlNode* element, const std::string& value) {
  if (!element->children)
    state.insert(element, state.newText(value));
  else
    state.setContent(textNodeOf(state, element), value);
}
// An attribute's value as its text nodes hold it; character references and
// the five predefined entities are text already. No entity is substituted:
// a value holding a reference to one fails, as an element holding one does.
std::u16string attributeText(const xmlAttr* a) {
  std::string value;
  for (const xmlNode* c = a->children; c; c = c->next) {
    if (c->type != XML_TEXT_NODE) throw EXMLDocError("Attribute value holds an entity reference");
    value += chars(c->content);
  }
  return toUtf16(value);
}
}  // namespace

std::u16string TXMLNode::text() {
  switch (node_->type) {
    case XML_ELEMENT_NODE: return elementText(*document_->state_, node_);
    case XML_ATTRIBUTE_NODE: return attributeText(reinterpret_cast<xmlAttr*>(node_));
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE: return toUtf16(chars(node_->content));
    default: throw EXMLDocError("This node holds no text of its own");  // an entity reference, for one
  }
}

void TXMLNode::setText(const std::u16string& value) {
  std::string v = heldText(value, {"The text", {}, node_});
  switch (node_->type) {
    case XML_ELEMENT_NODE: setElementText(*document_->state_, node_, v); break;
    case XML_ATTRIBUTE_NODE: setAttributeText(node_, v); break;
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE: document_->state_->setContent(node_, v); break;
    default: throw EXMLDocError("This node holds no text of its own");
  }
}

void TXMLNode::setAttributeText(xmlNode* attribute, const std::string& value) {
  // The value's leading text node takes the new text in place, so that an
  // object over it stays valid; whatever else the value held (entity
  // references, text after them) is taken out and kept by the document.
  // What can fail comes first: the room to keep what goes, then the new
  // text.
  DocumentState& state = *document_->state_;
  xmlNode* text = attribute->children && attribute->children->type == XML_TEXT_NODE ? attribute->children : nullptr;
  size_t going = 0;
  for (xmlNode* rest = text ? text->next : attribute->children; rest; rest = rest->next) ++going;
  state.roomToDetach(going);
  XmlNodePtr made;
  if (text)
    state.setContent(text, value);
  else
    made = state.newText(value);
  while (xmlNode* rest = text ? text->next : attribute->children) state.detach(rest);
  if (made) state.insert(attribute, std::move(made));
}

std::optional<std::u16string> TXMLNode::attribute(std::u16string_view name) const {
  if (!holdable(name)) return std::nullopt;
  if (xmlAttr* a = findAttribute(node_, toUtf8(name))) return attributeText(a);
  return std::nullopt;
}

void TXMLNode::setAttribute(std::u16string_view name, const std::optional<std::u16string>& value) {
  if (node_->type != XML_ELEMENT_NODE) throw EXMLDocError("Only an element has attributes");
  std::string n = heldText(name, {"The name of a new attribute", {}, node_});
  xmlAttr* a = findAttribute(node_, n);
  if (!value) {
    if (a) document_->state_->detach(reinterpret_cast<xmlNode*>(a));
    return;
  }
  std::string v = heldText(*value, {"The value of the attribute", name, node_});
  if (a)
    setAttributeText(reinterpret_cast<xmlNode*>(a), v);
  else
    newAttribute(*document_->state_, node_, n, v);
}

NodeClass TXMLNode::classFor(const xmlNode* child) const {
  if (child->type == XML_ELEMENT_NODE) {
    std::string_view own = hrefOf(node_);
    std::string_view childNs = hrefOf(child);
    for (const Registration& r : registrations_) {
      std::string_view ns = r.ns.empty() ? own : std::string_view(r.ns);
      if (namespaceMatches(ns, childNs) && matchesName(child, r.tag)) return r.cls;
    }
  }
  return &nodeClass<TXMLNode>;
}

void TXMLNode::registerChildNode(std::u16string_view tag, NodeClass cls, std::u16string_view ns) {
  std::string t = heldText(tag, {"The tag registered", {}, node_}),
              n = heldText(ns, {"The namespace registered", {}, node_});
  auto same = std::find_if(registrations_.begin(), registrations_.end(),
                           [&](const Registration& r) { return r.tag == t && sameNamespace(r.ns, n); });
  if (same != registrations_.end())
    same->cls = cls;
  else
    registrations_.push_back({std::move(t), std::move(n), cls});
  // Children are wrapped anew under the registrations; objects handed out
  // before stay valid, they belong to the document. A child can have an
  // object only where one was made with this node as host, or with another
  // object over this element, which exists only once some node lost its
  // object: else there is nothing to drop.
  if (childrenWrapped_ || document_->state_->objectsDropped) {
    for (xmlNode* c = firstChild(node_); c; c = c->next) {
      if (c->_private) {
        c->_private = nullptr;
        document_->state_->objectsDropped = true;
      }
    }
  }
  document_->state_->classesChanged(node_);
}

TXMLNode* TXMLNode::createCollection(NodeClass cls, const TGUID& itemIID, std::u16string_view itemTag,
                                     std::u16string_view itemNs) {
  std::string tag = heldText(itemTag, {"The item tag of a list", {}, node_}),
              ns = heldText(itemNs, {"The item namespace of a list", {}, node_});
  std::unique_ptr<TXMLNode> object = cls(NodeInit{document_, node_});
  auto* collection = dynamic_cast<TXMLNodeCollection*>(object.get());
  if (!collection) throw EIntfCastError("Interface not supported");
  collection->owner_ = this;
  collection->itemIID_ = itemIID;
  collection->itemTag_ = std::move(tag);
  collection->itemNs_ = std::move(ns);
  document_->adopt(std::move(object));
  collection->afterConstruction();
  return collection;
}

namespace {
// Whether a libxml2 string equals name, without measuring it first.
bool sameText(const xmlChar* s, std::string_view name) {
  for (char ch : name)
    if (*s == 0 || *s++ != static_cast<unsigned char>(ch)) return false;
  return *s == 0;
}
}  // namespace

xmlNode* TXMLNode::findChildElement(std::string_view name) const {
  if (node_->type != XML_ELEMENT_NODE) return nullptr;
  if (xmlNode* known = document_->state_->knownChild(node_, name)) return known;
  // A child found behind many siblings (an element appended behind the
  // records of a response) is remembered, so that reading it again costs
  // the same however many siblings stand before it.
  constexpr size_t kLongWalk = 32;
  std::string_view own = hrefOf(node_);
  size_t passed = 0;
  for (xmlNode* c = node_->children; c; c = c->next, ++passed) {
    // The name first: it rejects most siblings at once, where the namespace
    // compares a whole URI letter by letter (unless the child shares the
    // parent's).
    if (c->type != XML_ELEMENT_NODE) continue;
    bool named = c->ns && c->ns->prefix ? matchesName(c, name) : sameText(c->name, name);
    if (named && (c->ns == node_->ns || namespaceMatches(own, hrefOf(c)))) {
      if (passed >= kLongWalk) document_->state_->rememberChild(node_, name, c);
      return c;
    }
  }
  return nullptr;
}

xmlNode* TXMLNode::findOrCreateChildElement(std::string_view name) {
  xmlNode* c = findChildElement(name);
  return c ? c : addChildElement(name, nullptr);
}

xmlNode* TXMLNode::addChildElement(std::string_view name, const std::string* text) {
  if (node_->type != XML_ELEMENT_NODE) throw EXMLDocError("Only an element has child elements");
  // The new element takes the parent's prefix and namespace, and no
  // declaration of its own. It is made whole before it joins the tree.
  DocumentState& state = *document_->state_;
  XmlNodePtr made = state.newElement(std::string(name), node_->ns);
  if (text) state.insert(made.get(), state.newText(*text));
  return state.insert(node_, std::move(made));
}

std::u16string TXMLNode::attributeValue(std::u16string_view name) {
  return attributeNodes()->findOrCreate(name)->text();
}

void TXMLNode::setAttributeValue(std::u16string_view name, const std::u16string& value) { setAttribute(name, value); }

Ref<IXMLNode> TXMLNode::childElement(std::u16string_view name) { return childNodes()->findOrCreate(name); }

// The element accessors reach the element without wrapping it: reading the
// fields of many records then makes no node object per field.
// A missing element is added holding the text, in one step.
std::u16string TXMLNode::childText(std::u16string_view name) {
  const std::string wanted = nameUtf8(name, node_);
  if (xmlNode* c = findChildElement(wanted)) return elementText(*document_->state_, c);
  addChildElement(wanted, &kEmpty);
  return std::u16string();
}

void TXMLNode::setChildText(std::u16string_view name, const std::u16string& value) {
  // Name and value are checked before anything changes.
  const std::string wanted = nameUtf8(name, node_);
  const std::string v = heldText(value, {"The value for", name, node_});
  if (xmlNode* c = findChildElement(wanted))
    setElementText(*document_->state_, c, v);
  else
    addChildElement(wanted, &v);
}
