// Documents: creating, loading, binding the root, saving.
#pragma once

#include "xmlnode.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct _xmlDoc;

enum TXMLDocOption : unsigned {
  doNodeAutoCreate = 1u << 0,
  doNodeAutoIndent = 1u << 1,
  doAttrNull = 1u << 2,
  doAutoPrefix = 1u << 3,
  doNamespaceDecl = 1u << 4,
  doAutoSave = 1u << 5,
};
inline constexpr unsigned defaultDocOptions = doNodeAutoCreate | doAttrNull | doAutoPrefix | doNamespaceDecl;

class TXMLDocument : public std::enable_shared_from_this<TXMLDocument> {
 public:
  // An empty document whose declaration holds only that version.
  static Ref<TXMLDocument> create(const std::u16string& version = u"1.0");
  // Reads and parses a file: no DTD is loaded, no entity substituted, nothing
  // reached through the network or another file; text of white space only is
  // not kept. Throws EDOMParseError (reason and line), also for a declared
  // encoding that no converter of ours reads faithfully.
  //
  // libxml2's external entity loader is replaced, for the whole process, by
  // one that refuses everything; a plain xmlReadFile in the same process
  // therefore fails.
  static Ref<TXMLDocument> loadFromFile(const std::u16string& fileName);
  static Ref<TXMLDocument> loadFromMemory(std::string_view bytes, const std::string& name = "memory");

  ~TXMLDocument();
  TXMLDocument(const TXMLDocument&) = delete;
  TXMLDocument& operator=(const TXMLDocument&) = delete;

  unsigned options() const { return options_; }

  // Binds the root element: creates it (no prefix, the namespace declared as
  // default) when the document has none, and returns it wrapped in cls when
  // it matches tag and namespace, else in the plain node class.
  Ref<IXMLNode> bindRoot(std::u16string_view tag, NodeClass cls, std::u16string_view ns);
  Ref<IXMLNode> documentElement();

  std::u16string version() const;
  std::u16string encoding() const;
  void setEncoding(const std::u16string& encoding);

  // The document as its declaration's encoding writes it (UTF-8 without one).
  // A text or attribute value holding a character that XML 1.0 cannot hold
  // (a control character but tab and line breaks, U+FFFE, U+FFFF), a
  // namespace URI holding "<", or an encoding whose output hides the
  // declaration from a reader (UTF-7) throws EXMLDocError rather than give a
  // file that cannot be read back.
  std::string saveToBytes() const;
  // Writes through a temporary file beside the target renamed into place:
  // a failed save throws EXMLDocError and leaves any earlier file as it was.
  void saveToFile(const std::u16string& fileName) const;

 private:
  // The object over a node, made under its host's registrations when the
  // node has none yet.
  TXMLNode* wrap(_xmlNode* node, TXMLNode* host);
  friend class TXMLNode;
  friend class TXMLNodeCollection;
  explicit TXMLDocument(_xmlDoc* doc);
  static Ref<TXMLDocument> takeOwnership(_xmlDoc* doc);
  TXMLNode* adopt(std::unique_ptr<TXMLNode> node);
  void keepDetached(_xmlNode* node);
  // Unlinks a child from its parent and keeps it, as a removal does.
  void detach(_xmlNode* node);

  // What lists and look-ups remember of a parent's element children (which
  // stands where, which is an item) holds while the parent's version stays
  // the same. Every change to an element's element children, or to the
  // classes they are wrapped in, moves it on: the layer calls
  // childrenChanged wherever it adds, removes or re-wraps children.
  // Versions are kept only for parents that someone asked about; the
  // pointer stays valid for the document's life.
  const uint64_t* childVersion(const _xmlNode* parent);
  void childrenChanged(const _xmlNode* parent);

  // The child that a long look-up by name found under that parent, or null;
  // valid while the parent's version stays as it was when remembered.
  _xmlNode* knownChild(const _xmlNode* parent, std::string_view name) const {
    for (const KnownChild& k : knownChildren_)
      if (k.parent == parent && *k.version == k.seen && k.name == name) return k.child;
    return nullptr;
  }
  void rememberChild(const _xmlNode* parent, std::string_view name, _xmlNode* child);

  _xmlDoc* doc_;
  unsigned options_ = defaultDocOptions;
  struct RootBinding {
    std::string tag;
    std::string ns;
    NodeClass cls;
  };
  std::optional<RootBinding> rootBinding_;
  std::vector<std::unique_ptr<TXMLNode>> nodes_;
  std::vector<_xmlNode*> detached_;
  // Whether a node ever lost its object (to a registration or a new root
  // binding); until then an element has had one object at most.
  bool objectsDropped_ = false;
  std::unordered_map<const _xmlNode*, uint64_t> childVersions_;
  struct KnownChild {
    const _xmlNode* parent;
    std::string name;
    _xmlNode* child;
    const uint64_t* version;
    uint64_t seen;
  };
  std::vector<KnownChild> knownChildren_;  // a few, the latest replacing the oldest
  size_t nextKnown_ = 0;
};
