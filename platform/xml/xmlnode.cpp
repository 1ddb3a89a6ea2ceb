/*
 * Implements the node layer over libxml2. Each libxml2 node gets a wrapper object that is found
 * again through the node's _private field and owned by the TXMLDocument; the wrapper's class comes
 * from the parent's child registrations or from the document's root binding. Lists, look-ups and
 * collections walk the libxml2 tree on every call, so they see the tree as it is now, and removed
 * nodes are unlinked and kept by the document until it is destroyed. Text crosses the interface as
 * UTF-16 and is converted here to and from libxml2's UTF-8. Loading uses one parser set-up that
 * drops white-space-only text, and saving checks that the tree can be read back before any bytes
 * are written.
 */
#include "platform/xml/xmlnode.h"

#include <libxml/encoding.h>
#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlsave.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Deleters that let std::unique_ptr free libxml2 objects, so an exception thrown between
// allocation and hand-over cannot leak them.
struct XmlDocFree {
  void operator()(xmlDoc* d) const noexcept { xmlFreeDoc(d); }
};
struct XmlCharFree {
  void operator()(xmlChar* s) const noexcept { xmlFree(s); }
};
struct XmlParserCtxtFree {
  void operator()(xmlParserCtxt* c) const noexcept { xmlFreeParserCtxt(c); }
};
struct XmlBufferFree {
  void operator()(xmlBuffer* b) const noexcept { xmlBufferFree(b); }
};
using XmlDocPtr = std::unique_ptr<xmlDoc, XmlDocFree>;
using XmlCharPtr = std::unique_ptr<xmlChar, XmlCharFree>;
using XmlParserCtxtPtr = std::unique_ptr<xmlParserCtxt, XmlParserCtxtFree>;
using XmlBufferPtr = std::unique_ptr<xmlBuffer, XmlBufferFree>;

// libxml2 uses null for an absent name, prefix or content; mapping it to "" lets callers compare
// and convert without checking for null first.
const char* chars(const xmlChar* s) { return s ? reinterpret_cast<const char*>(s) : ""; }
// The pointer is only valid while s lives unchanged, so it must not be kept past the libxml2 call
// it is passed to.
const xmlChar* xml(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }

// An xmlAttr keeps its namespace in its own struct field, so an attribute is read through that
// struct. Text, comments and other nodes carry no namespace and give null.
xmlNs* nsOf(const xmlNode* n) {
  if (n->type == XML_ATTRIBUTE_NODE) return reinterpret_cast<const xmlAttr*>(n)->ns;
  if (n->type == XML_ELEMENT_NODE) return n->ns;
  return nullptr;
}
std::string_view hrefOf(const xmlNode* n) {
  const xmlNs* ns = nsOf(n);
  return ns ? std::string_view(chars(ns->href)) : std::string_view();
}
// An empty wanted namespace matches any.
bool namespaceMatches(std::string_view wanted, std::string_view actual) {
  // Example: a registration or parent with no namespace matches a child in "urn:a" as well as a
  // child in no namespace.
  return wanted.empty() || sameNamespace(wanted, actual);
}

// No document reaches another file or the network: every external entity,
// DTD or schema that libxml2 would load is refused.
xmlParserInputPtr refuseExternalEntity(const char*, const char*, xmlParserCtxtPtr) { return nullptr; }
// std::call_once makes the parser initialisation and the process-wide loader replacement happen
// exactly once, even when documents are first created from several threads.
void setUpLibxml() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    xmlSetExternalEntityLoader(refuseExternalEntity);
  });
}

// libxml2 messages end in a newline and may run over several lines. Only the first line is kept,
// with trailing spaces and carriage returns removed, e.g. "Premature end of data\n..." becomes
// "Premature end of data".
std::string firstLine(const char* message) {
  std::string s = message ? message : "unknown error";
  s = s.substr(0, s.find('\n'));
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.pop_back();
  return s;
}

// Context for the libxml2 read callback: the descriptor it reads from, which this layer opens and
// closes itself.
struct FdReader {
  int fd;
};
// A read interrupted by a signal is retried instead of being reported to libxml2 as a failed read.
// 0 means end of file, -1 is an error.
int readFd(void* context, char* buffer, int len) {
  auto* r = static_cast<FdReader*>(context);
  for (;;) {
    ssize_t n = ::read(r->fd, buffer, static_cast<size_t>(len));
    if (n >= 0) return static_cast<int>(n);
    if (errno != EINTR) return -1;
  }
}
// The descriptor belongs to a UniqueFd, so libxml2's close callback must not close it a second
// time.
int closeNothing(void*) { return 0; }

// Owns one POSIX descriptor and closes it on destruction unless release() handed it over. Copying
// is deleted so the descriptor is never closed twice.
class UniqueFd {
 public:
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { if (fd_ >= 0) ::close(fd_); }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  int get() const { return fd_; }
  int release() { int f = fd_; fd_ = -1; return f; }

