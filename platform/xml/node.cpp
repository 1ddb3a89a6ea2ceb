/*
 * Wraps libxml2 nodes behind IXMLNode: each TXMLNode holds its document and the raw xmlNode, and
 * its child and attribute lists walk the libxml2 links again on each call. Child elements are
 * looked up by bare or prefixed name in the parent's namespace, through a per-parent shortcut the
 * document remembers after long walks, and are created in that namespace when the document's
 * options allow auto-creation. An element's text is read and written through its single text
 * child, an attribute's through its property. Registrations map child tags to node classes, and
 * registering drops children's wrappers so the next wrap uses the new class. Removed nodes go to
 * the document, not freed here.
 */
#include "platform/xml/xmlnode.h"

#include "platform/xml/internal.h"
#include "platform/xml/xmlcollection.h"
#include "platform/xml/xmldocument.h"

#include <algorithm>

namespace xmlimpl {

// Accepts either the bare local name or "prefix:local" with the node's own namespace prefix. For a
// node "item" with prefix "a", "item" and "a:item" (6 = 1 + 1 + 4 bytes) match, "b:item" does not;
// a node with no namespace or a default one matches only "item".
bool matchesName(const xmlNode* node, std::string_view wanted) {
  std::string_view local = chars(node->name);
  if (local == wanted) return true;
  const xmlNs* ns = nsOf(node);
  if (!ns || !ns->prefix) return false;
  std::string_view prefix = chars(ns->prefix);
  return wanted.size() == prefix.size() + 1 + local.size() && wanted.substr(0, prefix.size()) == prefix &&
         wanted[prefix.size()] == ':' && wanted.substr(prefix.size() + 1) == local;
}

// Folds only ASCII A to Z (adding 32 turns 'A' into 'a'), so other bytes, UTF-8 sequences
// included, must be equal; strings of different length never match.
bool sameNamespace(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

}  // namespace xmlimpl

using namespace xmlimpl;

// ---------------------------------------------------------------- lists

class TXMLNode::ChildList final : public IXMLNodeList {
 public:
  explicit ChildList(TXMLNode* host) : host_(host) {}

  // Walks the whole child chain on each call and counts every kind of node, text and comments
  // included, not only elements.
  int32_t count() const override {
    int32_t n = 0;
    for (xmlNode* c = host_->node_->children; c; c = c->next) ++n;
    return n;
  }
  // A linear walk from the first child; a negative index or one past the end throws EListError.
  // The wrapper is made with this node as host.
  Ref<IXMLNode> at(int32_t index) override {
    if (index >= 0) {
      int32_t i = 0;
      for (xmlNode* c = host_->node_->children; c; c = c->next, ++i)
        if (i == index) return host_->document_->wrap(c, host_)->ref();
    }
    throw EListError(index);
  }
  // Never creates: an absent element, or one outside the parent's namespace, gives null.
  Ref<IXMLNode> find(std::u16string_view name) override {
    xmlNode* c = host_->findChildElement(toUtf8(name));
    return c ? host_->document_->wrap(c, host_)->ref() : nullptr;
  }
  // Creates the element only under doNodeAutoCreate; otherwise an absent one gives null.
  Ref<IXMLNode> named(std::u16string_view name) override {
    xmlNode* c = host_->findOrCreateChildElement(toUtf8(name));
    return c ? host_->document_->wrap(c, host_)->ref() : nullptr;
  }
  // An attribute's parent is also the element, so the type test is what keeps attributes out of
  // the child list's removal.
  void remove(const Ref<IXMLNode>& node) override {
    auto* object = dynamic_cast<TXMLNode*>(node.get());
    if (!object || object->node_->parent != host_->node_ || object->node_->type == XML_ATTRIBUTE_NODE)
      throw EXMLDocError("Node is not a child of this element");
    host_->document_->detach(object->node_);
  }

 private:
  TXMLNode* host_;
};

class TXMLNode::AttributeList final : public IXMLNodeList {
 public:
  explicit AttributeList(TXMLNode* host) : host_(host) {}

