#include "platform/xml/xmldocument.h"

#include "documentstate.h"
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

TXMLDocument::TXMLDocument(std::unique_ptr<DocumentState> state) : state_(std::move(state)) {}

TXMLDocument::~TXMLDocument() = default;

Ref<TXMLDocument> TXMLDocument::takeOwnership(xmlDoc* doc) {
  XmlDocPtr owned{doc};
  auto state = std::make_unique<DocumentState>(std::move(owned));
  // Should the control block fail, the new object, owner by then, is deleted.
  return Ref<TXMLDocument>(new TXMLDocument(std::move(state)));
}

Ref<TXMLDocument> TXMLDocument::create(const std::u16string& version) {
  setUpLibxml();
  xmlDoc* doc = xmlNewDoc(xml(toUtf8(version)));
  if (!doc) throw EXMLDocError("Cannot create a document");
  return takeOwnership(doc);
}

TXMLNode* TXMLDocument::adopt(std::unique_ptr<TXMLNode> node) {
  state_->nodes.push_back(std::move(node));
  return state_->nodes.back().get();
}

void TXMLDocument::detach(xmlNode* node) {
  // Room first, so that nothing can fail once the node is out of the tree.
  std::vector<XmlNodePtr>& detached = state_->detached;
  if (detached.size() == detached.capacity()) detached.reserve(detached.empty() ? 8 : 2 * detached.size());
  xmlNode* parent = node->parent;
  xmlUnlinkNode(node);
  detached.emplace_back(node);
  if (parent) state_->childrenChanged(parent);
}

namespace {
constexpr size_t kKnownChildren = 8;
}

void DocumentState::rememberChild(const xmlNode* parent, std::string_view name, xmlNode* child) {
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
  } else if (const auto& binding = state_->rootBinding; binding && node->type == XML_ELEMENT_NODE &&
             namespaceMatches(binding->ns, hrefOf(node)) && matchesName(node, binding->tag)) {
    cls = binding->cls;
  }
  TXMLNode* object = adopt(cls(NodeInit{this, node}));
  if (host) host->childrenWrapped_ = true;
  // A host that no longer wraps the parent chose the class under
  // registrations of its own, which the parent's lists may not share.
  if (host && node->parent && node->parent->_private != host) state_->childrenChanged(node->parent);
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
  DocumentState& s = *state_;
  s.rootBinding = DocumentState::RootBinding{toUtf8(tag), toUtf8(ns), cls};
  if (!s.nodes.empty()) {
    forgetObjects(s.doc->children);
    s.objectsDropped = true;
  }
  xmlNode* root = xmlDocGetRootElement(s.doc.get());
  if (!root) {
    XmlNodePtr made{xmlNewDocNode(s.doc.get(), nullptr, xml(s.rootBinding->tag), nullptr)};
    if (!made) throw EXMLDocError("Out of memory");
    if (!s.rootBinding->ns.empty()) {
      xmlNs* ns = xmlNewNs(made.get(), xml(s.rootBinding->ns), nullptr);
      if (!ns) throw EXMLDocError("Out of memory");
      xmlSetNs(made.get(), ns);
    }
    root = made.release();
    xmlDocSetRootElement(s.doc.get(), root);
  }
  return wrap(root, nullptr)->ref();
}

Ref<IXMLNode> TXMLDocument::documentElement() {
  xmlNode* root = xmlDocGetRootElement(state_->doc.get());
  return root ? wrap(root, nullptr)->ref() : nullptr;
}

std::u16string TXMLDocument::version() const { return toUtf16(chars(state_->doc->version)); }
std::u16string TXMLDocument::encoding() const { return toUtf16(chars(state_->doc->encoding)); }

void TXMLDocument::setEncoding(const std::u16string& encoding) {
  // The new name is made in full before the old one goes.
  XmlCharPtr name;
  if (!encoding.empty()) {
    name.reset(xmlStrdup(xml(toUtf8(encoding))));
    if (!name) throw EXMLDocError("Out of memory");
  }
  XmlCharPtr old{const_cast<xmlChar*>(state_->doc->encoding)};
  state_->doc->encoding = name.release();
}
