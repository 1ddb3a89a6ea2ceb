// Small node classes for the layer's tests: they reach the accessor helpers
// that binding classes are built on, through an interface of their own.
#pragma once

#include <string>
#include <string_view>

#include "platform/xml/xmldocument.h"

namespace testnodes {

inline constexpr char16_t kNs[] = u"urn:example:doctests";

class ITestNode : public virtual IXMLNode {
 public:
  static constexpr TGUID IID = guid("{6B1E0A52-3C1D-4F7A-9E55-0D2C4B8A1F01}");
  virtual std::u16string read(std::u16string_view name) = 0;  // element accessor
  virtual void write(std::u16string_view name, const std::u16string& value) = 0;
  virtual std::u16string readAttr(std::u16string_view name) = 0;  // attribute accessor
  virtual void writeAttr(std::u16string_view name, const std::u16string& value) = 0;
  virtual Ref<ITestNode> child() = 0;  // child-element accessor of "child"
  virtual void registerClass(std::u16string_view tag, NodeClass cls, std::u16string_view ns = {}) = 0;
};

// Every TTestNode registers itself for its "child" elements, at any depth.
class TTestNode : public TXMLNode, public ITestNode {
 public:
  using TXMLNode::TXMLNode;
  void afterConstruction() override {
    registerChildNode(u"child", &nodeClass<TTestNode>);
    TXMLNode::afterConstruction();
  }
  void* queryInterface(const TGUID& iid) override {
    if (iid == ITestNode::IID) return static_cast<ITestNode*>(this);
    return TXMLNode::queryInterface(iid);
  }
  std::u16string read(std::u16string_view name) override { return childText(name); }
  void write(std::u16string_view name, const std::u16string& value) override { setChildText(name, value); }
  std::u16string readAttr(std::u16string_view name) override { return attributeValue(name); }
  void writeAttr(std::u16string_view name, const std::u16string& value) override { setAttributeValue(name, value); }
  Ref<ITestNode> child() override { return childAs<ITestNode>(u"child"); }
  void registerClass(std::u16string_view tag, NodeClass cls, std::u16string_view ns) override {
    registerChildNode(tag, cls, ns);
  }
};

// A second class, to tell which registration made a node object.
class IOtherNode : public virtual IXMLNode {
 public:
  static constexpr TGUID IID = guid("{C0FFEE00-1234-4ABC-8DEF-0123456789AB}");
};
class TOtherNode : public TXMLNode, public IOtherNode {
 public:
  using TXMLNode::TXMLNode;
  void* queryInterface(const TGUID& iid) override {
    if (iid == IOtherNode::IID) return static_cast<IOtherNode*>(this);
    return TXMLNode::queryInterface(iid);
  }
};

// The document's root bound as TTestNode under the tag "r" in kNs (or the
// given tag and namespace).
inline Ref<IXMLNode> bindTestRoot(const Ref<TXMLDocument>& doc, std::u16string_view tag = u"r",
                                  std::u16string_view ns = kNs) {
  return doc->bindRoot(tag, &nodeClass<TTestNode>, ns);
}
inline Ref<ITestNode> testRoot(const Ref<TXMLDocument>& doc) { return interfaceCast<ITestNode>(bindTestRoot(doc)); }

// The saved document without its XML declaration line, where it has one,
// and without its last line break.
inline std::string body(const Ref<TXMLDocument>& doc) {
  std::string s = doc->saveToBytes();
  if (s.rfind("<?xml", 0) == 0) s.erase(0, s.find('\n') + 1);
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}
// The same of the document that node belongs to.
template <class I>
std::string body(const Ref<I>& node) {
  return body(node->ownerDocument());
}

// A node's identity, whatever interface it is held through: two references
// to one node give the same.
inline const IXMLNode* id(const Ref<IXMLNode>& n) { return n.get(); }
template <class I>
const IXMLNode* id(const Ref<I>& n) {
  return static_cast<const IXMLNode*>(n.get());
}

// A document whose root is "r" in "urn:a", as load() binds it, around content.
inline std::string inR(std::string_view content) { return "<r xmlns=\"urn:a\">" + std::string(content) + "</r>"; }

// A document parsed from xml, its root bound to TTestNode.
inline Ref<ITestNode> load(const std::string& xml, std::u16string_view tag = u"r", std::u16string_view ns = u"urn:a") {
  return interfaceCast<ITestNode>(TXMLDocument::loadFromMemory(xml)->bindRoot(tag, &nodeClass<TTestNode>, ns));
}

}  // namespace testnodes