  int32_t count() const override {
    int32_t n = 0;
    for (xmlAttr* a = first(); a; a = a->next) ++n;
    return n;
  }
  Ref<IXMLNode> at(int32_t index) override {
    if (index >= 0) {
      int32_t i = 0;
      for (xmlAttr* a = first(); a; a = a->next, ++i)
        if (i == index) return wrap(a);
    }
    throw EListError(index);
  }
  Ref<IXMLNode> find(std::u16string_view name) override {
    xmlAttr* a = lookUp(toUtf8(name));
    return a ? wrap(a) : nullptr;
  }
  // An existing attribute is returned whatever the options; a new one is made only under
  // auto-create, only on an element, with an empty value and no namespace.
  Ref<IXMLNode> named(std::u16string_view name) override {
    std::string wanted = toUtf8(name);
    xmlAttr* a = lookUp(wanted);
    if (!a) {
      if (!(host_->document_->options() & doNodeAutoCreate)) return nullptr;
      if (host_->node_->type != XML_ELEMENT_NODE) throw EXMLDocError("Only an element has attributes");
      a = xmlNewProp(host_->node_, xml(wanted), reinterpret_cast<const xmlChar*>(""));
    }
    return wrap(a);
  }
  // The unlinked attribute is handed to the document rather than freed, so its node object can
  // still be used.
  void remove(const Ref<IXMLNode>& node) override {
    auto* object = dynamic_cast<TXMLNode*>(node.get());
    if (!object || object->node_->parent != host_->node_ || object->node_->type != XML_ATTRIBUTE_NODE)
      throw EXMLDocError("Node is not an attribute of this element");
    xmlUnlinkNode(object->node_);
    host_->document_->keepDetached(object->node_);
  }

  // Returns the first attribute matching by local name or "prefix:local", so "id" can match an
  // attribute written "x:id".
  xmlAttr* lookUp(std::string_view name) const {
    for (xmlAttr* a = first(); a; a = a->next)
      if (matchesName(reinterpret_cast<xmlNode*>(a), name)) return a;
    return nullptr;
  }

