#include "platform/xml/xmldocument.h"

#include "internal.h"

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

void XmlDocFree::operator()(xmlDoc* d) const noexcept { xmlFreeDoc(d); }
void XmlNodeFree::operator()(xmlNode* n) const noexcept {
  if (n->type == XML_ATTRIBUTE_NODE)
    xmlFreeProp(reinterpret_cast<xmlAttr*>(n));
  else
    xmlFreeNode(n);
}

TXMLDocument::TXMLDocument(XmlDocPtr doc) : doc_(std::move(doc)) {}

TXMLDocument::~TXMLDocument() {
  // The objects first; then the detached nodes, whose names may live in the
  // document's dictionary; the document last, as its member.
  nodes_.clear();
  detached_.clear();
}

Ref<TXMLDocument> TXMLDocument::takeOwnership(xmlDoc* doc) {
  XmlDocPtr owned{doc};
  // Should the control block fail, the new object, owner by then, is deleted.
  return Ref<TXMLDocument>(new TXMLDocument(std::move(owned)));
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

void TXMLDocument::detach(xmlNode* node) {
  // Room first, so that nothing can fail once the node is out of the tree.
  if (detached_.size() == detached_.capacity()) detached_.reserve(detached_.empty() ? 8 : 2 * detached_.size());
  xmlNode* parent = node->parent;
  xmlUnlinkNode(node);
  detached_.emplace_back(node);
  if (parent) childrenChanged(parent);
}

const uint64_t* TXMLDocument::childVersion(const xmlNode* parent) { return &childVersions_[parent]; }

void TXMLDocument::childrenChanged(const xmlNode* parent) {
  if (childVersions_.empty()) return;
  auto it = childVersions_.find(parent);
  if (it != childVersions_.end()) ++it->second;
}

namespace {
constexpr size_t kKnownChildren = 8;
}

void TXMLDocument::rememberChild(const xmlNode* parent, std::string_view name, xmlNode* child) {
  const uint64_t* version = childVersion(parent);
  KnownChild known{parent, std::string(name), child, version, *version};
  for (KnownChild& k : knownChildren_) {
    if (k.parent == parent && k.name == name) {
      k = std::move(known);
      return;
    }
  }
  if (knownChildren_.size() < kKnownChildren) {
    knownChildren_.push_back(std::move(known));
  } else {
    knownChildren_[nextKnown_] = std::move(known);
    nextKnown_ = (nextKnown_ + 1) % kKnownChildren;
  }
}

TXMLNode* TXMLDocument::wrap(xmlNode* node, TXMLNode* host) {
  if (node->_private) return static_cast<TXMLNode*>(node->_private);
  NodeClass cls = &nodeClass<TXMLNode>;
  if (host) {
    cls = host->classFor(node);
  } else if (rootBinding_ && node->type == XML_ELEMENT_NODE &&
             namespaceMatches(rootBinding_->ns, hrefOf(node)) && matchesName(node, rootBinding_->tag)) {
    cls = rootBinding_->cls;
  }
  TXMLNode* object = adopt(cls(NodeInit{this, node}));
  if (host) host->childrenWrapped_ = true;
  // A host that no longer wraps the parent chose the class under
  // registrations of its own, which the parent's lists may not share.
  if (host && node->parent && node->parent->_private != host) childrenChanged(node->parent);
  // Found again only once complete: should its registrations fail, the next
  // look-up makes a new object rather than hand out a half-made one.
  object->afterConstruction();
  node->_private = object;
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
    forgetObjects(doc_->children);
    objectsDropped_ = true;
  }
  xmlNode* root = xmlDocGetRootElement(doc_.get());
  if (!root) {
    XmlNodePtr made{xmlNewDocNode(doc_.get(), nullptr, xml(rootBinding_->tag), nullptr)};
    if (!made) throw EXMLDocError("Out of memory");
    if (!rootBinding_->ns.empty()) {
      xmlNs* ns = xmlNewNs(made.get(), xml(rootBinding_->ns), nullptr);
      if (!ns) throw EXMLDocError("Out of memory");
      xmlSetNs(made.get(), ns);
    }
    root = made.release();
    xmlDocSetRootElement(doc_.get(), root);
  }
  return wrap(root, nullptr)->ref();
}

Ref<IXMLNode> TXMLDocument::documentElement() {
  xmlNode* root = xmlDocGetRootElement(doc_.get());
  return root ? wrap(root, nullptr)->ref() : nullptr;
}

std::u16string TXMLDocument::version() const { return toUtf16(chars(doc_->version)); }
std::u16string TXMLDocument::encoding() const { return toUtf16(chars(doc_->encoding)); }

void TXMLDocument::setEncoding(const std::u16string& encoding) {
  // The new name is made in full before the old one goes.
  XmlCharPtr name;
  if (!encoding.empty()) {
    name.reset(xmlStrdup(xml(toUtf8(encoding))));
    if (!name) throw EXMLDocError("Out of memory");
  }
  XmlCharPtr old{const_cast<xmlChar*>(doc_->encoding)};
  doc_->encoding = name.release();
}
