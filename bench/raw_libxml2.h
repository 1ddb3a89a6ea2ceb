// libxml2 used directly: the baseline side of the benchmarks.
#pragma once

#include <libxml/parser.h>

#include <memory>

namespace rawxml {

struct XmlDocFree {
  void operator()(xmlDoc* d) const noexcept { xmlFreeDoc(d); }
};
using XmlDocPtr = std::unique_ptr<xmlDoc, XmlDocFree>;

// libxml2's own loader of external entities. The document layer puts in its
// place one that refuses everything, and xmlReadFile reaches the file it is
// given through that loader too: rememberLoader() takes it first thing in
// main, before the layer has run.
inline xmlExternalEntityLoader& libxml2Loader() {
  static xmlExternalEntityLoader loader = nullptr;
  return loader;
}
inline void rememberLoader() {
  xmlInitParser();
  libxml2Loader() = xmlGetExternalEntityLoader();
}

// libxml2's own loader while it lives, the one before it afterwards.
class Libxml2Loader {
 public:
  Libxml2Loader() : saved_(xmlGetExternalEntityLoader()) { xmlSetExternalEntityLoader(libxml2Loader()); }
  ~Libxml2Loader() { xmlSetExternalEntityLoader(saved_); }
  Libxml2Loader(const Libxml2Loader&) = delete;
  Libxml2Loader& operator=(const Libxml2Loader&) = delete;

 private:
  xmlExternalEntityLoader saved_;
};

}  // namespace rawxml
