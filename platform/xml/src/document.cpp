#include "platform/xml/xmldocument.h"

#include "budget.h"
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
    installCountingAllocator();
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
  const std::string held = heldText(version, {"The version"});
  LibxmlQuiet quiet;
  xmlDoc* doc = xmlNewDoc(xml(held));
  if (!doc) throw EXMLDocError("Out of memory: cannot create a document");
  return takeOwnership(doc);
}

TXMLNode* TXMLDocument::adopt(std::unique_ptr<TXMLNode> node) {
  state_->nodes.push_back(std::move(node));
  return state_->nodes.back().get();
}

// libxml2 leaves a name or text it could not copy null in a node it still
// hands out; such a node counts as not made.
XmlNodePtr DocumentState::newElement(const std::string& name, xmlNs* ns, const std::string& declare) {
  LibxmlQuiet quiet;
  XmlNodePtr made{xmlNewDocNode(doc.get(), ns, xml(name), nullptr)};
  if (!made || !made->name) throw EXMLDocError("Out of memory: cannot add the element \"" + name + "\"");
  if (!ns && !declare.empty()) {
    xmlNs* own = xmlNewNs(made.get(), xml(declare), nullptr);
    if (!own || !own->href) throw EXMLDocError("Out of memory: cannot add the element \"" + name + "\"");
    xmlSetNs(made.get(), own);
  }
  return made;
}

XmlNodePtr DocumentState::newText(const std::string& value) {
  LibxmlQuiet quiet;
  XmlNodePtr made{xmlNewDocText(doc.get(), nullptr)};
  if (!made) throw EXMLDocError("Out of memory: cannot add a text");
  made->content = xmlStrdup(xml(value));
  if (!made->content) throw EXMLDocError("Out of memory: cannot add a text");
  return made;
}

XmlNodePtr DocumentState::newAttribute(const std::string& local, xmlNs* ns) {
  XmlNodePtr made;
  {
    LibxmlQuiet quiet;
    made.reset(reinterpret_cast<xmlNode*>(xmlNewDocProp(doc.get(), xml(local), nullptr)));
  }
  if (!made || !made->name) throw EXMLDocError("Out of memory: cannot add the attribute \"" + local + "\"");
  reinterpret_cast<xmlAttr*>(made.get())->ns = ns;
  insert(made.get(), newText(""));
  return made;
}

void DocumentState::setContent(xmlNode* node, const std::string& value) {
  LibxmlQuiet quiet;
  xmlChar* copy = xmlStrdup(xml(value));
  if (!copy) throw EXMLDocError("Out of memory: cannot write the text");
  // Frees what the node held without allocating; then the copy is its own.
  xmlNodeSetContent(node, nullptr);
  node->content = copy;
}

xmlNode* DocumentState::insert(xmlNode* parent, XmlNodePtr node, xmlNode* before) noexcept {
  xmlNode* n = node.release();
  if (n->type != XML_ATTRIBUTE_NODE) {
    n = before ? xmlAddPrevSibling(before, n) : xmlAddChild(parent, n);
    childrenChanged(parent);
    return n;
  }
  // Linked by hand: libxml2's own way would first free any attribute of the
  // same name, which the callers have refused already.
  auto* a = reinterpret_cast<xmlAttr*>(n);
  auto* next = reinterpret_cast<xmlAttr*>(before);
  a->parent = parent;
  a->doc = parent->doc;
  if (next) {
    a->prev = next->prev;
    a->next = next;
    (next->prev ? next->prev->next : parent->properties) = a;
    next->prev = a;
  } else if (!parent->properties) {
    parent->properties = a;
  } else {
    xmlAttr* last = parent->properties;
    while (last->next) last = last->next;
    last->next = a;
    a->prev = last;
  }
  attributesChanged(parent);
  return n;
}

void DocumentState::detach(xmlNode* node) {
  // Room first, so that nothing can fail once the node is out of the tree.
  roomToDetach(1);
  xmlNode* parent = node->parent;
  const bool attribute = node->type == XML_ATTRIBUTE_NODE;
  xmlUnlinkNode(node);
  detached.emplace_back(node);
  if (!parent) return;
  if (attribute)
    attributesChanged(parent);
  else
    childrenChanged(parent);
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
  if (host && node->parent && node->parent->_private != host) state_->classesChanged(node->parent);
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
  // Everything that can fail comes before the first change.
  DocumentState::RootBinding binding{heldText(tag, {"The root's tag"}), heldText(ns, {"The root's namespace"}), cls};
  DocumentState& s = *state_;
  xmlNode* root = xmlDocGetRootElement(s.doc.get());
  XmlNodePtr made;
  if (!root) made = s.newElement(binding.tag, nullptr, binding.ns);
  s.rootBinding = std::move(binding);
  if (!s.nodes.empty()) {
    forgetObjects(s.doc->children);
    s.objectsDropped = true;
  }
  if (made) root = s.insert(reinterpret_cast<xmlNode*>(s.doc.get()), std::move(made));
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
    const std::string held = heldText(encoding, {"The encoding"});
    LibxmlQuiet quiet;
    name.reset(xmlStrdup(xml(held)));
    if (!name) throw EXMLDocError("Out of memory: cannot set the encoding");
  }
  XmlCharPtr old{const_cast<xmlChar*>(state_->doc->encoding)};
  state_->doc->encoding = name.release();
}