 private:
  int fd_;
};

// NONET forbids network access. NOBLANKS drops ignorable white space between elements. NOERROR and
// NOWARNING stop libxml2 printing to stderr, while the error stays readable through the parser
// context.
constexpr int parseOptions = XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

}  // namespace

// ---------------------------------------------------------------- text

bool matchesName(const xmlNode* node, std::string_view wanted) {
  // Example: for an element with prefix "x" and local name "item", both "item" and "x:item" match,
  // and "y:item" does not.
  std::string_view local = chars(node->name);
  if (local == wanted) return true;
  const xmlNs* ns = nsOf(node);
  // Without a prefix, only the bare local name can match.
  if (!ns || !ns->prefix) return false;
  std::string_view prefix = chars(ns->prefix);
  return wanted.size() == prefix.size() + 1 + local.size() && wanted.substr(0, prefix.size()) == prefix &&
         wanted[prefix.size()] == ':' && wanted.substr(prefix.size() + 1) == local;
}

// Namespace URIs compare with ASCII letters folded to lower case, so "URN:A" and "urn:a" are the
// same; other characters must be equal byte for byte.
bool sameNamespace(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// Converts UTF-16 to UTF-8. Example: the pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
// 0x1F600, written as the four bytes F0 9F 98 80.
std::string toUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // A high surrogate followed by a low one combines into one code point, and the loop skips the
    // low half.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;  // a lone surrogate stands for no character
    }
    // The byte count follows from the code point: under 0x80 one byte, under 0x800 two, under
    // 0x10000 three, otherwise four.
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Converts UTF-8 to UTF-16. Example: C3 A9 starts with c = 0x03 and becomes (0x03 << 6) | 0x29 =
// 0xE9. A byte that cannot start a sequence, including a stray continuation byte, becomes U+FFFD
// and the scan moves on one byte.
std::u16string toUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    auto b = static_cast<unsigned char>(utf8[i]);
    char32_t c;
    size_t len;
    if (b < 0x80) { c = b; len = 1; }
    else if ((b & 0xE0) == 0xC0) { c = b & 0x1F; len = 2; }
    else if ((b & 0xF0) == 0xE0) { c = b & 0x0F; len = 3; }
    else if ((b & 0xF8) == 0xF0) { c = b & 0x07; len = 4; }
    else { out += u'\uFFFD'; ++i; continue; }
    // A sequence cut off by the end of the input yields one U+FFFD and ends the conversion.
    if (i + len > utf8.size()) { out += u'\uFFFD'; break; }
    bool ok = true;
    for (size_t k = 1; k < len; ++k) {
      auto cb = static_cast<unsigned char>(utf8[i + k]);
      if ((cb & 0xC0) != 0x80) { ok = false; break; }
      c = (c << 6) | (cb & 0x3F);
    }
    // On a bad continuation byte only the lead byte is consumed, so the following bytes are read
    // again as starts of their own.
    if (!ok) { out += u'\uFFFD'; ++i; continue; }
    i += len;
    // Code points beyond the basic plane are written as a surrogate pair, the reverse of the
    // combination in toUtf8.
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

// ---------------------------------------------------------------- errors

EDOMParseError::EDOMParseError(const std::string& reason, int line)
    : EXMLLayerError(line > 0 ? reason + " (line " + std::to_string(line) + ")" : reason),
      reason_(reason),
      line_(line) {}

// The index appears in the message, e.g. "List index out of bounds (-2)".
EListError::EListError(long long index)
    : EXMLLayerError("List index out of bounds (" + std::to_string(index) + ")") {}

// Writes the sixteen bytes in stored order as upper-case hex in braces, with dashes before bytes
// 4, 6, 8 and 10, giving groups of 8, 4, 4, 4 and 12 digits.
std::string TGUID::toString() const {
  static const char* hex = "0123456789ABCDEF";
  std::string s = "{";
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) s += '-';
    s += hex[bytes[i] >> 4];
    s += hex[bytes[i] & 15];
  }
  return s + "}";
}

// ---------------------------------------------------------------- lists

class TXMLNode::ChildList final : public IXMLNodeList {
 public:
  // The live child list of one node. It stores nothing but its host, so every call walks the
  // host's current children.
  explicit ChildList(TXMLNode* host) : host_(host) {}

