// What only the document layer's own sources share: owners of libxml2
// objects, name and namespace matching, what loading and saving both say
// or test, and the process-wide set-up.
#pragma once

#include "platform/xml/xmldocument.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

namespace xmlimpl {

struct XmlDocFree {
  void operator()(xmlDoc* d) const noexcept { xmlFreeDoc(d); }
};
// A node taken out of its tree, an attribute included.
struct XmlNodeFree {
  void operator()(xmlNode* n) const noexcept {
    if (n->type == XML_ATTRIBUTE_NODE)
      xmlFreeProp(reinterpret_cast<xmlAttr*>(n));
    else
      xmlFreeNode(n);
  }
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
using XmlNodePtr = std::unique_ptr<xmlNode, XmlNodeFree>;
using XmlCharPtr = std::unique_ptr<xmlChar, XmlCharFree>;
using XmlParserCtxtPtr = std::unique_ptr<xmlParserCtxt, XmlParserCtxtFree>;
using XmlBufferPtr = std::unique_ptr<xmlBuffer, XmlBufferFree>;

inline const char* chars(const xmlChar* s) { return s ? reinterpret_cast<const char*>(s) : ""; }
inline const xmlChar* xml(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }

// Names and namespaces as the layer matches them: a node's qualified name or
// its local name equals the wanted name letter case included; namespace URIs
// are equal ignoring the case of A-Z, and an empty wanted URI matches any.
bool matchesName(const xmlNode* node, std::string_view wanted);
bool sameNamespace(std::string_view a, std::string_view b);

inline xmlNs* nsOf(const xmlNode* n) {
  if (n->type == XML_ATTRIBUTE_NODE) return reinterpret_cast<const xmlAttr*>(n)->ns;
  if (n->type == XML_ELEMENT_NODE) return n->ns;
  return nullptr;
}
inline std::string_view hrefOf(const xmlNode* n) {
  const xmlNs* ns = nsOf(n);
  return ns ? std::string_view(chars(ns->href)) : std::string_view();
}
// An empty wanted namespace matches any.
inline bool namespaceMatches(std::string_view wanted, std::string_view actual) {
  return wanted.empty() || sameNamespace(wanted, actual);
}

// libxml2 holds text as UTF-8 ended by a zero byte: U+0000 would cut a
// name or value short there, and a lone surrogate has no UTF-8 form.
// Whether the tree can hold text; text in UTF-8, refused with EXMLDocError
// (before anything changed) when it cannot, in words that name the field:
// what it is, the name it goes by, and the node it belongs to ("The value
// for \"CPF\" of \"infCons\" holds U+0000 at position 4, ...").
struct Field {
  const char* what;
  std::u16string_view name = {};
  const xmlNode* of = nullptr;
};
bool holdable(std::u16string_view text);
std::string heldText(std::u16string_view text, const Field& field);

// A file name as the system takes it (UTF-8), or nullopt where it holds
// U+0000, at which the system would end it, or a lone surrogate, which has
// no UTF-8 form: either would reach another file than the one named.
std::optional<std::string> fileNameUtf8(std::u16string_view name);
inline constexpr char kUnnamable[] = "The file name holds U+0000 or a lone surrogate, which no file name can hold";

// Why a list refuses to remove node (null for an object of no document),
// which is not among parent's children.
std::string notAChild(const xmlNode* node, const xmlNode* parent);

// A node's name as written: prefix:local, or local without a prefix.
inline std::string qualifiedName(const xmlNode* n) {
  const xmlNs* ns = nsOf(n);
  return ns && ns->prefix ? std::string(chars(ns->prefix)) + ":" + chars(n->name) : std::string(chars(n->name));
}

// Text of white space only, which loading does not keep between elements
// and which the save's read-back therefore does not compare there.
inline bool isBlank(std::string_view s) { return s.find_first_not_of(" \t\n\r") == std::string_view::npos; }

// The first line of one of libxml2's messages, without its trailing blanks.
inline std::string firstLine(const char* message) {
  std::string s = message ? message : "unknown error";
  s.erase(std::min(s.find('\n'), s.size()));
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.pop_back();
  return s;
}

// For libxml2's input and output callbacks: the layer closes what it opened.
inline int closeNothing(void*) { return 0; }

// What a name that is not a regular file stands for, as loading and saving
// refuse it: "a folder, not a regular file", "a named pipe, not ...".
inline std::string notARegularFile(mode_t mode) {
  const char* kind = S_ISDIR(mode) ? "a folder, " : S_ISFIFO(mode) ? "a named pipe, " : S_ISSOCK(mode) ? "a socket, "
                     : S_ISCHR(mode) || S_ISBLK(mode)                ? "a device, "
                                                                     : "";
  return std::string(kind) + "not a regular file";
}

// Once per process, before libxml2 parses or builds anything.
void setUpLibxml();

// While one lives, libxml2 prints nothing on this thread: its reports go
// to report (with context), or nowhere when report is null, and its other
// messages nowhere; the handlers before come back when it goes. libxml2
// would print its complaints (a failed allocation, above all) on the
// standard error, where the layer checks what each call gives and throws
// its own error instead.
class LibxmlQuiet {
 public:
  explicit LibxmlQuiet(void* context = nullptr, xmlStructuredErrorFunc report = ignoreReport)
      : structured_(xmlStructuredError),
        structuredContext_(xmlStructuredErrorContext),
        generic_(xmlGenericError),
        genericContext_(xmlGenericErrorContext) {
    xmlSetStructuredErrorFunc(context, report);
    xmlSetGenericErrorFunc(nullptr, ignoreMessage);
  }
  ~LibxmlQuiet() {
    xmlSetStructuredErrorFunc(structuredContext_, structured_);
    xmlSetGenericErrorFunc(genericContext_, generic_);
  }
  LibxmlQuiet(const LibxmlQuiet&) = delete;
  LibxmlQuiet& operator=(const LibxmlQuiet&) = delete;

 private:
  static void ignoreReport(void*, xmlError*) {}
  static void ignoreMessage(void*, const char*, ...) {}
  xmlStructuredErrorFunc structured_;
  void* structuredContext_;
  xmlGenericErrorFunc generic_;
  void* genericContext_;
};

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

}  // namespace xmlimpl
