#include "readback.h"

#include "internal.h"
#include "parse.h"

#include <cstring>
#include <string>

using namespace xmlimpl;

namespace {

bool same(const xmlChar* a, const xmlChar* b) { return xmlStrEqual(a, b) != 0; }
bool sameNs(const xmlNs* a, const xmlNs* b) {
  if (!a || !b) return a == b;
  return same(a->prefix, b->prefix) && same(a->href, b->href);
}

// A list of child nodes as a reader of the written file gets it back:
// adjacent text nodes as one, empty text left out and, in element content,
// text of white space only left out too, as loading does not keep it.
class Content {
 public:
  Content(const xmlNode* first, bool elementContent) : next_(first), elementContent_(elementContent) { advance(); }
  const xmlNode* node() const { return node_; }  // null past the end
  std::string_view text() const { return text_; }  // of a text node
  void advance() {
    for (;;) {
      node_ = next_;
      if (!node_) return;
      next_ = node_->next;
      if (node_->type != XML_TEXT_NODE) return;
      text_ = chars(node_->content);
      if (next_ && next_->type == XML_TEXT_NODE) {
        joined_.assign(text_);
        for (; next_ && next_->type == XML_TEXT_NODE; next_ = next_->next) joined_ += chars(next_->content);
        text_ = joined_;
      }
      if (!text_.empty() && !(elementContent_ && isBlank(text_))) return;
    }
  }

