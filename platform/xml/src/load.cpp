#include "platform/xml/xmldocument.h"

#include "budget.h"
#include "documentstate.h"
#include "input.h"
#include "internal.h"
#include "parse.h"

#include <cerrno>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>

using namespace xmlimpl;

namespace {

void refuseUnlessRegular(const std::string& path, const struct stat& st) {
  if (!S_ISREG(st.st_mode)) throw EDOMParseError("\"" + path + "\" is " + notARegularFile(st.st_mode), 0);
}

// Opens a regular file for reading. Anything else is refused before it is
// opened, as opening a named pipe waits for a writer and opening a device
// may act on it; and again after, in case the name was swapped in between
// (the non-blocking open cannot wait meanwhile). So is a file over the size
// limit, before anything of it is read.
int openRegularFile(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0)
    throw EDOMParseError("Cannot open \"" + path + "\": " + std::strerror(errno), 0);
  refuseUnlessRegular(path, st);
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) throw EDOMParseError("Cannot open \"" + path + "\": " + std::strerror(errno), 0);
  if (::fstat(fd.get(), &st) != 0) throw EDOMParseError("Cannot read \"" + path + "\": " + std::strerror(errno), 0);
  refuseUnlessRegular(path, st);
  if (static_cast<uint64_t>(st.st_size) > kMaxDocumentBytes) throw tooLarge();
  int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
    throw EDOMParseError("Cannot read \"" + path + "\": " + std::strerror(errno), 0);
  return fd.release();
}

// A load that runs out of memory of C++'s fails as one that runs out of
// libxml2's does.
template <typename Load>
Ref<TXMLDocument> failingCleanly(Load load) {
  try {
    return load();
  } catch (const std::bad_alloc&) {
    throw EDOMParseError("Out of memory while loading the document", 0);
  }
}

}  // namespace

Ref<TXMLDocument> TXMLDocument::takeLoaded(xmlDoc* doc) {
  // libxml2 tells a file without an XML declaration by this value alone.
  const bool declared = doc->standalone != -1;
  Ref<TXMLDocument> d = takeOwnership(doc);
  d->state_->loadedWithoutDeclaration = !declared;
  return d;
}

Ref<TXMLDocument> TXMLDocument::loadFromFile(const std::u16string& fileName) {
  return failingCleanly([&] {
    setUpLibxml();
    const std::optional<std::string> name = fileNameUtf8(fileName);
    if (!name) throw EDOMParseError(kUnnamable, 0);
    const std::string& path = *name;
    if (path.empty()) throw EDOMParseError("No file name given", 0);
    UniqueFd fd(openRegularFile(path));
    Input input(fd.get(), path);
    Parsed parsed = parse(input, path.c_str(), false);
    if (parsed.error) throw *parsed.error;
    return takeLoaded(parsed.doc.release());
  });
}

Ref<TXMLDocument> TXMLDocument::loadFromMemory(std::string_view bytes, const std::string& name) {
  return failingCleanly([&] {
    setUpLibxml();
    Parsed parsed = parseBytes(bytes, name.c_str(), false);
    if (parsed.error) throw *parsed.error;
    return takeLoaded(parsed.doc.release());
  });
}