  // Counts every kind of child node (text, comments, instructions), not only elements.
  int32_t count() const override {
    int32_t n = 0;
    for (xmlNode* c = host_->node_->children; c; c = c->next) ++n;
    return n;
  }
  // Walks the list to the position, so reaching index n costs n steps. A negative or too large
  // index throws EListError.
  Ref<IXMLNode> at(int32_t index) override {
    if (index >= 0) {
      int32_t i = 0;
      for (xmlNode* c = host_->node_->children; c; c = c->next, ++i)
        if (i == index) return host_->document_->wrap(c, host_)->ref();
    }
    throw EListError(index);
  }
  // The look-up goes through findChildElement, so only elements in the host's namespace count (any
  // namespace when the host has none). The child is wrapped under the host's registrations.
  Ref<IXMLNode> find(std::u16string_view name) override {
    xmlNode* c = host_->findChildElement(toUtf8(name));
    return c ? host_->document_->wrap(c, host_)->ref() : nullptr;
  }
  // Like find, but when doNodeAutoCreate is set a missing element is created and appended as the
  // host's last child.
  Ref<IXMLNode> named(std::u16string_view name) override {
    std::string wanted = toUtf8(name);
    xmlNode* c = host_->findChildElement(wanted);
    if (!c) {
      if (!(host_->document_->options() & doNodeAutoCreate)) return nullptr;
      // The new element takes the parent's prefix and namespace, and no
      // declaration of its own.
      c = xmlNewDocNode(host_->node_->doc, host_->node_->ns, xml(wanted), nullptr);
      xmlAddChild(host_->node_, c);
    }
    return host_->document_->wrap(c, host_)->ref();
  }
  // Only a current non-attribute child of this host is accepted. The node is unlinked, not freed:
  // the document keeps it, so objects already handed out for it stay usable.
  void remove(const Ref<IXMLNode>& node) override {
    auto* object = dynamic_cast<TXMLNode*>(node.get());
    if (!object || object->node_->parent != host_->node_ || object->node_->type == XML_ATTRIBUTE_NODE)
      throw EXMLDocError("Node is not a child of this element");
    xmlUnlinkNode(object->node_);
    host_->document_->keepDetached(object->node_);
  }

 private:
  TXMLNode* host_;
};

// The live attribute list of one node, walking the host's attributes on every call.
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
  Ref<IXMLNode> named(std::u16string_view name) override {
    std::string wanted = toUtf8(name);
    xmlAttr* a = lookUp(wanted);
    if (!a) {
      if (!(host_->document_->options() & doNodeAutoCreate)) return nullptr;
      if (host_->node_->type != XML_ELEMENT_NODE) throw EXMLDocError("Only an element has attributes");
      // A new attribute has no namespace and an empty value.
      a = xmlNewProp(host_->node_, xml(wanted), reinterpret_cast<const xmlChar*>(""));
    }
    return wrap(a);
  }
  // The same check as ChildList::remove, but the node must be an attribute of this host.
  void remove(const Ref<IXMLNode>& node) override {
    auto* object = dynamic_cast<TXMLNode*>(node.get());
    if (!object || object->node_->parent != host_->node_ || object->node_->type != XML_ATTRIBUTE_NODE)
      throw EXMLDocError("Node is not an attribute of this element");
    xmlUnlinkNode(object->node_);
    host_->document_->keepDetached(object->node_);
  }

  // Uses matchesName, so "id" and a prefixed "x:id" both find an attribute named id whose
  // namespace prefix is x.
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

// The reference is built from the document's own shared pointer and this object, which lives in
// the document's object list.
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

// Text, CDATA and comment nodes have fixed names. Any other node is named prefix:local when it has
// a prefix, e.g. "x:item", otherwise just the local name.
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

// The list is created on first use and kept, so later calls hand out the same list object.
Ref<IXMLNodeList> TXMLNode::childNodes() {
  if (!childList_) childList_ = std::make_unique<ChildList>(this);
  return Ref<IXMLNodeList>(document_->shared_from_this(), childList_.get());
}
Ref<IXMLNodeList> TXMLNode::attributeNodes() {
  if (!attributeList_) attributeList_ = std::make_unique<AttributeList>(this);
  return Ref<IXMLNodeList>(document_->shared_from_this(), attributeList_.get());
}
// Attributes are excluded even though libxml2 stores an attribute's value as its children.
bool TXMLNode::hasChildNodes() const { return node_->type != XML_ATTRIBUTE_NODE && node_->children != nullptr; }

namespace {
// The one text or CDATA child through which an element's text is read and
// written; an element without children first gets an empty text node.
xmlNode* textNodeOf(xmlNode* element) {
  // Reading or writing the text of an empty element adds an empty text child to the tree, so
  // afterwards the element is no longer empty.
  if (!element->children) {
    xmlNode* t = xmlNewDocText(element->doc, reinterpret_cast<const xmlChar*>(""));
    xmlAddChild(element, t);
    return t;
  }
  xmlNode* only = element->children;
  // An element with a child element, or with text next to a comment, has no single text child and
  // throws.
  if (only == element->last && (only->type == XML_TEXT_NODE || only->type == XML_CDATA_SECTION_NODE)) return only;
  throw EXMLDocError("Element does not contain a single text node");
}
std::u16string attributeText(xmlAttr* a) {
  // xmlNodeGetContent returns an allocated copy that has to be freed, which the XmlCharPtr does
  // once the value is converted.
  XmlCharPtr value{xmlNodeGetContent(reinterpret_cast<xmlNode*>(a))};
  return toUtf16(chars(value.get()));
}
}  // namespace

