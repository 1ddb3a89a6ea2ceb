// Each input, written to a file, is loaded with LoadConsCad; a request that
// loads is read through every getter and the generic node interface, then
// saved to bytes and to a file. The saved file must load again, give the
// same values, and save to the same bytes.
#include "documents/consCad_v200.h"
#include "fuzz/fuzz_support.h"

#include <cstdint>
#include <optional>
#include <string>

using namespace consCad_v200;
using fuzz::expect;
using fuzz::finding;
using fuzz::readText;

namespace {

struct Paths {
  fuzz::ScratchDir dir{"consCad"};
  std::string input = dir.file("request.xml");
  std::string saved = dir.file("saved.xml");
};
const Paths& paths() {
  static Paths p;
  return p;
}

struct Values {
  std::optional<std::u16string> versao, xServ, UF, IE, CNPJ, CPF;
  bool operator==(const Values&) const = default;
};

// The reads "Abrir" makes, and the two getters it does not use.
Values readAll(const Ref<IXMLTConsCad>& root) {
  Values v;
  v.versao = readText("Get_versao", [&] { return root->Get_versao(); });
  Ref<consCad_v200::IXMLInfCons> infCons = *expect<>("Get_infCons", [&] { return root->Get_infCons(); });
  if (!infCons) finding("Get_infCons gave no node");
  if (static_cast<IXMLNode*>(infCons.get()) != static_cast<IXMLNode*>(root->Get_infCons().get()))
    finding("two calls of Get_infCons gave two nodes");
  v.xServ = readText("Get_xServ", [&] { return infCons->Get_xServ(); });
  v.UF = readText("Get_UF", [&] { return infCons->Get_UF(); });
  v.IE = readText("Get_IE", [&] { return infCons->Get_IE(); });
  v.CNPJ = readText("Get_CNPJ", [&] { return infCons->Get_CNPJ(); });
  v.CPF = readText("Get_CPF", [&] { return infCons->Get_CPF(); });
  int budget = 2000;
  fuzz::walk(root, budget);
  return v;
}

Ref<IXMLTConsCad> reload(const std::string& path) {
  try {
    Ref<IXMLTConsCad> root = LoadConsCad(toUtf16(path));
    if (!root) finding("LoadConsCad gave no root");
    return root;
  } catch (const std::exception& e) {
    auto bytes = fuzz::readFile(path);
    finding("a saved request does not load again: " + std::string(e.what()) + "\n--- saved file:\n" +
            bytes.value_or("(unreadable)"));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::quietLibxml();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Paths& p = paths();
  fuzz::writeFile(p.input, data, size);
  auto loaded =
      expect<EDOMParseError, EIntfCastError>("LoadConsCad", [&] { return LoadConsCad(toUtf16(p.input)); });
  if (!loaded) return 0;
  Ref<IXMLTConsCad> root = *loaded;
  if (!root) finding("LoadConsCad gave no root");
  const Values before = readAll(root);

  Ref<TXMLDocument> doc = root->ownerDocument();
  // A declaration may name an encoding that libxml2 reads but cannot write;
  // the layer refuses that save with its own error.
  auto bytes = expect<EXMLDocError>("saveToBytes", [&] { return doc->saveToBytes(); });
  if (!bytes) return 0;
  expect<>("saveToFile", [&] {
    doc->saveToFile(toUtf16(p.saved));
    return true;
  });
  if (fuzz::readFile(p.saved) != *bytes) finding("saveToFile wrote other bytes than saveToBytes gives");

  Ref<IXMLTConsCad> again = reload(p.saved);
  if (readAll(again) != before) finding("a value read differs after save and reload");
  if (again->ownerDocument()->saveToBytes() != *bytes) finding("saving the reloaded request gives other bytes");
  return 0;
}
