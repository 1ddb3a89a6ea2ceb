#include "platform/xml/xmldocument.h"

#include "budget.h"
#include "documentstate.h"
#include "filewrite.h"
#include "internal.h"
#include "readback.h"

#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>

#include <optional>
#include <string>
#include <string_view>

using namespace xmlimpl;

namespace {

// libxml2's writer reports what it cannot write (a character that the
// encoding cannot hold, text that is not UTF-8) to the thread's error
// handler and writes on without it. While one of these lives, the first such
// report is kept here instead.
class OutputErrors {
 public:
  OutputErrors() = default;
  OutputErrors(const OutputErrors&) = delete;
  OutputErrors& operator=(const OutputErrors&) = delete;

  const std::optional<std::string>& first() const { return first_; }

 private:
  static void keepFirst(void* self, xmlError* e) {
    auto* errors = static_cast<OutputErrors*>(self);
    if (errors->first_ || !e) return;
    try {
      std::string message = firstLine(e->message);
      errors->first_ = message.empty() ? "output error" : message;
    } catch (...) {
      errors->first_.emplace();
    }
  }

  LibxmlQuiet quiet_{this, keepFirst};
  std::optional<std::string> first_;
};

int appendTo(void* context, const char* bytes, int len) {
  try {
    static_cast<std::string*>(context)->append(bytes, static_cast<size_t>(len));
    return len;
  } catch (...) {
    return -1;
  }
}

std::string serialise(xmlDoc* doc, bool declaration) {
  // Without a declaration, libxml2 writes whatever is not ASCII as character
  // references unless told the encoding; UTF-8 is what a reader then assumes.
  const char* encoding = doc->encoding ? chars(doc->encoding) : declaration ? nullptr : "UTF-8";
  std::string bytes;
  // libxml2's writer goes on without what it could not allocate room for.
  AllocationWatch watch(-1);
  xmlSaveCtxtPtr save = xmlSaveToIO(appendTo, closeNothing, &bytes, encoding, declaration ? 0 : XML_SAVE_NO_DECL);
  if (!save && watch.failed()) throw EXMLDocError("Out of memory while writing the document");
  if (!save) throw EXMLDocError(std::string("Cannot write the encoding \"") + (encoding ? encoding : "") + "\"");
  long written = xmlSaveDoc(save, doc);
  int closed = xmlSaveClose(save);
  if (watch.failed()) throw EXMLDocError("Out of memory while writing the document");
  if (written < 0 || closed < 0) throw EXMLDocError("The document could not be written");
  return bytes;
}

}  // namespace

std::string TXMLDocument::saveToBytes() const {
  xmlDoc* doc = state_->doc.get();
  const bool declaration = !(state_->loadedWithoutDeclaration && !doc->encoding);
  std::optional<std::string> outputError;
  std::string bytes;
  {
    OutputErrors errors;
    bytes = serialise(doc, declaration);
    outputError = errors.first();
  }
  checkReadsBack(doc, bytes, declaration, outputError);
  return bytes;
}

void TXMLDocument::saveToFile(const std::u16string& fileName) const {
  const std::optional<std::string> name = fileNameUtf8(fileName);
  if (!name) throw EXMLDocError(kUnnamable);
  const std::string& path = *name;
  if (path.empty()) throw EXMLDocError("No file name given");
  writeFileAtomically(path, saveToBytes());
}
