/*
 * Owns a libxml2 document and the wrapper objects of its nodes. wrap makes at most one TXMLNode
 * per xmlNode, links it through _private and keeps it in nodes_ until the document is destroyed.
 * Nodes unlinked by detach go to detached_ and are freed only in the destructor. childVersions_
 * counts child changes per parent, and knownChildren_ holds up to kKnownChildren child lookups
 * stamped with that count. setUpLibxml initialises the parser once per process and installs a
 * loader that refuses every external entity.
 */
#include "platform/xml/xmldocument.h"

#include "platform/xml/internal.h"

#include <libxml/xmlIO.h>

#include <mutex>

namespace xmlimpl {

// DTD or schema that libxml2 would load is refused.
xmlParserInputPtr refuseExternalEntity(const char*, const char*, xmlParserCtxtPtr) { return nullptr; }
void setUpLibxml() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    xmlSetExternalEntityLoader(refuseExternalEntity);
  });
}

}  // namespace xmlimpl

using namespace xmlimpl;

TXMLDocument::TXMLDocument(xmlDoc* doc) : doc_(doc) {}

TXMLDocument::~TXMLDocument() {
  // The wrappers go first, while every libxml2 node they point at still exists.
  nodes_.clear();
  for (xmlNode* n : detached_) {
    // Detached attributes are xmlAttr objects held as xmlNode* and need xmlFreeProp.
    if (n->type == XML_ATTRIBUTE_NODE)
      xmlFreeProp(reinterpret_cast<xmlAttr*>(n));
    else
      xmlFreeNode(n);
  }
  xmlFreeDoc(doc_);
}

Ref<TXMLDocument> TXMLDocument::create(const std::u16string& version) {
  setUpLibxml();
  xmlDoc* doc = xmlNewDoc(xml(toUtf8(version)));
  if (!doc) throw EXMLDocError("Cannot create a document");
  return takeOwnership(doc);
}

TXMLNode* TXMLDocument::adopt(std::unique_ptr<TXMLNode> node) {
  nodes_.push_back(std::move(node));
  return nodes_.back().get();
}

void TXMLDocument::keepDetached(xmlNode* node) { detached_.push_back(node); }

void TXMLDocument::detach(xmlNode* node) {
  xmlNode* parent = node->parent;
  xmlUnlinkNode(node);
  keepDetached(node);
  if (parent) childrenChanged(parent);
}

// Creates a zero counter the first time a parent is asked for; rememberChild keeps the returned
// pointer.
const uint64_t* TXMLDocument::childVersion(const xmlNode* parent) { return &childVersions_[parent]; }

void TXMLDocument::childrenChanged(const xmlNode* parent) {
  // find never inserts, so only parents that were asked for a counter are counted.
  if (childVersions_.empty()) return;
  auto it = childVersions_.find(parent);
  if (it != childVersions_.end()) ++it->second;
}

namespace {
constexpr size_t kKnownChildren = 8;
}

void TXMLDocument::rememberChild(const xmlNode* parent, std::string_view name, xmlNode* child) {
  const uint64_t* version = childVersion(parent);
  // Stores the counter's address and its current value, so the entry can later be compared against
  // changes to the parent's children.
  KnownChild known{parent, std::string(name), child, version, *version};
  for (KnownChild& k : knownChildren_) {
    if (k.parent == parent && k.name == name) {
      k = std::move(known);
      return;
    }
  }
  // Once all slots are full, they are overwritten in turn: the ninth new entry replaces slot 0 and
  // the tenth replaces slot 1.
  if (knownChildren_.size() < kKnownChildren) {
    knownChildren_.push_back(std::move(known));
  } else {
    knownChildren_[nextKnown_] = std::move(known);
    nextKnown_ = (nextKnown_ + 1) % kKnownChildren;
  }
}

TXMLNode* TXMLDocument::wrap(xmlNode* node, TXMLNode* host) {
  // An existing object is returned whatever host is given.
  if (node->_private) return static_cast<TXMLNode*>(node->_private);
  NodeClass cls = &nodeClass<TXMLNode>;
  if (host) {
    // A host chooses the class; without a host, only an element matching the root binding's tag
    // and namespace gets the bound class, and any other node gets a plain TXMLNode.
    cls = host->classFor(node);
  } else if (rootBinding_ && node->type == XML_ELEMENT_NODE &&
             namespaceMatches(rootBinding_->ns, hrefOf(node)) && matchesName(node, rootBinding_->tag)) {
    cls = rootBinding_->cls;
  }
  TXMLNode* object = adopt(cls(NodeInit{this, node}));
  // _private is set before afterConstruction, so a wrap of the same node during it returns this
  // object.
  node->_private = object;
  if (host) host->childrenWrapped_ = true;
  // A host that no longer wraps the parent chose the class under
  // registrations of its own, which the parent's lists may not share.
  if (host && node->parent && node->parent->_private != host) childrenChanged(node->parent);
  object->afterConstruction();
  return object;
}

namespace {
void forgetObjects(xmlNode* n) {
  for (; n; n = n->next) {
    n->_private = nullptr;
    if (n->type == XML_ELEMENT_NODE) {
      for (xmlAttr* a = n->properties; a; a = a->next) a->_private = nullptr;
      forgetObjects(n->children);
    }
  }
}
}  // namespace

Ref<IXMLNode> TXMLDocument::bindRoot(std::u16string_view tag, NodeClass cls, std::u16string_view ns) {
  rootBinding_ = RootBinding{toUtf8(tag), toUtf8(ns), cls};
  if (!nodes_.empty()) {
    // Unlinks every node and attribute from its old object; the objects stay in nodes_, and the
    // next wrap builds new ones under the binding.
    forgetObjects(doc_->children);
    objectsDropped_ = true;
  }
  xmlNode* root = xmlDocGetRootElement(doc_);
  if (!root) {
    // An empty document gets a root with the bound tag and, if one is given, the bound namespace
    // as its default.
    root = xmlNewDocNode(doc_, nullptr, xml(rootBinding_->tag), nullptr);
    if (!rootBinding_->ns.empty()) xmlSetNs(root, xmlNewNs(root, xml(rootBinding_->ns), nullptr));
    xmlDocSetRootElement(doc_, root);
  }
  return wrap(root, nullptr)->ref();
}

Ref<IXMLNode> TXMLDocument::documentElement() {
  xmlNode* root = xmlDocGetRootElement(doc_);
  return root ? wrap(root, nullptr)->ref() : nullptr;
}

std::u16string TXMLDocument::version() const { return toUtf16(chars(doc_->version)); }
std::u16string TXMLDocument::encoding() const { return toUtf16(chars(doc_->encoding)); }

void TXMLDocument::setEncoding(const std::u16string& encoding) {
  // The old encoding string is freed; empty text leaves the encoding null.
  if (doc_->encoding) xmlFree(const_cast<xmlChar*>(doc_->encoding));
  doc_->encoding = encoding.empty() ? nullptr : xmlStrdup(xml(toUtf8(encoding)));
}
