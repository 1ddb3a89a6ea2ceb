// Each input is a request file and the writes to make on it (fuzz_writes.h).
// The file is loaded with LoadConsCad; a request that loads is read through
// every getter and the generic node interface, changed by the writes (the
// generic ones and the typed setters, each read back), read once more, and
// saved: the saved file must load again to the same content.
#include "documents/consCad_fields.h"
#include "documents/consCad_v200.h"
#include "fuzz/fuzz_reload.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_writes.h"

#include <cstdint>
#include <iterator>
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

Ref<IXMLInfCons> infConsOf(const Ref<IXMLTConsCad>& root) {
  Ref<IXMLInfCons> infCons = *expect<>("Get_infCons", [&] { return root->Get_infCons(); });
  if (!infCons) finding("Get_infCons gave no node");
  if (static_cast<IXMLNode*>(infCons.get()) != static_cast<IXMLNode*>(root->Get_infCons().get()))
    finding("two calls of Get_infCons gave two nodes");
  return infCons;
}

// Every getter, twice each, then the whole tree; the nodes met go to pool.
void readAll(const Ref<IXMLTConsCad>& root, fuzz::Pool* pool) {
  for (const auto& f : rootFields) readText(toUtf8(f.key), [&] { return f.readFrom(*root); });
  Ref<IXMLInfCons> infCons = infConsOf(root);
  for (const auto& f : infConsFields) readText(toUtf8(f.key), [&] { return f.readFrom(*infCons); });
  int budget = 2000;
  fuzz::walk(root, budget, pool);
}

template <class Node, size_t N>
void typedWrite(fuzz::Ops& ops, Node& node, const RequestField<Node> (&fields)[N]) {
  const RequestField<Node>& f = fields[ops.below(N)];
  const std::string key = toUtf8(f.key);
  const std::u16string value = ops.value();
  if (fuzz::tracing()) fuzz::trace(toUtf8(node.nodeName()) + ": Set_" + key + "(" + fuzz::shown(value) + ")");
  if (!expect<EXMLDocError>(key, [&] {
        f.writeTo(node, value);
        return true;
      }))
    return;
  fuzz::checkReadBack(key, value, expect<EXMLDocError>(key, [&] { return f.readFrom(node); }), node.ownerDocument());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::quietLibxml();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Paths& p = paths();
  const fuzz::Input input = fuzz::splitInput(data, size);
  fuzz::setInputSize(size);
  fuzz::checkTextConversion(input.file.substr(0, 4096));
  fuzz::writeFile(p.input, reinterpret_cast<const uint8_t*>(input.file.data()), input.file.size());
  auto loaded =
      expect<EDOMParseError, EIntfCastError>("LoadConsCad", [&] { return LoadConsCad(toUtf16(p.input)); });
  if (!loaded) return 0;
  Ref<IXMLTConsCad> root = *loaded;
  if (!root) finding("LoadConsCad gave no root");
  fuzz::Pool pool;
  readAll(root, &pool);

  fuzz::Ops ops(input.ops);
  for (size_t n = ops.below(24); n > 0 && !ops.done(); --n) {
    switch (ops.below(4)) {
      case 0: typedWrite(ops, *root, rootFields); break;
      case 1: typedWrite(ops, *infConsOf(root), infConsFields); break;
      default: fuzz::genericWrite(ops, pool); break;
    }
  }
  readAll(root, nullptr);

  fuzz::checkSaveAndReload(
      root, p.saved, [](const std::string& path) -> Ref<IXMLNode> { return LoadConsCad(toUtf16(path)); }, input.file);
  return 0;
}