 private:
  Ref<IXMLNode> wrap(xmlAttr* a) { return host_->document_->wrap(reinterpret_cast<xmlNode*>(a), host_)->ref(); }
  // Only an element has attributes; other kinds of node (an entity
  // declaration under a reference, an attribute) have no such field.
  xmlAttr* first() const { return host_->node_->type == XML_ELEMENT_NODE ? host_->node_->properties : nullptr; }
  TXMLNode* host_;
};

// ---------------------------------------------------------------- nodes

TXMLNode::TXMLNode(const NodeInit& init) : document_(init.document), node_(init.node) {}
TXMLNode::~TXMLNode() = default;

void* TXMLNode::queryInterface(const TGUID& iid) {
  if (iid == IXMLNode::IID) return static_cast<IXMLNode*>(this);
  return nullptr;
}

// The reference shares the document's ownership, so holding a node keeps its document alive.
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

// Text, CDATA and comment nodes get fixed names; every other kind, processing instructions
// included, gives "prefix:local", or the local name when no prefix is found.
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

// Made once on first request and reused; the list reads the element live, so it never goes stale.
Ref<IXMLNodeList> TXMLNode::childNodes() {
  if (!childList_) childList_ = std::make_unique<ChildList>(this);
  return Ref<IXMLNodeList>(document_->shared_from_this(), childList_.get());
}
Ref<IXMLNodeList> TXMLNode::attributeNodes() {
  if (!attributeList_) attributeList_ = std::make_unique<AttributeList>(this);
  return Ref<IXMLNodeList>(document_->shared_from_this(), attributeList_.get());
}
// An attribute's libxml2 children are the pieces of its value, not child nodes, so an attribute
// reports none.
bool TXMLNode::hasChildNodes() const { return node_->type != XML_ATTRIBUTE_NODE && node_->children != nullptr; }

namespace {
// The one text or CDATA child through which an element's text is read and
// written; an element without children first gets an empty text node.
xmlNode* textNodeOf(xmlNode* element) {
  // Reading an empty element's text adds an empty text child to it, so a read can change the
  // document. An element such as <a>x<!--c--></a>, with two children, throws.
  if (!element->children) {
    xmlNode* t = xmlNewDocText(element->doc, reinterpret_cast<const xmlChar*>(""));
    xmlAddChild(element, t);
    return t;
  }
  xmlNode* only = element->children;
  if (only == element->last && (only->type == XML_TEXT_NODE || only->type == XML_CDATA_SECTION_NODE)) return only;
  throw EXMLDocError("Element does not contain a single text node");
}
// An element's text content, read and written through that node.
std::u16string elementText(xmlNode* element) { return toUtf16(chars(textNodeOf(element)->content)); }
void setElementText(xmlNode* element, const std::string& value) { xmlNodeSetContent(textNodeOf(element), xml(value)); }
// xmlNodeGetContent joins the value's pieces into a new string that XmlCharPtr frees.
std::u16string attributeText(xmlAttr* a) {
  XmlCharPtr value{xmlNodeGetContent(reinterpret_cast<xmlNode*>(a))};
  return toUtf16(chars(value.get()));
}
}  // namespace

// Element text needs exactly one text or CDATA child; other kinds with no content of their own,
// such as an entity reference, fall to xmlNodeGetContent.
std::u16string TXMLNode::text() {
  switch (node_->type) {
    case XML_ELEMENT_NODE: return elementText(node_);
    case XML_ATTRIBUTE_NODE: return attributeText(reinterpret_cast<xmlAttr*>(node_));
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE: return toUtf16(chars(node_->content));
    default: {
      XmlCharPtr value{xmlNodeGetContent(node_)};
      return toUtf16(chars(value.get()));
    }
  }
}

// An attribute's value is replaced through its owning element, under the attribute's own namespace
// and name, so the attribute keeps its identity.
void TXMLNode::setText(const std::u16string& value) {
  std::string v = toUtf8(value);
  switch (node_->type) {
    case XML_ELEMENT_NODE: setElementText(node_, v); break;
    case XML_ATTRIBUTE_NODE: {
      auto* a = reinterpret_cast<xmlAttr*>(node_);
      xmlSetNsProp(a->parent, a->ns, a->name, xml(v));
      break;
    }
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE: xmlNodeSetContent(node_, xml(v)); break;
    default: throw EXMLDocError("This node holds no text of its own");
  }
}

// A missing attribute reads as null only under doAttrNull, otherwise as an empty string, so absent
// and empty differ only with that option. A node that is not an element always reads null.
std::optional<std::u16string> TXMLNode::attribute(std::u16string_view name) const {
  if (node_->type != XML_ELEMENT_NODE) return std::nullopt;
  std::string wanted = toUtf8(name);
  for (xmlAttr* a = node_->properties; a; a = a->next)
    if (matchesName(reinterpret_cast<xmlNode*>(a), wanted)) return attributeText(a);
  if (document_->options() & doAttrNull) return std::nullopt;
  return std::u16string();
}

// A value sets or replaces the attribute; no value removes the first matching one and does nothing
// when none matches.
void TXMLNode::setAttribute(std::u16string_view name, const std::optional<std::u16string>& value) {
  if (node_->type != XML_ELEMENT_NODE) throw EXMLDocError("Only an element has attributes");
  std::string n = toUtf8(name);
  if (value) {
    xmlSetProp(node_, xml(n), xml(toUtf8(*value)));
    return;
  }
  for (xmlAttr* a = node_->properties; a; a = a->next) {
    if (matchesName(reinterpret_cast<xmlNode*>(a), n)) {
      xmlUnlinkNode(reinterpret_cast<xmlNode*>(a));
      document_->keepDetached(reinterpret_cast<xmlNode*>(a));
      return;
    }
  }
}

// The first registration whose tag matches and whose namespace (empty meaning this element's own)
// matches the child's decides; non-elements and unmatched children get the plain TXMLNode class.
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

// A registration with the same tag and a namespace equal up to ASCII case replaces the earlier
// class instead of adding a second entry.
void TXMLNode::registerChildNode(std::u16string_view tag, NodeClass cls, std::u16string_view ns) {
  std::string t = toUtf8(tag), n = toUtf8(ns);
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
  if (childrenWrapped_ || document_->objectsDropped_) {
    // Clearing _private unhooks the child from its object, so the next wrap builds one of the
    // newly registered class; objectsDropped_ then makes later registrations on other elements
    // scan too.
    for (xmlNode* c = node_->children; c; c = c->next) {
      if (c->_private) {
        c->_private = nullptr;
        document_->objectsDropped_ = true;
      }
    }
  }
  // Reported after the scan, as the children's classes may now differ.
  document_->childrenChanged(node_);
}

// The class constructs an object over this same element; anything but a collection is destroyed by
// the unique_ptr and throws. Its fields are set before afterConstruction runs, and the document
// owns the object after adopt, so the returned pointer lives as long as the document.
TXMLNode* TXMLNode::createCollection(NodeClass cls, const TGUID& itemIID, std::u16string_view itemTag,
                                     std::u16string_view itemNs) {
  std::unique_ptr<TXMLNode> object = cls(NodeInit{document_, node_});
  auto* collection = dynamic_cast<TXMLNodeCollection*>(object.get());
  if (!collection) throw EIntfCastError("Interface not supported");
  collection->owner_ = this;
  collection->itemIID_ = itemIID;
  collection->itemTag_ = toUtf8(itemTag);
  collection->itemNs_ = toUtf8(itemNs);
  document_->adopt(std::move(object));
  collection->afterConstruction();
  return collection;
}

namespace {
// Whether a libxml2 string equals name, without measuring it first.
bool sameText(const xmlChar* s, std::string_view name) {
  // Stops at the shorter string: "abc" against "ab" fails the final test, as s still points at
  // 'c'.
  for (char ch : name)
    if (*s == 0 || *s++ != static_cast<unsigned char>(ch)) return false;
  return *s == 0;
}
}  // namespace

xmlNode* TXMLNode::findChildElement(std::string_view name) const {
  // A child remembered by an earlier long walk is returned without walking.
  if (xmlNode* known = document_->knownChild(node_, name)) return known;
  // A child found behind many siblings (an element appended behind the
  // records of a response) is remembered, so that reading it again costs
  // the same however many siblings stand before it.
  constexpr size_t kLongWalk = 32;
  std::string_view own = hrefOf(node_);
  // Counts every sibling passed, text and comments included, not only elements.
  size_t passed = 0;
  for (xmlNode* c = node_->children; c; c = c->next, ++passed) {
    // The name first: it rejects most siblings at once, where the namespace
    // compares a whole URI letter by letter (unless the child shares the
    // parent's).
    if (c->type != XML_ELEMENT_NODE) continue;
    // Only a prefixed child can be asked for as "prefix:name"; an unprefixed one is compared byte
    // by byte with its local name.
    bool named = c->ns && c->ns->prefix ? matchesName(c, name) : sameText(c->name, name);
    // The same xmlNs pointer as the parent's settles the namespace at once; otherwise the two URIs
    // are compared.
    if (named && (c->ns == node_->ns || namespaceMatches(own, hrefOf(c)))) {
      if (passed >= kLongWalk) document_->rememberChild(node_, name, c);
      return c;
    }
  }
  return nullptr;
}

xmlNode* TXMLNode::findOrCreateChildElement(std::string_view name) {
  // Null when the child is absent and auto-create is off.
  xmlNode* c = findChildElement(name);
  if (c || !(document_->options() & doNodeAutoCreate)) return c;
  // The new element takes the parent's prefix and namespace, and no
  // declaration of its own.
  c = xmlNewDocNode(node_->doc, node_->ns, xml(std::string(name)), nullptr);
  xmlAddChild(node_, c);
  document_->childrenChanged(node_);
  return c;
}

std::u16string TXMLNode::attributeValue(std::u16string_view name) { return attributeNodes()->named(name)->text(); }

// Always sets, as a value is passed; it never removes the attribute.
void TXMLNode::setAttributeValue(std::u16string_view name, const std::u16string& value) { setAttribute(name, value); }

// Throws when the child is absent and auto-create did not make it.
Ref<IXMLNode> TXMLNode::childElement(std::u16string_view name) {
  Ref<IXMLNode> child = childNodes()->named(name);
  if (!child) throw EXMLDocError("Node \"" + toUtf8(name) + "\" not found");
  return child;
}

// The element accessors reach the element without wrapping it: reading the
// fields of many records then makes no node object per field.
std::u16string TXMLNode::childText(std::u16string_view name) { return elementText(requiredChildElement(name)); }

void TXMLNode::setChildText(std::u16string_view name, const std::u16string& value) {
  setElementText(requiredChildElement(name), toUtf8(value));
}

namespace {
// A name in UTF-8; names are nearly always ASCII, which needs no encoding.
std::string nameUtf8(std::u16string_view name) {
  // Each UTF-16 unit below 0x80 is copied as one byte, so u"name" becomes "name"; the first unit
  // of 0x80 or more, as in u"né", hands the whole name to toUtf8.
  std::string out(name.size(), '\0');
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] >= 0x80) return toUtf8(name);
    out[i] = static_cast<char>(name[i]);
  }
  return out;
}
}  // namespace

// Made when auto-create is on; otherwise an absent child throws, naming it.
xmlNode* TXMLNode::requiredChildElement(std::u16string_view name) {
  std::string wanted = nameUtf8(name);
  xmlNode* c = findOrCreateChildElement(wanted);
  if (!c) throw EXMLDocError("Node \"" + wanted + "\" not found");
  return c;
}
