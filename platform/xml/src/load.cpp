#include "platform/xml/xmldocument.h"

#include "documentstate.h"
#include "internal.h"
#include "parse.h"

#include <libxml/SAX2.h>
#include <libxml/encoding.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>

using namespace xmlimpl;

namespace {

struct FdReader {
  int fd;
};
int readFd(void* context, char* buffer, int len) {
  auto* r = static_cast<FdReader*>(context);
  for (;;) {
    ssize_t n = ::read(r->fd, buffer, static_cast<size_t>(len));
    if (n >= 0) return static_cast<int>(n);
    if (errno != EINTR) return -1;
  }
}

void refuseUnlessRegular(const std::string& path, const struct stat& st) {
  if (!S_ISREG(st.st_mode)) throw EDOMParseError("\"" + path + "\" is " + notARegularFile(st.st_mode), 0);
}

// Opens a regular file for reading. Anything else is refused before it is
// opened, as opening a named pipe waits for a writer and opening a device
// may act on it; and again after, in case the name was swapped in between
// (the non-blocking open cannot wait meanwhile).
int openRegularFile(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0)
    throw EDOMParseError("Cannot open \"" + path + "\": " + std::strerror(errno), 0);
  refuseUnlessRegular(path, st);
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) throw EDOMParseError("Cannot open \"" + path + "\": " + std::strerror(errno), 0);
  if (::fstat(fd.get(), &st) != 0) throw EDOMParseError("Cannot read \"" + path + "\": " + std::strerror(errno), 0);
  refuseUnlessRegular(path, st);
  int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
    throw EDOMParseError("Cannot read \"" + path + "\": " + std::strerror(errno), 0);
  return fd.release();
}

// XML_PARSE_COMPACT keeps a short text inside its node rather than in a
// block of its own: less memory and fewer allocations for a large response.
constexpr int parseOptions =
    XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_COMPACT | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// Text of white space only is not kept. The parser drops it between
// elements but keeps it where it is an element's whole content (or sits
// beside other text), so each element sheds it as it ends, while its
// children are still fresh in the cache.
void endElementDroppingBlanks(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri) {
  xmlNode* element = static_cast<xmlParserCtxt*>(ctx)->node;
  xmlSAX2EndElementNs(ctx, localname, prefix, uri);
  if (!element) return;
  for (xmlNode* c = element->children; c;) {
    xmlNode* next = c->next;
    if (c->type == XML_TEXT_NODE && isBlank(chars(c->content))) {
      xmlUnlinkNode(c);
      xmlFreeNode(c);
    }
    c = next;
  }
}

// The errors of one parse that matter: the first of them, and the first that
// broke the document. libxml2 keeps only the last, which after a fatal error
// is mostly a consequence of it ("Premature end of data", "Extra content").
struct FirstErrors {
  std::optional<EDOMParseError> first;
  std::optional<EDOMParseError> firstFatal;
  std::string fatalElement;  // where the parser was at the first fatal error
};
void keepFirstErrors(void* ctx, xmlError* e) {
  auto* ctxt = static_cast<xmlParserCtxt*>(ctx);
  auto* kept = ctxt ? static_cast<FirstErrors*>(ctxt->_private) : nullptr;
  if (!kept || !e || e->level < XML_ERR_ERROR) return;
  try {
    if (!kept->first) kept->first.emplace(firstLine(e->message), e->line);
    if (e->level == XML_ERR_FATAL && !kept->firstFatal) {
      kept->firstFatal.emplace(firstLine(e->message), e->line);
      if (const xmlNode* n = ctxt->node; n && n->type == XML_ELEMENT_NODE) kept->fatalElement = qualifiedName(n);
    }
  } catch (...) {
    // Out of memory: the parse reports a failure all the same.
  }
}

class Parser {
 public:
  explicit Parser(bool keepPartial) : ctxt_(xmlNewParserCtxt()), keepPartial_(keepPartial) {
    if (!ctxt_) throw EDOMParseError("Out of memory", 0);
    ctxt_->sax->endElementNs = endElementDroppingBlanks;
    ctxt_->sax->serror = keepFirstErrors;
    ctxt_->_private = &errors_;
  }
  xmlParserCtxt* ctxt() const { return ctxt_.get(); }
  int options() const { return parseOptions | (keepPartial_ ? XML_PARSE_RECOVER : 0); }

  // What the parse gave: the document, or the first error.
  Parsed finish(xmlDoc* parsed) {
    Parsed out{XmlDocPtr(parsed), std::nullopt, {}};
    if (!out.doc || !ctxt_->wellFormed) {
      if (errors_.firstFatal) {
        out.error = errors_.firstFatal;
        out.errorElement = errors_.fatalElement;
      } else if (errors_.first)
        out.error = errors_.first;
      else
        out.error.emplace("The document could not be parsed", 0);
    } else if (!xmlDocGetRootElement(out.doc.get())) {
      out.error.emplace("Document has no root element", 0);
    } else if (out.doc->encoding && !readsFaithfully(chars(out.doc->encoding))) {
      out.error.emplace(std::string("Unsupported encoding ") + chars(out.doc->encoding), 0);
    }
    if (out.error && !keepPartial_) out.doc.reset();
    return out;
  }

 private:
  // An encoding name that neither libxml2 nor iconv knows may still find an
  // ICU converter, through which libxml2 2.9 garbles text both ways (drops
  // characters, writes references inside tags): such a document is refused.
  static bool readsFaithfully(const char* encoding) {
    xmlCharEncodingHandler* handler = xmlFindCharEncodingHandler(encoding);
    bool usable = handler && (handler->input
#ifdef LIBXML_ICONV_ENABLED
                              || handler->iconv_in
#endif
                             );
    if (handler) xmlCharEncCloseFunc(handler);
    return usable;
  }

  XmlParserCtxtPtr ctxt_;
  bool keepPartial_;
  FirstErrors errors_;
};

}  // namespace

namespace xmlimpl {

Parsed parseBytes(std::string_view bytes, const char* name, bool keepPartial) {
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) return {nullptr, EDOMParseError("Document too large", 0), {}};
  Parser parser(keepPartial);
  return parser.finish(xmlCtxtReadMemory(parser.ctxt(), bytes.data(), static_cast<int>(bytes.size()), name,
                                         nullptr, parser.options()));
}

}  // namespace xmlimpl

Ref<TXMLDocument> TXMLDocument::takeLoaded(xmlDoc* doc) {
  // libxml2 tells a file without an XML declaration by this value alone.
  const bool declared = doc->standalone != -1;
  Ref<TXMLDocument> d = takeOwnership(doc);
  d->state_->loadedWithoutDeclaration = !declared;
  return d;
}

Ref<TXMLDocument> TXMLDocument::loadFromFile(const std::u16string& fileName) {
  setUpLibxml();
  std::string path = toUtf8(fileName);
  if (path.empty()) throw EDOMParseError("No file name given", 0);
  UniqueFd fd(openRegularFile(path));
  Parser parser(false);
  FdReader reader{fd.get()};
  Parsed parsed = parser.finish(
      xmlCtxtReadIO(parser.ctxt(), readFd, closeNothing, &reader, path.c_str(), nullptr, parser.options()));
  if (parsed.error) throw *parsed.error;
  return takeLoaded(parsed.doc.release());
}

Ref<TXMLDocument> TXMLDocument::loadFromMemory(std::string_view bytes, const std::string& name) {
  setUpLibxml();
  Parsed parsed = parseBytes(bytes, name.c_str(), false);
  if (parsed.error) throw *parsed.error;
  return takeLoaded(parsed.doc.release());
}
