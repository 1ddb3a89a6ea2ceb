// Each input, written to a file, is loaded with LoadRetConsCad; a response
// that loads is then read through every getter: the root, its infCons, the
// list of records with its bounds, and every record (up to a cap) with its
// address; last, the whole tree through the generic node interface.
#include "documents/retConsCad_fields.h"
#include "documents/retConsCad_v200.h"
#include "fuzz/fuzz_support.h"

#include <cstdint>
#include <string>

using namespace retConsCad_v200;
using fuzz::expect;
using fuzz::finding;
using fuzz::readText;

namespace {

constexpr int32_t maxRecords = 50;

const std::string& inputPath() {
  static fuzz::ScratchDir dir("retConsCad");
  static const std::string path = dir.file("response.xml");
  return path;
}

// Both reach the same node object: compare them as IXMLNode.
template <class A, class B>
bool sameNode(const Ref<A>& a, const Ref<B>& b) {
  return static_cast<IXMLNode*>(a.get()) == static_cast<IXMLNode*>(b.get());
}

template <class Op>
void expectOutOfBounds(int32_t index, Op&& op) {
  std::string wanted = "List index out of bounds (" + std::to_string(index) + ")";
  try {
    op();
  } catch (const EListError& e) {
    if (e.what() != wanted) finding("EListError says \"" + std::string(e.what()) + "\", not \"" + wanted + "\"");
    return;
  } catch (const std::exception& e) {
    finding("a position out of bounds threw " + std::string(typeid(e).name()) + ": " + e.what());
  }
  finding("position " + std::to_string(index) + " out of bounds gave a record");
}

// Every field of the table through readText, twice each.
template <class Node, size_t N>
void readFields(const ResponseField<Node> (&fields)[N], Node& node) {
  for (const auto& field : fields) readText(toUtf8(field.key), [&] { return field.readFrom(node); });
}

void readRecord(const Ref<IXMLInfCad>& record) {
  readFields(infCadFields, *record);
  Ref<IXMLTEndereco> ender = *expect<>("Get_ender", [&] { return record->Get_ender(); });
  if (!ender) finding("Get_ender gave no address");
  if (!sameNode(ender, record->Get_ender())) finding("two calls of Get_ender gave two nodes");
  readFields(enderFields, *ender);
}

void readList(const Ref<IXMLInfCadList>& list) {
  const int32_t count = list->Get_Count();
  if (count < 0) finding("Get_Count is negative");
  for (int32_t i = 0; i < count && i < maxRecords; ++i) {
    Ref<IXMLInfCad> record = *expect<>("Get_Item", [&] { return list->Get_Item(i); });
    if (!record) finding("Get_Item gave no record");
    if (record->localName() != u"infCad") finding("a record is not named infCad");
    if (!sameNode(record, list->Get_Item(i))) finding("two calls of Get_Item gave two nodes");
    if (!sameNode(record, list->Get_Node(i))) finding("Get_Node and Get_Item differ");
    readRecord(record);
  }
  if (list->Get_Count() != count) finding("reading the records changed their number");
  for (int32_t index : {count, count + 1, -1, INT32_MIN}) {
    expectOutOfBounds(index, [&] { list->Get_Item(index); });
    expectOutOfBounds(index, [&] { list->Get_Node(index); });
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::quietLibxml();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::writeFile(inputPath(), data, size);
  auto loaded = expect<EDOMParseError, EIntfCastError>(
      "LoadRetConsCad", [&] { return LoadRetConsCad(toUtf16(inputPath())); });
  if (!loaded) return 0;
  Ref<IXMLTRetConsCad> root = *loaded;
  if (!root) finding("LoadRetConsCad gave no root");

  readFields(rootFields, *root);
  Ref<IXMLInfCons> infCons = *expect<>("Get_infCons", [&] { return root->Get_infCons(); });
  if (!infCons) finding("Get_infCons gave no node");
  if (!sameNode(infCons, root->Get_infCons())) finding("two calls of Get_infCons gave two nodes");

  readFields(infConsFields, *infCons);

  Ref<IXMLInfCadList> list = *expect<>("Get_infCad", [&] { return infCons->Get_infCad(); });
  if (!list) finding("Get_infCad gave no list");
  if (!sameNode(list, infCons->Get_infCad())) finding("two calls of Get_infCad gave two lists");
  readList(list);

  int budget = 2000;
  fuzz::walk(root, budget);
  budget = 200;
  fuzz::walk(list, budget);
  return 0;
}
