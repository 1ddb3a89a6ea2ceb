// What a document keeps besides its tree: the objects over its nodes, the
// nodes taken out of it, its root binding, and the caches that make lists
// and look-ups fast. Only the layer's sources see it.
#pragma once

#include "internal.h"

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

  // What lists and look-ups remember of a parent's children (which stands
  // where, which is an item) holds while the parent's version stays the
  // same. Every change to an element's children, or to the classes they are
  // wrapped in, moves it on. Versions are kept only for parents that someone
  // asked about; the pointer stays valid for the document's life.
  const uint64_t* childVersion(const xmlNode* parent) { return &childVersions_[parent]; }
  void childrenChanged(const xmlNode* parent) {
    if (childVersions_.empty()) return;
    auto it = childVersions_.find(parent);
    if (it != childVersions_.end()) ++it->second;
  }

  // The child that a long look-up by name found under that parent, or null;
  // valid while the parent's version stays as it was when remembered.
  xmlNode* knownChild(const xmlNode* parent, std::string_view name) const {
    for (const KnownChild& k : knownChildren_)
      if (k.parent == parent && *k.version == k.seen && k.name == name) return k.child;
    return nullptr;
  }
  void rememberChild(const xmlNode* parent, std::string_view name, xmlNode* child);

 private:
  std::unordered_map<const xmlNode*, uint64_t> childVersions_;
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
