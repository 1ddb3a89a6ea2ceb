// Our XML document layer over libxml2: documents, nodes, child and attribute
// lists, node classes registered per tag and node collections.
//
// Ownership: every node object belongs to its document and is freed with it,
// never before; so does every node that an operation takes out of the tree (a
// removed child or attribute, what an attribute's value held before a write).
// A Ref<> to any node (or list) shares ownership of the whole document: the
// document lives while any such reference does. Node objects therefore never
// dangle: not after a registration rebuilt a child list, nor after a node was
// removed from the tree or an attribute's value was written.
//
// Text handed across this interface is UTF-16, as the tree holds it
// (xmltext.h says what becomes of text that has no UTF-16 or UTF-8 form). No
// entity is ever substituted: a read that would need it throws EXMLDocError.
// Names are matched letter case included: a node's name (prefix:local) or its
// local name equals the wanted name. Everything runs on one thread.
//
// The tree cannot hold U+0000 or a lone surrogate. Every operation that
// writes a name or value, or takes a name that it may create, register or
// bind, refuses text holding one with EXMLDocError; a pure look-up by such a
// name (IXMLNodeList::find, IXMLNode::attribute) finds nothing, as no node
// can bear it. An operation that throws leaves the tree as it was: what it
// is given is checked before anything changes.
#pragma once

#include "ref.h"
#include "xmlerrors.h"
#include "xmlguid.h"
#include "xmltext.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct _xmlNode;

class TXMLDocument;
class TXMLNode;
class IXMLNodeList;

enum class TNodeType { Element, Attribute, Text, CData, EntityRef, ProcessingInstr, Comment, Other };

// What the document hands a node class's constructor.
struct NodeInit {
  TXMLDocument* document;
  _xmlNode* node;
};

// A node class, as registered for a tag or bound to a document's root.
using NodeClass = std::unique_ptr<TXMLNode> (*)(const NodeInit&);
template <class T>
std::unique_ptr<TXMLNode> nodeClass(const NodeInit& init) { return std::make_unique<T>(init); }

class IXMLNode {
 public:
  static constexpr TGUID IID = guid("{874893FB-5DDB-43B8-81C4-9E8E76CB7884}");
  virtual ~IXMLNode() = default;

  // The object's interface of that identifier, or null when it has none.
  virtual void* queryInterface(const TGUID& iid) = 0;

  virtual Ref<TXMLDocument> ownerDocument() = 0;
  virtual TNodeType nodeType() const = 0;
  virtual std::u16string nodeName() const = 0;  // prefix:local, or local
  virtual std::u16string localName() const = 0;
  virtual std::u16string prefix() const = 0;
  virtual std::u16string namespaceURI() const = 0;

  // An element's child nodes; an attribute's, the text and entity references
  // of its value; any other node holds none. Only an element's list grows.
  virtual Ref<IXMLNodeList> childNodes() = 0;
  // An element's attributes, not its namespace declarations (which make its
  // namespaceURI and prefix); empty for any other node.
  virtual Ref<IXMLNodeList> attributeNodes() = 0;
  // Whether childNodes() holds any node.
  virtual bool hasChildNodes() const = 0;

  // Element: its text content (an element without children first gets one
  // empty text node; anything but a single text or CDATA child throws
  // EXMLDocError "Element does not contain a single text node").
  // Attribute: its value, in which character references and the five
  // predefined entities are their characters; a value that holds a reference
  // to any other entity throws EXMLDocError. Text, CDATA, comment, processing
  // instruction: its content. Any other node (an entity reference) throws.
  virtual std::u16string text() = 0;
  // Writes what text() reads. An attribute's value becomes that text alone,
  // also when the attribute has been removed from its element.
  // A value holding U+0000 or a lone surrogate throws EXMLDocError (see
  // the top of this file).
  virtual void setText(const std::u16string& value) = 0;

  // The value of the element's first attribute of that name, in any
  // namespace, read as text() reads it; nullopt when there is none (and for
  // any node but an element).
  virtual std::optional<std::u16string> attribute(std::u16string_view name) const = 0;
  // Writes the attribute that attribute() reads, or adds one as
  // attributeNodes()->findOrCreate does; nullopt removes it.
  virtual void setAttribute(std::u16string_view name, const std::optional<std::u16string>& value) = 0;
};

// A list of the child nodes or of the attributes of one node: a live view
// over the tree, so it always shows the node as it is now. Reading it by
// position, in any order, and its count take time linear in the list: it
// remembers where its last look-up ended and how many nodes there are for as
// long as the node's children (or attributes) stay as they were.
class IXMLNodeList {
 public:
  virtual ~IXMLNodeList() = default;
  virtual int32_t count() const = 0;
  // Throws EListError "List index out of bounds (%d)" outside 0..count-1.
  virtual Ref<IXMLNode> at(int32_t index) = 0;
  // The first child element of that name in the owner's namespace (ignoring
  // the case of the URI), or the first attribute of that name in any
  // namespace; null when there is none.
  virtual Ref<IXMLNode> find(std::u16string_view name) = 0;
  // As find, but what is missing is created empty and returned: a new child
  // element goes after the element's children, with its prefix and
  // namespace and no declaration, and no white space is added around it; a
  // new attribute after its attributes, in the namespace of a prefix of its
  // name declared in scope. Never null. Throws EXMLDocError where
  // nothing may be created: under any node but an element, for a name that
  // would declare a namespace ("xmlns", "xmlns:p"), or for a second
  // attribute of one namespace and local name.
  virtual Ref<IXMLNode> findOrCreate(std::u16string_view name) = 0;
  // Takes the node out of the tree; it stays usable (see Ownership). Only an
  // element's children and attributes can be removed: any other node, or one
  // that is not in the list, throws EXMLDocError.
  virtual void remove(const Ref<IXMLNode>& node) = 0;
};

