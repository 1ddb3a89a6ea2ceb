#include "platform/xml/xmldocument.h"

#include "platform/xml/internal.h"

#include <libxml/SAX2.h>
#include <libxml/encoding.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>

using namespace xmlimpl;

namespace {

std::string firstLine(const char* message) {
  std::string s = message ? message : "unknown error";
  s = s.substr(0, s.find('\n'));
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.pop_back();
  return s;
}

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
int closeNothing(void*) { return 0; }

// XML_PARSE_COMPACT keeps a short text inside its node rather than in a
// block of its own: less memory and fewer allocations for a large response.
constexpr int parseOptions =
    XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_COMPACT | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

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
  xmlNode* element = static_cast<xmlParserCtxt*>(ctx)->node;
  xmlSAX2EndElementNs(ctx, localname, prefix, uri);
  if (!element) return;
  for (xmlNode* c = element->children; c;) {
    xmlNode* next = c->next;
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
  ctxt->sax->endElementNs = endElementDroppingBlanks;
  return ctxt;
}
// What a parse gave: the document, or the parser's first error.
xmlDoc* checkParsed(xmlParserCtxt* ctxt, xmlDoc* parsed) {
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
  XmlDocPtr owned{doc};
  Ref<TXMLDocument> d(new TXMLDocument(doc));
  owned.release();
  return d;
}

Ref<TXMLDocument> TXMLDocument::loadFromFile(const std::u16string& fileName) {
  setUpLibxml();
  std::string path = toUtf8(fileName);
  if (path.empty()) throw EDOMParseError("No file name given", 0);
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) throw EDOMParseError("Cannot open \"" + path + "\": " + std::strerror(errno), 0);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) throw EDOMParseError("Cannot read \"" + path + "\": " + std::strerror(errno), 0);
  if (S_ISDIR(st.st_mode)) throw EDOMParseError("\"" + path + "\" is a folder, not a file", 0);

  XmlParserCtxtPtr ctxt = newParser();
  FdReader reader{fd.get()};
  xmlDoc* parsed = xmlCtxtReadIO(ctxt.get(), readFd, closeNothing, &reader, path.c_str(), nullptr, parseOptions);
  return takeOwnership(checkParsed(ctxt.get(), parsed));
}

Ref<TXMLDocument> TXMLDocument::loadFromMemory(std::string_view bytes, const std::string& name) {
  setUpLibxml();
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) throw EDOMParseError("Document too large", 0);
  XmlParserCtxtPtr ctxt = newParser();
  xmlDoc* parsed = xmlCtxtReadMemory(ctxt.get(), bytes.data(), static_cast<int>(bytes.size()), name.c_str(),
                                     nullptr, parseOptions);
  return takeOwnership(checkParsed(ctxt.get(), parsed));
}
