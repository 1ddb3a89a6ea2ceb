#include "parse.h"

#include "budget.h"

#include <libxml/SAX2.h>
#include <libxml/encoding.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

namespace xmlimpl {

namespace {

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

const char kOutOfMemory[] = "Out of memory while loading the document";

// A message of libxml2's as the user can take it, where it speaks of the
// library or names a consequence rather than the cause.
std::string inUserTerms(const xmlError& e) {
  std::string said = firstLine(e.message);
  if (said.rfind("Excessive depth in document", 0) == 0)
    return "The elements are nested more than " + std::to_string(xmlParserMaxDepth) +
           " deep, the most a document may nest them";
  // libxml2 reports the limit on a text's length as though memory ran out.
  if (said.find("huge text node") != std::string::npos)
    return "A text is longer than " + std::to_string(XML_MAX_TEXT_LENGTH) + " bytes, the most a text may be";
  if (e.code == XML_ERR_NO_MEMORY) return kOutOfMemory;
  if (e.code == XML_I18N_CONV_FAILED || said.rfind("input conversion failed", 0) == 0) {
    const size_t bytes = said.find("bytes ");
    return "The document holds bytes that its encoding does not allow" +
           (bytes == std::string::npos ? std::string() : " (" + said.substr(bytes) + ")");
  }
  return said;
}

// What libxml2 reports while one parse runs, from the parser and from what
// it calls (the encoding converters, the tree, the buffers), through the
// thread's handlers, which print nothing meanwhile: the first error.
class ParseErrors {
 public:
  ParseErrors() = default;
  ParseErrors(const ParseErrors&) = delete;
  ParseErrors& operator=(const ParseErrors&) = delete;

  // The parse whose element an error names.
  void placeIn(const xmlParserCtxt* ctxt) { ctxt_ = ctxt; }
  const std::optional<EDOMParseError>& first() const { return first_; }
  const std::string& element() const { return element_; }
  // An error came whose report could not be kept for want of memory.
  bool lost() const { return lost_; }

 private:
  static void keep(void* self, xmlError* e) {
    auto* errors = static_cast<ParseErrors*>(self);
    // A namespace error (an undeclared prefix, a namespace name that is no
    // URI) leaves the names as written, and they are written back alike.
    if (!e || e->level < XML_ERR_ERROR || e->domain == XML_FROM_NAMESPACE || errors->first_) return;
    try {
      errors->first_.emplace(inUserTerms(*e), e->line);
      if (const xmlNode* n = errors->ctxt_ ? errors->ctxt_->node : nullptr; n && n->type == XML_ELEMENT_NODE)
        errors->element_ = qualifiedName(n);
    } catch (...) {
      errors->lost_ = true;
    }
  }

  LibxmlQuiet quiet_{this, keep};
  const xmlParserCtxt* ctxt_ = nullptr;
  std::optional<EDOMParseError> first_;
  std::string element_;
  bool lost_ = false;
};

// An encoding name that neither libxml2 nor iconv knows may still find an
// ICU converter, through which libxml2 2.9 garbles text both ways (drops
// characters, writes references inside tags): such a document is refused.
bool readsFaithfully(const char* encoding) {
  xmlCharEncodingHandler* handler = xmlFindCharEncodingHandler(encoding);
  bool usable = handler && (handler->input
#ifdef LIBXML_ICONV_ENABLED
                            || handler->iconv_in
#endif
                           );
  if (handler) xmlCharEncCloseFunc(handler);
  return usable;
}

}  // namespace

Parsed parse(Input& input, const char* name, bool keepPartial) {
  Parsed out;
  XmlParserCtxtPtr ctxt;
  {
    AllocationWatch watch(kMaxParseMemory);
    ParseErrors errors;
    ctxt.reset(xmlNewParserCtxt());
    if (!ctxt) throw EDOMParseError(kOutOfMemory, 0);
    ctxt->sax->endElementNs = endElementDroppingBlanks;
    errors.placeIn(ctxt.get());
    out.doc.reset(xmlCtxtReadIO(ctxt.get(), Input::read, closeNothing, &input, name, nullptr,
                                parseOptions | (keepPartial ? XML_PARSE_RECOVER : 0)));
    // The cause first: what follows from it is mostly a consequence.
    if (input.failure()) {
      out.error = input.failure();
    } else if (watch.overLimit()) {
      out.error.emplace("The document needs more than " + std::to_string(kMaxParseMemory / static_cast<int64_t>(kMiB)) +
                            " MiB of memory to load, the most a document may take",
                        0);
    } else if (watch.failed() || errors.lost()) {
      out.error.emplace(kOutOfMemory, 0);
    } else if (errors.first()) {
      out.error = errors.first();
      out.errorElement = errors.element();
    }
  }
  if (!out.error) {
    if (!out.doc || !ctxt->wellFormed)
      out.error.emplace("The document could not be parsed", 0);
    else if (!xmlDocGetRootElement(out.doc.get()))
      out.error.emplace("Document has no root element", 0);
    else if (out.doc->encoding && !readsFaithfully(chars(out.doc->encoding)))
      out.error.emplace(std::string("Unsupported encoding ") + chars(out.doc->encoding), 0);
  }
  if (out.error && !keepPartial) out.doc.reset();
  return out;
}

Parsed parseBytes(std::string_view bytes, const char* name, bool keepPartial) {
  if (bytes.size() > kMaxDocumentBytes) return {nullptr, tooLarge(), {}};
  Input input(bytes);
  return parse(input, name, keepPartial);
}

}  // namespace xmlimpl