 private:
  const xmlNode* node_ = nullptr;
  const xmlNode* next_;
  bool elementContent_;
  std::string_view text_;
  std::string joined_;
};

// The node of the saved tree from which the tree read back from its bytes
// differs, or null when they are alike: node kinds, names, namespaces and
// their declarations, attributes and their values, texts, in order. The
// descent follows the tree read back, whose depth the parser bounds.
const xmlNode* differingList(const xmlNode* saved, const xmlNode* read, bool elementContent, const xmlNode* owner);

const xmlNode* differingElement(const xmlNode* a, const xmlNode* b) {
  if (!same(a->name, b->name) || !sameNs(a->ns, b->ns)) return a;
  const xmlNs* p = a->nsDef;
  const xmlNs* q = b->nsDef;
  for (; p && q; p = p->next, q = q->next)
    if (!sameNs(p, q)) return a;
  if (p || q) return a;
  const xmlAttr* s = a->properties;
  const xmlAttr* t = b->properties;
  for (; s && t; s = s->next, t = t->next) {
    auto* attribute = reinterpret_cast<const xmlNode*>(s);
    if (!same(s->name, t->name) || !sameNs(s->ns, t->ns)) return attribute;
    if (const xmlNode* d = differingList(s->children, t->children, false, attribute)) return d;
  }
  if (s) return reinterpret_cast<const xmlNode*>(s);
  if (t) return a;
  return differingList(a->children, b->children, true, a);
}

// The document type declaration: its identifiers, and its declarations by
// kind and name, entities with their values.
const xmlNode* differingDeclaration(const xmlNode* a, const xmlNode* b) {
  switch (a->type) {
    case XML_DTD_NODE: {
      auto* s = reinterpret_cast<const xmlDtd*>(a);
      auto* t = reinterpret_cast<const xmlDtd*>(b);
      if (!same(s->name, t->name) || !same(s->ExternalID, t->ExternalID) || !same(s->SystemID, t->SystemID)) return a;
      return differingList(a->children, b->children, false, a);
    }
    case XML_ENTITY_DECL: {
      auto* s = reinterpret_cast<const xmlEntity*>(a);
      auto* t = reinterpret_cast<const xmlEntity*>(b);
      return same(s->name, t->name) && s->etype == t->etype && same(s->content, t->content) &&
                     same(s->ExternalID, t->ExternalID) && same(s->SystemID, t->SystemID)
                 ? nullptr
                 : a;
    }
    default: return same(a->name, b->name) ? nullptr : a;
  }
}

const xmlNode* differingNode(const Content& x, const Content& y) {
  const xmlNode* a = x.node();
  const xmlNode* b = y.node();
  if (a->type != b->type) return a;
  switch (a->type) {
    case XML_ELEMENT_NODE: return differingElement(a, b);
    case XML_TEXT_NODE: return x.text() == y.text() ? nullptr : a;
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE: return same(a->content, b->content) ? nullptr : a;
    case XML_PI_NODE: return same(a->name, b->name) && same(a->content, b->content) ? nullptr : a;
    case XML_ENTITY_REF_NODE: return same(a->name, b->name) ? nullptr : a;
    case XML_DTD_NODE:
    case XML_ENTITY_DECL:
    case XML_ELEMENT_DECL:
    case XML_ATTRIBUTE_DECL: return differingDeclaration(a, b);
    default: return a;
  }
}

const xmlNode* differingList(const xmlNode* saved, const xmlNode* read, bool elementContent, const xmlNode* owner) {
  Content x(saved, elementContent), y(read, elementContent);
  for (; x.node(); x.advance(), y.advance()) {
    if (!y.node()) return x.node();
    if (const xmlNode* d = differingNode(x, y)) return d;
  }
  return y.node() ? owner : nullptr;
}

const xmlNode* differingDocument(const xmlDoc* saved, const xmlDoc* read, bool declaration) {
  auto* whole = reinterpret_cast<const xmlNode*>(saved);
  const int standalone = !declaration ? -1 : saved->standalone >= 0 ? saved->standalone : -2;
  if (!same(saved->version, read->version) || !same(saved->encoding, read->encoding) ||
      read->standalone != standalone)
    return whole;
  return differingList(saved->children, read->children, true, whole);
}

// Where a difference lies, as a user of the tree knows the place.
std::string place(const xmlNode* n, const xmlDoc* doc) {
  if (n == reinterpret_cast<const xmlNode*>(doc)) return "The XML declaration";
  switch (n->type) {
    case XML_ELEMENT_NODE: return "The element \"" + qualifiedName(n) + "\"";
    case XML_ATTRIBUTE_NODE: return "The attribute \"" + qualifiedName(n) + "\"";
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_ENTITY_REF_NODE:
      if (n->parent && (n->parent->type == XML_ELEMENT_NODE || n->parent->type == XML_ATTRIBUTE_NODE))
        return "The text of \"" + qualifiedName(n->parent) + "\"";
      return "A text outside the root";
    case XML_COMMENT_NODE:
      if (n->parent && n->parent->type == XML_ELEMENT_NODE) return "A comment in \"" + qualifiedName(n->parent) + "\"";
      return "A comment";
    case XML_PI_NODE: return std::string("The processing instruction \"") + chars(n->name) + "\"";
    default: return "The document type declaration";
  }
}

// Why a node that was written reads back otherwise, where the reason is
// known.
std::string whyOtherwise(const xmlNode* n) {
  // Where no reference may stand, a reader takes CR and CR LF for LF.
  if ((n->type == XML_COMMENT_NODE || n->type == XML_PI_NODE) && std::strchr(chars(n->content), '\r'))
    return "it holds a carriage return, which reads back as a line feed";
  return "it reads back otherwise";
}

}  // namespace

namespace xmlimpl {

void checkReadsBack(const xmlDoc* doc, std::string_view bytes, bool declaration,
                    const std::optional<std::string>& outputError) {
  // The verdict is the load's own; only to say where a refused file goes
  // wrong is it parsed again, recovering from its errors.
  Parsed read = parseBytes(bytes, "saved", false);
  if (read.error) {
    Parsed partial = parseBytes(bytes, "saved", true);
    read.doc = std::move(partial.doc);
  }
  const xmlNode* differs = read.doc ? differingDocument(doc, read.doc.get(), declaration) : nullptr;
  if (!outputError && !read.error && !differs) return;
  std::string why = outputError  ? *outputError
                    : read.error ? std::string(read.error->what())
                                 : whyOtherwise(differs);
  // Where the trees read alike up to the error, the parser's place names it.
  std::string where = differs                   ? place(differs, doc)
                      : read.errorElement.empty() ? std::string("The document")
                                                  : "The element \"" + read.errorElement + "\"";
  throw EXMLDocError(where + " cannot be written so that it reads back as it is: " + why);
}

}  // namespace xmlimpl