// An element's text comes from its single text or CDATA child; see textNodeOf for the cases that
// throw or add a child.
std::u16string TXMLNode::text() {
  switch (node_->type) {
    case XML_ELEMENT_NODE: return toUtf16(chars(textNodeOf(node_)->content));
    case XML_ATTRIBUTE_NODE: return attributeText(reinterpret_cast<xmlAttr*>(node_));
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE: return toUtf16(chars(node_->content));
    // Other kinds, such as entity references, get their content assembled by libxml2.
    default: {
      XmlCharPtr value{xmlNodeGetContent(node_)};
      return toUtf16(chars(value.get()));
    }
  }
}

void TXMLNode::setText(const std::u16string& value) {
  std::string v = toUtf8(value);
  switch (node_->type) {
    case XML_ELEMENT_NODE: xmlNodeSetContent(textNodeOf(node_), xml(v)); break;
    case XML_ATTRIBUTE_NODE: {
      auto* a = reinterpret_cast<xmlAttr*>(node_);
      // Setting the value through the owning element keeps the attribute's namespace and replaces
      // its children with the new value.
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

// Example with the default options, where doAttrNull is on: a missing attribute gives nullopt;
// with doAttrNull off it gives "". A non-element always gives nullopt.
std::optional<std::u16string> TXMLNode::attribute(std::u16string_view name) const {
  if (node_->type != XML_ELEMENT_NODE) return std::nullopt;
  std::string wanted = toUtf8(name);
  for (xmlAttr* a = node_->properties; a; a = a->next)
    if (matchesName(reinterpret_cast<xmlNode*>(a), wanted)) return attributeText(a);
  if (document_->options() & doAttrNull) return std::nullopt;
  return std::u16string();
}

void TXMLNode::setAttribute(std::u16string_view name, const std::optional<std::u16string>& value) {
  if (node_->type != XML_ELEMENT_NODE) throw EXMLDocError("Only an element has attributes");
  std::string n = toUtf8(name);
  if (value) {
    // xmlSetProp sets an attribute with no namespace, replacing the value of an existing attribute
    // of that name.
    xmlSetProp(node_, xml(n), xml(toUtf8(*value)));
    return;
  }
  // nullopt removes the first attribute matching the name and keeps it detached in the document;
  // when nothing matches, nothing changes.
  for (xmlAttr* a = node_->properties; a; a = a->next) {
    if (matchesName(reinterpret_cast<xmlNode*>(a), n)) {
      xmlUnlinkNode(reinterpret_cast<xmlNode*>(a));
      document_->keepDetached(reinterpret_cast<xmlNode*>(a));
      return;
    }
  }
}

// Registrations are tried in the order they were made and the first that matches decides. A
// registration with no namespace stands for the host's own. Non-elements and unmatched elements
// get the plain node class.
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

void TXMLNode::registerChildNode(std::u16string_view tag, NodeClass cls, std::u16string_view ns) {
  std::string t = toUtf8(tag), n = toUtf8(ns);
  // Registering a tag and namespace again, with the namespace compared case-insensitively,
  // replaces its class instead of adding a second entry.
  auto same = std::find_if(registrations_.begin(), registrations_.end(),
                           [&](const Registration& r) { return r.tag == t && sameNamespace(r.ns, n); });
  if (same != registrations_.end())
    same->cls = cls;
  else
    registrations_.push_back({std::move(t), std::move(n), cls});
  // Children are wrapped anew under the registrations; objects handed out
  // before stay valid, they belong to the document.
  for (xmlNode* c = node_->children; c; c = c->next) c->_private = nullptr;
}

// The collection is a second object over this node's element, so the element's _private keeps
// pointing at its ordinary object. The item settings are filled in before afterConstruction runs,
// so that hook can use them. A class that is not a collection throws, and the unique_ptr frees the
// object.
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

// Example: a parent with no namespace finds a child "item" in any namespace; a parent in "urn:a"
// finds only a child "item" in "urn:a", compared case-insensitively.
xmlNode* TXMLNode::findChildElement(std::string_view name) const {
  std::string_view own = hrefOf(node_);
  for (xmlNode* c = node_->children; c; c = c->next)
    // The name first: it rejects most siblings at once, where the namespace
    // compares a whole URI letter by letter.
    if (c->type == XML_ELEMENT_NODE && matchesName(c, name) && namespaceMatches(own, hrefOf(c))) return c;
  return nullptr;
}

// With doNodeAutoCreate set, a missing attribute is added with an empty value and "" is returned.
std::u16string TXMLNode::attributeValue(std::u16string_view name) { return attributeNodes()->named(name)->text(); }

void TXMLNode::setAttributeValue(std::u16string_view name, const std::u16string& value) { setAttribute(name, value); }

// Not finding the child and throwing only happens when doNodeAutoCreate is off, because otherwise
// named creates the child.
Ref<IXMLNode> TXMLNode::childElement(std::u16string_view name) {
  Ref<IXMLNode> child = childNodes()->named(name);
  if (!child) throw EXMLDocError("Node \"" + toUtf8(name) + "\" not found");
  return child;
}

std::u16string TXMLNode::childText(std::u16string_view name) { return childElement(name)->text(); }

void TXMLNode::setChildText(std::u16string_view name, const std::u16string& value) {
  childElement(name)->setText(value);
}

// ---------------------------------------------------------------- collections

void* TXMLNodeCollection::queryInterface(const TGUID& iid) {
  // Asking for any other interface falls back to the node's own, so a collection is also a node.
  if (iid == IXMLNodeCollection::IID) return static_cast<IXMLNodeCollection*>(this);
  return TXMLNode::queryInterface(iid);
}

// The collection shares its owner's element, so it hands out the owner's lists, which wrap
// children under the owner's registrations.
Ref<IXMLNodeList> TXMLNodeCollection::childNodes() { return owner_->childNodes(); }
Ref<IXMLNodeList> TXMLNodeCollection::attributeNodes() { return owner_->attributeNodes(); }

// The local name must equal the item tag exactly, with no prefix form. The candidate is wrapped
// under the owner's registrations, so only children whose class supports the item interface count.
bool TXMLNodeCollection::isItem(xmlNode* child) {
  if (child->type != XML_ELEMENT_NODE || itemTag_ != chars(child->name)) return false;
  return document().wrap(child, owner_)->queryInterface(itemIID_) != nullptr;
}

// The index counts items only. Example: for children [text, item, comment, item], index 1 gives
// the second item, because i moves on only at items.
xmlNode* TXMLNodeCollection::itemAt(int32_t index) {
  if (index >= 0) {
    int32_t i = 0;
    for (xmlNode* c = xmlNodePtr()->children; c; c = c->next)
      if (isItem(c) && i++ == index) return c;
  }
  throw EListError(index);
}

int32_t TXMLNodeCollection::Get_Count() {
  int32_t n = 0;
  for (xmlNode* c = xmlNodePtr()->children; c; c = c->next)
    if (isItem(c)) ++n;
  return n;
}

// isItem has already wrapped the child, so this returns the same object that the check made.
Ref<IXMLNode> TXMLNodeCollection::Get_Node(int32_t index) { return document().wrap(itemAt(index), owner_)->ref(); }

// The items are collected before any is unlinked, because unlinking clears a node's next pointer
// and would end the walk after the first removal.
void TXMLNodeCollection::Clear() {
  std::vector<xmlNode*> items;
  for (xmlNode* c = xmlNodePtr()->children; c; c = c->next)
    if (isItem(c)) items.push_back(c);
  for (xmlNode* c : items) {
    xmlUnlinkNode(c);
    document().keepDetached(c);
  }
}

void TXMLNodeCollection::Delete(int32_t index) {
  xmlNode* c = itemAt(index);
  xmlUnlinkNode(c);
  document().keepDetached(c);
}

// Returns the node's position among the items before its removal, or -1 when it is a child but not
// an item. It is unlinked and kept in either case. Example: removing the second item returns 1.
int32_t TXMLNodeCollection::Remove(const Ref<IXMLNode>& node) {
  auto* object = dynamic_cast<TXMLNode*>(node.get());
  if (!object || object->xmlNodePtr()->parent != xmlNodePtr() || object->xmlNodePtr()->type == XML_ATTRIBUTE_NODE)
    throw EXMLDocError("Node is not a child of this element");
  xmlNode* target = object->xmlNodePtr();
  int32_t position = -1, i = 0;
  for (xmlNode* c = xmlNodePtr()->children; c; c = c->next) {
    if (!isItem(c)) continue;
    if (c == target) { position = i; break; }
    ++i;
  }
  xmlUnlinkNode(target);
  document().keepDetached(target);
  return position;
}

// The index counts every child node, not just items. Example: with three children, 1 inserts
// before the second child, while 3 or -1 appends. The walk finishes the count before the range
// check, so an index past the end throws without any change to the tree.
Ref<IXMLNode> TXMLNodeCollection::addItem(int32_t index) {
  xmlNode* owner = xmlNodePtr();
  int32_t children = 0;
  xmlNode* before = nullptr;
  for (xmlNode* c = owner->children; c; c = c->next, ++children)
    if (children == index) before = c;
  if (index < -1 || index > children) throw EListError(index);

  // An item with no namespace of its own takes the owner's, and an empty result leaves the item in
  // no namespace.
  std::string ns = itemNs_.empty() ? owner_->namespaceUtf8() : itemNs_;
  unsigned options = document().options();
  xmlNode* item;
  // With doAutoPrefix, a declaration of that URI already in scope at the owner or its ancestors is
  // reused together with its prefix.
  xmlNs* declared = (!ns.empty() && (options & doAutoPrefix)) ? xmlSearchNsByHref(owner->doc, owner, xml(ns)) : nullptr;
  if (declared) {
    item = xmlNewDocNode(owner->doc, declared, xml(itemTag_), nullptr);
  } else {
    item = xmlNewDocNode(owner->doc, nullptr, xml(itemTag_), nullptr);
    // Otherwise the item declares the URI as its own default namespace, provided doNamespaceDecl
    // is set. Without that option it gets no namespace at all.
    if (!ns.empty() && (options & doNamespaceDecl)) xmlSetNs(item, xmlNewNs(item, xml(ns), nullptr));
  }
  if (before)
    xmlAddPrevSibling(before, item);
  else
    xmlAddChild(owner, item);
  return document().wrap(item, owner_)->ref();
}

// ---------------------------------------------------------------- documents

TXMLDocument::TXMLDocument(xmlDoc* doc) : doc_(doc) {}

// The objects go first, while the tree they point into still exists. Detached nodes are no longer
// part of the tree, so xmlFreeDoc would not reach them and they are freed one by one, attributes
// through xmlFreeProp.
TXMLDocument::~TXMLDocument() {
  nodes_.clear();
  for (xmlNode* n : detached_) {
    if (n->type == XML_ATTRIBUTE_NODE)
      xmlFreeProp(reinterpret_cast<xmlAttr*>(n));
    else
      xmlFreeNode(n);
  }
  xmlFreeDoc(doc_);
}

Ref<TXMLDocument> TXMLDocument::create(const std::u16string& version) {
  // Every entry point runs the one-time libxml2 set-up before it touches the library.
  setUpLibxml();
  xmlDoc* doc = xmlNewDoc(xml(toUtf8(version)));
  if (!doc) throw EXMLDocError("Cannot create a document");
  return takeOwnership(doc);
}

namespace {
// A null string counts as blank, like an empty one.
bool isBlank(const xmlChar* s) {
  for (; s && *s; ++s)
    if (*s != ' ' && *s != '\t' && *s != '\n' && *s != '\r') return false;
  return true;
}
// Text of white space only is not kept. The parser drops it between
// elements but keeps it where it is an element's whole content (or sits
// beside other text), so each element sheds it as it ends, while its
// children are still fresh in the cache.
void endElementDroppingBlanks(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri) {
  // Before the default handler runs, ctxt->node is the element that is closing, so it has to be
  // read first.
  xmlNode* element = static_cast<xmlParserCtxt*>(ctx)->node;
  xmlSAX2EndElementNs(ctx, localname, prefix, uri);
  if (!element) return;
  for (xmlNode* c = element->children; c;) {
    xmlNode* next = c->next;
    // Only plain text is dropped. Example: <a> </a> becomes an empty <a/>, while a blank CDATA
    // section stays.
    if (c->type == XML_TEXT_NODE && isBlank(c->content)) {
      xmlUnlinkNode(c);
      xmlFreeNode(c);
    }
    c = next;
  }
}
XmlParserCtxtPtr newParser() {
  XmlParserCtxtPtr ctxt{xmlNewParserCtxt()};
  if (!ctxt) throw EDOMParseError("Out of memory", 0);
  // Installed in this context's SAX table only, so no other parser is affected.
  ctxt->sax->endElementNs = endElementDroppingBlanks;
  return ctxt;
}
// What a parse gave: the document, or the parser's first error.
xmlDoc* checkParsed(xmlParserCtxt* ctxt, xmlDoc* parsed) {
  // The document is owned from here on, so every throw below frees it. A document that came back
  // from a parse which was not well formed is refused too.
  XmlDocPtr doc{parsed};
  if (!doc || !ctxt->wellFormed) {
    const xmlError* e = xmlCtxtGetLastError(ctxt);
    if (e && e->code != XML_ERR_OK) throw EDOMParseError(firstLine(e->message), e->line);
    throw EDOMParseError("The document could not be parsed", 0);
  }
  if (!xmlDocGetRootElement(doc.get())) throw EDOMParseError("Document has no root element", 0);
  // An encoding name that neither libxml2 nor iconv knows may still find an
  // ICU converter, through which libxml2 2.9 garbles text both ways (drops
  // characters, writes references inside tags): refuse such a document.
  if (doc->encoding) {
    // The handler lookup is only a probe: it is closed at once, and a missing input converter
    // makes the document unusable.
    xmlCharEncodingHandler* handler = xmlFindCharEncodingHandler(chars(doc->encoding));
    bool usable = handler && (handler->input
#ifdef LIBXML_ICONV_ENABLED
                              || handler->iconv_in
#endif
                             );
    if (handler) xmlCharEncCloseFunc(handler);
    if (!usable) throw EDOMParseError(std::string("Unsupported encoding ") + chars(doc->encoding), 0);
  }
  return doc.release();
}
}  // namespace

Ref<TXMLDocument> TXMLDocument::takeOwnership(xmlDoc* doc) {
  // If creating the object throws, the unique_ptr frees the document, and ownership is released
  // only once the object holds it.
  XmlDocPtr owned{doc};
  Ref<TXMLDocument> d(new TXMLDocument(doc));
  owned.release();
  return d;
}

Ref<TXMLDocument> TXMLDocument::loadFromFile(const std::u16string& fileName) {
  setUpLibxml();
  std::string path = toUtf8(fileName);
  // An empty name is refused before open would report a less clear error.
  if (path.empty()) throw EDOMParseError("No file name given", 0);
  // O_CLOEXEC keeps the descriptor out of child processes. The UniqueFd closes it on every path,
  // including the throws below.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) throw EDOMParseError("Cannot open \"" + path + "\": " + std::strerror(errno), 0);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) throw EDOMParseError("Cannot read \"" + path + "\": " + std::strerror(errno), 0);
  // A folder opens read-only without complaint but cannot be read as a document, so it is refused
  // with a clear message.
  if (S_ISDIR(st.st_mode)) throw EDOMParseError("\"" + path + "\" is a folder, not a file", 0);

  XmlParserCtxtPtr ctxt = newParser();
  FdReader reader{fd.get()};
  // The path is passed as the document's name, which libxml2 uses in its messages and as the base
  // for relative references.
  xmlDoc* parsed = xmlCtxtReadIO(ctxt.get(), readFd, closeNothing, &reader, path.c_str(), nullptr, parseOptions);
  return takeOwnership(checkParsed(ctxt.get(), parsed));
}

Ref<TXMLDocument> TXMLDocument::loadFromMemory(std::string_view bytes, const std::string& name) {
  setUpLibxml();
  // libxml2 takes the length as an int, so a larger buffer would wrap to a wrong length.
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) throw EDOMParseError("Document too large", 0);
  XmlParserCtxtPtr ctxt = newParser();
  xmlDoc* parsed = xmlCtxtReadMemory(ctxt.get(), bytes.data(), static_cast<int>(bytes.size()), name.c_str(),
                                     nullptr, parseOptions);
  return takeOwnership(checkParsed(ctxt.get(), parsed));
}

TXMLNode* TXMLDocument::adopt(std::unique_ptr<TXMLNode> node) {
  nodes_.push_back(std::move(node));
  return nodes_.back().get();
}

void TXMLDocument::keepDetached(xmlNode* node) { detached_.push_back(node); }

// The object cached in _private wins. Otherwise the host's registrations choose the class, or, for
// a node with no host, the root binding chooses it when tag and namespace match. _private is set
// before afterConstruction, so wrapping the same node inside that hook returns this object.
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
  node->_private = object;
  object->afterConstruction();
  return object;
}

namespace {
// Clears the cached objects of these siblings, their attributes and all their descendants, so each
// node is wrapped anew on its next use. The objects themselves stay owned by the document.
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
  // When no object has been made yet there is nothing cached to forget, and the walk is skipped.
  if (!nodes_.empty()) forgetObjects(doc_->children);
  xmlNode* root = xmlDocGetRootElement(doc_);
  if (!root) {
    // A new root has no prefix, and when a namespace is given it is declared as the root's
    // default.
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
  // The old name is freed before it is replaced. An empty value clears it, and saving then writes
  // UTF-8.
  if (doc_->encoding) xmlFree(const_cast<xmlChar*>(doc_->encoding));
  doc_->encoding = encoding.empty() ? nullptr : xmlStrdup(xml(toUtf8(encoding)));
}

namespace {
// XML 1.0 holds no control character but tab, line feed and carriage return,
// and neither U+FFFE nor U+FFFF, not even as a reference. libxml2 writes such
// text raw or drops it silently, so the file would be unreadable or lose data.
bool xmlCanHold(const xmlChar* text) {
  // Decodes the text one character at a time. Example: tab, line feed and "é" pass; U+0001, U+FFFF
  // or bytes that are not valid UTF-8 fail.
  if (!text) return true;
  for (int at = 0, size = xmlStrlen(text); at < size;) {
    int len = size - at;
    int c = xmlGetUTF8Char(text + at, &len);
    if (c < 0) return false;
    if ((c < 0x20 && c != 0x9 && c != 0xA && c != 0xD) || c == 0xFFFE || c == 0xFFFF) return false;
    at += len;
  }
  return true;
}
// Why the nodes from n on cannot be written as a file that reads back, or
// null: a text, attribute value, comment or instruction holding a character
// XML cannot hold, or a namespace URI holding "<" (libxml2 writes namespace
// URIs as they are, unescaped).
std::optional<std::string> whyUnwritable(const xmlNode* n) {
  // Walks n and its following siblings, and recurses into elements. Attribute values are checked
  // through each attribute's text children.
  for (; n; n = n->next) {
    switch (n->type) {
      case XML_TEXT_NODE:
      case XML_CDATA_SECTION_NODE:
      case XML_COMMENT_NODE:
      case XML_PI_NODE:
        if (!xmlCanHold(n->content)) {
          // The message names the element that holds the text, or the node itself when it has no
          // parent.
          const xmlNode* owner = n->parent ? n->parent : n;
          return std::string("The text of \"") + chars(owner->name) +
                 "\" holds a character that an XML file cannot hold";
        }
        break;
      case XML_ELEMENT_NODE:
        for (const xmlNs* ns = n->nsDef; ns; ns = ns->next)
          if (ns->href && xmlStrchr(ns->href, '<'))
            return std::string("A namespace URI holds a character that an XML file cannot hold");
        for (const xmlAttr* a = n->properties; a; a = a->next)
          if (auto why = whyUnwritable(a->children)) return why;
        if (auto why = whyUnwritable(n->children)) return why;
        break;
      default: break;
    }
  }
  return std::nullopt;
}
}  // namespace

std::string TXMLDocument::saveToBytes() const {
  // The check runs before any output, so a tree that could not be read back produces no bytes at
  // all.
  if (auto why = whyUnwritable(doc_->children)) throw EXMLDocError(*why);
  XmlBufferPtr buffer{xmlBufferCreate()};
  if (!buffer) throw EXMLDocError("Out of memory");
  // Without a declared encoding, libxml2 writes UTF-8.
  const char* encoding = doc_->encoding ? chars(doc_->encoding) : nullptr;
  xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer.get(), encoding, 0);
  if (!save) throw EXMLDocError(std::string("Cannot write the encoding \"") + (encoding ? encoding : "") + "\"");
  // xmlSaveClose flushes the output, so its result counts as well as the write's.
  long written = xmlSaveDoc(save, doc_);
  int closed = xmlSaveClose(save);
  if (written < 0 || closed < 0) throw EXMLDocError("The document could not be written");
  std::string bytes(chars(xmlBufferContent(buffer.get())), static_cast<size_t>(xmlBufferLength(buffer.get())));
  // A reader finds the encoding from the first bytes. A stateful encoding
  // such as UTF-7 writes even "<?xml" in a form no reader recognises, so
  // such a file could never be opened again: refuse to write it.
  if (bytes.size() < 4 ||
      xmlDetectCharEncoding(reinterpret_cast<const unsigned char*>(bytes.data()), 4) == XML_CHAR_ENCODING_NONE)
    throw EXMLDocError(std::string("Cannot write the encoding \"") + (encoding ? encoding : "") + "\"");
  return bytes;
}

void TXMLDocument::saveToFile(const std::u16string& fileName) const {
  std::string path = toUtf8(fileName);
  if (path.empty()) throw EXMLDocError("No file name given");
  // Serialisation happens first, so an unwritable tree throws before any file is touched.
  std::string bytes = saveToBytes();

  auto fail = [&](const std::string& what) {
    throw EXMLDocError("Cannot save \"" + path + "\": " + what);
  };
  size_t slash = path.rfind('/');
  // Example: "dir/x.xml" gives "dir" and "x.xml", "/x.xml" gives "/" and "x.xml", and "x.xml"
  // gives "." and "x.xml". A path ending in "/" leaves an empty base and is refused.
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (base.empty()) fail("no file name");
  // The temporary file is hidden and sits in the target's folder, so the rename stays within one
  // file system and can replace the target in one step.
  std::string temp = folder + "/." + base + ".XXXXXX";
  UniqueFd fd(::mkstemp(temp.data()));
  if (fd.get() < 0) fail(std::strerror(errno));

  auto discard = [&](const std::string& what) {
    ::unlink(temp.c_str());
    fail(what);
  };
  // mkstemp creates the file for its owner only. It gets the existing file's permissions, or for a
  // new file 0666 less the umask, as a plain create would.
  mode_t mode;
  struct stat existing {};
  if (::stat(path.c_str(), &existing) == 0) {
    mode = existing.st_mode & 07777;
  } else {
    // The umask can only be read by setting it, so it is set to 0 and at once restored, for the
    // whole process.
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (::fchmod(fd.get(), mode) != 0) discard(std::strerror(errno));
  size_t done = 0;
  // A write may store fewer bytes than asked, so the loop continues from where it stopped. An
  // interrupted write is retried, and a write that stores nothing counts as failed.
  while (done < bytes.size()) {
    ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) discard(std::strerror(errno));
    done += static_cast<size_t>(n);
  }
  // The contents reach the disk before the rename, so the new name never points at a file whose
  // data has not been stored.
  if (::fsync(fd.get()) != 0) discard(std::strerror(errno));
  // The descriptor is released before close so the UniqueFd does not close it again. A failed
  // close is a failed save.
  if (::close(fd.release()) != 0) discard(std::strerror(errno));
  // rename replaces the target in one step. If it fails, the temporary file is removed and any
  // earlier file is left as it was.
  if (::rename(temp.c_str(), path.c_str()) != 0) discard(std::strerror(errno));
}