// Casts a node to one of its interfaces. A null node gives null; a node that
// lacks the interface throws EIntfCastError "Interface not supported".
template <class I>
Ref<I> interfaceCast(const Ref<IXMLNode>& node) {
  if (!node) return {};
  void* p = node->queryInterface(I::IID);
  if (!p) throw EIntfCastError("Interface not supported");
  return Ref<I>(node, static_cast<I*>(p));
}
template <class I, class From>
Ref<I> interfaceCast(const Ref<From>& node) {
  if (!node) return {};
  return interfaceCast<I>(Ref<IXMLNode>(node, static_cast<IXMLNode*>(node.get())));
}

// The plain node class. Binding classes derive from it and from their own
// interface, and build their accessors on the protected helpers below.
class TXMLNode : public virtual IXMLNode {
 public:
  explicit TXMLNode(const NodeInit& init);
  ~TXMLNode() override;
  TXMLNode(const TXMLNode&) = delete;
  TXMLNode& operator=(const TXMLNode&) = delete;

  // Runs once, right after the document created the object and before it is
  // handed out. Overrides register their child classes, then call the base.
  virtual void afterConstruction() {}

  void* queryInterface(const TGUID& iid) override;
  Ref<TXMLDocument> ownerDocument() override;
  TNodeType nodeType() const override;
  std::u16string nodeName() const override;
  std::u16string localName() const override;
  std::u16string prefix() const override;
  std::u16string namespaceURI() const override;
  Ref<IXMLNodeList> childNodes() override;
  Ref<IXMLNodeList> attributeNodes() override;
  bool hasChildNodes() const override;
  std::u16string text() override;
  void setText(const std::u16string& value) override;
  std::optional<std::u16string> attribute(std::u16string_view name) const override;
  void setAttribute(std::u16string_view name, const std::optional<std::u16string>& value) override;

  // A counted reference to this object.
  Ref<IXMLNode> ref();

 protected:
  // Registers the class of child elements of that tag. An empty namespace
  // stands for this node's own; the same tag and namespace again replaces
  // the class. Child objects are made anew under the registrations.
  void registerChildNode(std::u16string_view tag, NodeClass cls, std::u16string_view ns = {});
  // Creates a collection over this node's element and hands it out. The
  // collection belongs to the document like every node object.
  TXMLNode* createCollection(NodeClass cls, const TGUID& itemIID, std::u16string_view itemTag,
                             std::u16string_view itemNs = {});

  // The four accessor kinds: an attribute by name (a read of a missing one
  // adds it empty; a write reaches the attribute a read finds), an element's
  // text by name and a child element by name (both add a missing element).
  // childText and setChildText reach the element as text() and setText() of
  // an element do, without making its object.
  std::u16string attributeValue(std::u16string_view name);
  void setAttributeValue(std::u16string_view name, const std::u16string& value);
  std::u16string childText(std::u16string_view name);
  void setChildText(std::u16string_view name, const std::u16string& value);
  template <class I>
  Ref<I> childAs(std::u16string_view name) { return interfaceCast<I>(childElement(name)); }
  Ref<IXMLNode> childElement(std::u16string_view name);

 private:
  friend class TXMLDocument;
  friend class TXMLNodeCollection;
  struct Registration {
    std::string tag;  // UTF-8, as libxml2 holds names
    std::string ns;   // empty: this node's own
    NodeClass cls;
  };
  class ChildList;
  class AttributeList;

  _xmlNode* xmlNodePtr() const { return node_; }
  TXMLDocument& document() const { return *document_; }
  // The class a child element of this node is wrapped in.
  NodeClass classFor(const _xmlNode* child) const;
  // This node's namespace URI as libxml2 holds it (UTF-8, empty for none).
  std::string namespaceUtf8() const;

  _xmlNode* findChildElement(std::string_view name) const;
  // The attribute's value becomes value (UTF-8), also when the attribute
  // has been removed from its element.
  void setAttributeText(_xmlNode* attribute, const std::string& value);
  // As findChildElement; a missing element is created (see
  // IXMLNodeList::findOrCreate).
  _xmlNode* findOrCreateChildElement(std::string_view name);
  // A new child element of that name, holding text where given, after the
  // others.
  _xmlNode* addChildElement(std::string_view name, const std::string* text);

  TXMLDocument* document_;
  _xmlNode* node_;
  std::vector<Registration> registrations_;
  std::unique_ptr<ChildList> childList_;
  std::unique_ptr<AttributeList> attributeList_;
  bool childrenWrapped_ = false;  // an object was made with this node as host
};
