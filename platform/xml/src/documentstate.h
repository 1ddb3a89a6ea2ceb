// What a document keeps besides its tree: the objects over its nodes, the
// nodes taken out of it, its root binding, and the caches that make lists
// and look-ups fast. Only the layer's sources see it.
#pragma once

#include "internal.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace xmlimpl {

struct DocumentState {
  explicit DocumentState(XmlDocPtr owned) : doc(std::move(owned)) {}
  ~DocumentState() {
    // The objects first; then the detached nodes, whose names may live in the
    // document's dictionary; the document last.
    nodes.clear();
    detached.clear();
  }
  DocumentState(const DocumentState&) = delete;
  DocumentState& operator=(const DocumentState&) = delete;

  XmlDocPtr doc;
  bool loadedWithoutDeclaration = false;
  struct RootBinding {
    std::string tag;
    std::string ns;
    NodeClass cls;
  };
  std::optional<RootBinding> rootBinding;
  std::vector<std::unique_ptr<TXMLNode>> nodes;
  std::vector<XmlNodePtr> detached;
  // Whether a node ever lost its object (to a registration or a new root
  // binding); until then an element has had one object at most.
  bool objectsDropped = false;

  // The one road for changing the tree: every node that the layer adds to
  // it or takes out of it goes through insert and detach, which move on the
  // versions below, so that no cache outlives what it describes.
  //
  // A new element of that name (UTF-8, checked by the caller) in ns; with ns
  // null and declare not empty, in the namespace declare, declared on it as
  // its default. Throws EXMLDocError when libxml2 cannot make it.
  XmlNodePtr newElement(const std::string& name, xmlNs* ns, const std::string& declare = {});
  // A new text node holding value, and a new attribute of that local name
  // in ns (may be null) holding the empty text; both in no tree. Throw
  // EXMLDocError when libxml2 cannot make them.
  XmlNodePtr newText(const std::string& value);
  XmlNodePtr newAttribute(const std::string& local, xmlNs* ns);
  // The content of a text, CDATA, comment or instruction node becomes
  // value; throws EXMLDocError, leaving it as it was, when libxml2 cannot
  // copy it.
  void setContent(xmlNode* node, const std::string& value);
  // Puts node, which is in no tree, under parent: before `before` (one of
  // parent's children, or of its attributes for an attribute), or after
  // the last when before is null. An attribute goes among the element's
  // attributes, anything else among its children (a text node does not
  // merge with a neighbour: the caller adds one only where none stands).
  // The node in the tree.
  xmlNode* insert(xmlNode* parent, XmlNodePtr node, xmlNode* before = nullptr) noexcept;
  // Takes the node out of its tree and keeps it until the document goes, so
  // that objects over it and below it stay usable.
  void detach(xmlNode* node);
  // Room to keep n more detached nodes, so that detaching them cannot fail.
  void roomToDetach(size_t n) {
    if (detached.capacity() - detached.size() < n)
      detached.reserve(std::max(detached.size() + n, 2 * detached.size()));
  }
  // The classes that parent's children are wrapped in changed (a
  // registration, or a host that no longer wraps parent).
  void classesChanged(const xmlNode* parent) { childrenChanged(parent); }

  // What lists and look-ups remember of a parent's children (which stands
  // where, which is an item) holds while the parent's version stays the
  // same; what they remember of an element's attributes, while its
  // attribute version does. Versions are kept only for nodes that someone
  // asked about; the pointers stay valid for the document's life.
  const uint64_t* childVersion(const xmlNode* parent) { return &childVersions_[parent]; }
  const uint64_t* attributeVersion(const xmlNode* element) { return &attributeVersions_[element]; }

  // The child that a long look-up by name found under that parent, or null;
  // valid while the parent's version stays as it was when remembered.
  xmlNode* knownChild(const xmlNode* parent, std::string_view name) const {
    for (const KnownChild& k : knownChildren_)
      if (k.parent == parent && *k.version == k.seen && k.name == name) return k.child;
    return nullptr;
  }
  void rememberChild(const xmlNode* parent, std::string_view name, xmlNode* child);

 private:
  static void moveOn(std::unordered_map<const xmlNode*, uint64_t>& versions, const xmlNode* n) {
    if (versions.empty()) return;
    auto it = versions.find(n);
    if (it != versions.end()) ++it->second;
  }
  void childrenChanged(const xmlNode* parent) { moveOn(childVersions_, parent); }
  void attributesChanged(const xmlNode* element) { moveOn(attributeVersions_, element); }

  std::unordered_map<const xmlNode*, uint64_t> childVersions_;
  std::unordered_map<const xmlNode*, uint64_t> attributeVersions_;
  struct KnownChild {
    const xmlNode* parent;
    std::string name;
    xmlNode* child;
    const uint64_t* version;
    uint64_t seen;
  };
  std::vector<KnownChild> knownChildren_;  // a few, the latest replacing the oldest
  size_t nextKnown_ = 0;
};

}  // namespace xmlimpl
