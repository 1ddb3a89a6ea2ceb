#include "platform/xml/xmldocument.h"

#include "platform/xml/filewrite.h"
#include "platform/xml/internal.h"

#include <libxml/encoding.h>
#include <libxml/xmlsave.h>

#include <optional>

using namespace xmlimpl;

namespace {
// XML 1.0 holds no control character but tab, line feed and carriage return,
// and neither U+FFFE nor U+FFFF, not even as a reference. libxml2 writes such
// text raw or drops it silently, so the file would be unreadable or lose data.
bool xmlCanHold(const xmlChar* text) {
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
  for (; n; n = n->next) {
    switch (n->type) {
      case XML_TEXT_NODE:
      case XML_CDATA_SECTION_NODE:
      case XML_COMMENT_NODE:
      case XML_PI_NODE:
        if (!xmlCanHold(n->content)) {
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
  if (auto why = whyUnwritable(doc_->children)) throw EXMLDocError(*why);
  const bool declaration = !(loadedWithoutDeclaration_ && !doc_->encoding);
  XmlBufferPtr buffer{xmlBufferCreate()};
  if (!buffer) throw EXMLDocError("Out of memory");
  // Without a declaration, libxml2 writes whatever is not ASCII as character
  // references unless told the encoding; UTF-8 is what a reader then assumes.
  const char* encoding = doc_->encoding ? chars(doc_->encoding) : declaration ? nullptr : "UTF-8";
  xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer.get(), encoding, declaration ? 0 : XML_SAVE_NO_DECL);
  if (!save) throw EXMLDocError(std::string("Cannot write the encoding \"") + (encoding ? encoding : "") + "\"");
  long written = xmlSaveDoc(save, doc_);
  int closed = xmlSaveClose(save);
  if (written < 0 || closed < 0) throw EXMLDocError("The document could not be written");
  std::string bytes(chars(xmlBufferContent(buffer.get())), static_cast<size_t>(xmlBufferLength(buffer.get())));
  // A reader finds the encoding from the first bytes. A stateful encoding
  // such as UTF-7 writes even "<?xml" in a form no reader recognises, so
  // such a file could never be opened again: refuse to write it.
  if (declaration &&
      (bytes.size() < 4 ||
       xmlDetectCharEncoding(reinterpret_cast<const unsigned char*>(bytes.data()), 4) == XML_CHAR_ENCODING_NONE))
    throw EXMLDocError(std::string("Cannot write the encoding \"") + (encoding ? encoding : "") + "\"");
  return bytes;
}

void TXMLDocument::saveToFile(const std::u16string& fileName) const {
  std::string path = toUtf8(fileName);
  if (path.empty()) throw EXMLDocError("No file name given");
  writeFileAtomically(path, saveToBytes());
}
