// Each input is a response file and the writes to make on it
// (fuzz_writes.h). The file is loaded with LoadRetConsCad; a response that
// loads is read through every getter: the root, its infCons, the list of
// records with its bounds, every record (up to a cap) with its address, and
// the whole tree through the generic node interface. Then the writes change
// it: the generic ones, the typed setters (each read back) and the record
// list's Add, Insert, Delete, Clear and Remove; it is read once more and
// saved, and the saved file must load again to the same content.
#include "documents/retConsCad_fields.h"
#include "documents/retConsCad_v200.h"
#include "fuzz/fuzz_reload.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_writes.h"

#include <cstdint>
#include <string>

using namespace retConsCad_v200;
using fuzz::expect;
using fuzz::finding;
using fuzz::readText;

namespace {

// Caps the records readList reads: with 80 records only positions 0 to 49 are read, which bounds
// the work a long list can cost one input.
constexpr int32_t maxRecords = 50;

// Built once per process through the static in paths(), so every input reuses the same folder,
// which ScratchDir removes at exit; the input file is written again for each input and the saved
// copy is overwritten by each save.
struct Paths {
  fuzz::ScratchDir dir{"retConsCad"};
  std::string input = dir.file("response.xml");
  std::string saved = dir.file("saved.xml");
};
const Paths& paths() {
  static Paths p;
  return p;
}

// Both reach the same node object: compare them as IXMLNode.
template <class A, class B>
bool sameNode(const Ref<A>& a, const Ref<B>& b) {
  // A and B are different interfaces of one object, so the pointers are first converted to the
  // common IXMLNode base and then compared.
  return static_cast<IXMLNode*>(a.get()) == static_cast<IXMLNode*>(b.get());
}

// op must throw EListError whose message names index exactly: for 3 that is "List index out of
// bounds (3)". Any other exception is a finding, and returning normally falls through to the last
// finding.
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
  // readText reads each field twice and reports a finding when the two reads differ.
  for (const auto& field : fields) readText(toUtf8(field.key), [&] { return field.readFrom(node); });
}

// expect with no allowed errors either returns a value or aborts, so the optional is always filled
// when dereferenced; the same holds in listOf and enderOf.
Ref<IXMLInfCons> infConsOf(const Ref<IXMLTRetConsCad>& root) {
  Ref<IXMLInfCons> infCons = *expect<>("Get_infCons", [&] { return root->Get_infCons(); });
  if (!infCons) finding("Get_infCons gave no node");
  if (!sameNode(infCons, root->Get_infCons())) finding("two calls of Get_infCons gave two nodes");
  return infCons;
}

Ref<IXMLInfCadList> listOf(const Ref<IXMLInfCons>& infCons) {
  Ref<IXMLInfCadList> list = *expect<>("Get_infCad", [&] { return infCons->Get_infCad(); });
  if (!list) finding("Get_infCad gave no list");
  if (!sameNode(list, infCons->Get_infCad())) finding("two calls of Get_infCad gave two lists");
  return list;
}

Ref<IXMLTEndereco> enderOf(const Ref<IXMLInfCad>& record) {
  Ref<IXMLTEndereco> ender = *expect<>("Get_ender", [&] { return record->Get_ender(); });
  if (!ender) finding("Get_ender gave no address");
  if (!sameNode(ender, record->Get_ender())) finding("two calls of Get_ender gave two nodes");
  return ender;
}

// The count is taken once. Each record up to maxRecords must be named infCad and must be the same
// node through Get_Item and Get_Node; then its fields and its address are read.
void readList(const Ref<IXMLInfCadList>& list) {
  const int32_t count = list->Get_Count();
  if (count < 0) finding("Get_Count is negative");
  for (int32_t i = 0; i < count && i < maxRecords; ++i) {
    Ref<IXMLInfCad> record = *expect<>("Get_Item", [&] { return list->Get_Item(i); });
    if (!record) finding("Get_Item gave no record");
    if (record->localName() != u"infCad") finding("a record is not named infCad");
    if (!sameNode(record, list->Get_Item(i))) finding("two calls of Get_Item gave two nodes");
    if (!sameNode(record, list->Get_Node(i))) finding("Get_Node and Get_Item differ");
    readFields(infCadFields, *record);
    readFields(enderFields, *enderOf(record));
  }
  // A first read may create nodes that were missing, but it must not create or drop records.
  if (list->Get_Count() != count) finding("reading the records changed their number");
  // Out-of-range positions on both sides: with 2 records these are 2, 3, -1 and INT32_MIN, and
  // each must throw through both getters.
  for (int32_t index : {count, count + 1, -1, INT32_MIN}) {
    expectOutOfBounds(index, [&] { list->Get_Item(index); });
    expectOutOfBounds(index, [&] { list->Get_Node(index); });
  }
}

// Every getter, then the whole tree; the nodes met go to pool.
void readAll(const Ref<IXMLTRetConsCad>& root, fuzz::Pool* pool) {
  readFields(rootFields, *root);
  Ref<IXMLInfCons> infCons = infConsOf(root);
  readFields(infConsFields, *infCons);
  Ref<IXMLInfCadList> list = listOf(infCons);
  readList(list);
  // Each walk takes a budget that is decremented once per node visited. The list gets a separate
  // budget of its own, so its nodes are also walked and pooled even after the tree's budget is
  // spent.
  int budget = 2000;
  fuzz::walk(root, budget, pool);
  budget = 200;
  fuzz::walk(list, budget, pool);
}

template <class Node, size_t N>
void typedWrite(fuzz::Ops& ops, Node& node, const ResponseField<Node> (&fields)[N]) {
  // ops picks both the field and the value. When the setter refuses with EXMLDocError, nothing is
  // read back; otherwise checkReadBack compares the value read with the one written.
  const ResponseField<Node>& field = fields[ops.below(N)];
  const std::string key = toUtf8(field.key);
  const std::u16string value = ops.value();
  if (fuzz::tracing()) fuzz::trace(toUtf8(node.nodeName()) + ": Set_" + key + "(" + fuzz::shown(value) + ")");
  if (!expect<EXMLDocError>(key, [&] {
        field.writeTo(node, value);
        return true;
      }))
    return;
  fuzz::checkReadBack(key, value, expect<EXMLDocError>(key, [&] { return field.readFrom(node); }),
                      node.ownerDocument());
}

// One write through the setters of the root, infCons, a record or its address.
void typedWrite(fuzz::Ops& ops, const Ref<IXMLTRetConsCad>& root) {
  // Of the four choices, 0 is the root and 1 is infCons; 2 and 3 both fall through to a record, so
  // records get half the typed writes.
  switch (ops.below(4)) {
    case 0: typedWrite(ops, *root, rootFields); return;
    case 1: typedWrite(ops, *infConsOf(root), infConsFields); return;
    default: break;
  }
  const bool address = ops.byte() % 2;
  // The position may lie outside the list. Get_Item then throws EListError and the write is
  // skipped.
  const int32_t index = ops.position();
  if (fuzz::tracing()) fuzz::trace("Get_Item(" + std::to_string(index) + ")" + (address ? "->Get_ender()" : ""));
  auto record = expect<EListError>("Get_Item", [&] { return listOf(infConsOf(root))->Get_Item(index); });
  if (!record) return;
  if (address)
    typedWrite(ops, *enderOf(*record), enderFields);
  else
    typedWrite(ops, **record, infCadFields);
}

// The position of record in the list, or -1.
int32_t positionOf(const Ref<IXMLInfCadList>& list, const Ref<IXMLInfCad>& record) {
  // A linear scan by node identity; the count is read once at the start of the scan.
  for (int32_t i = 0, n = list->Get_Count(); i < n; ++i)
    if (sameNode(list->Get_Item(i), record)) return i;
  return -1;
}

// One of the record list's own writes, checked against the count.
void listWrite(fuzz::Ops& ops, fuzz::Pool& pool, const Ref<IXMLInfCadList>& list) {
  // The count is taken before the change, and each case checks the new count against it.
  const int32_t count = list->Get_Count();
  switch (ops.below(5)) {
    case 0: {
      fuzz::trace("list: Add()");
      // Add must append: with 3 records the count becomes 4 and the new record sits at position 3.
      Ref<IXMLInfCad> added = *expect<>("Add", [&] { return list->Add(); });
      if (list->Get_Count() != count + 1) finding("Add did not add one record");
      if (positionOf(list, added) != count) finding("the record Add made is not the last one");
      pool.add(added);
      return;
    }
    case 1: {
      const int32_t index = ops.position();
      if (fuzz::tracing()) fuzz::trace("list: Insert(" + std::to_string(index) + ")");
      auto added = expect<EListError>("Insert", [&] { return list->Insert(index); });
      if (!added) {
        if (list->Get_Count() != count) finding("an Insert that failed changed the number of records");
        return;
      }
      if (list->Get_Count() != count + 1) finding("Insert did not add one record");
      // Only membership is checked here, not that the record sits at index.
      if (positionOf(list, *added) < 0) finding("the record Insert made is not in the list");
      pool.add(*added);
      return;
    }
    case 2: {
      const int32_t index = ops.position();
      if (fuzz::tracing()) fuzz::trace("list: Delete(" + std::to_string(index) + ")");
      // A position in range is deleted directly. Outside the range, Delete must throw the exact
      // EListError and must leave the count alone.
      if (index >= 0 && index < count) {
        list->Delete(index);
        if (list->Get_Count() != count - 1) finding("Delete did not take one record");
      } else {
        expectOutOfBounds(index, [&] { list->Delete(index); });
        if (list->Get_Count() != count) finding("a Delete out of bounds changed the number of records");
      }
      return;
    }
    case 3: {
      fuzz::trace("list: Clear()");
      list->Clear();
      if (list->Get_Count() != 0) finding("Clear left records");
      return;
    }
    default: {
      // The pooled node may be of any kind and may not be in this list at all. The result is the
      // position removed or -1. With 3 records, a result of 1 must leave 2 records and a result of
      // -1 must leave 3.
      if (pool.empty()) return;
      const size_t which = ops.below(pool.size());
      if (fuzz::tracing()) fuzz::trace("list: Remove(" + fuzz::label(pool, which) + ")");
      Ref<IXMLNode> node = pool[which];
      auto position = expect<EXMLDocError>("Remove", [&] { return list->Remove(node); });
      if (!position) return;
      if (*position < -1 || *position >= count) finding("Remove gave a position outside the list");
      if (list->Get_Count() != (*position >= 0 ? count - 1 : count))
        finding("Remove changed the number of records other than its result says");
      return;
    }
  }
}

}  // namespace

// Runs once per process, before any input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::quietLibxml();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Paths& p = paths();
  const fuzz::Input input = fuzz::splitInput(data, size);
  // The length limit follows the whole input: for 100 bytes it is 4 × 100 + 256 = 656 characters.
  fuzz::setInputSize(size);
  fuzz::checkTextConversion(input.file.substr(0, 4096));
  // LoadRetConsCad takes a path, so the file part of the input is written to disk first.
  fuzz::writeFile(p.input, reinterpret_cast<const uint8_t*>(input.file.data()), input.file.size());
  // A parse error or a failed interface cast only means the input is not a response, so the input
  // is dropped without a finding.
  auto loaded = expect<EDOMParseError, EIntfCastError>("LoadRetConsCad",
                                                       [&] { return LoadRetConsCad(toUtf16(p.input)); });
  if (!loaded) return 0;
  Ref<IXMLTRetConsCad> root = *loaded;
  if (!root) finding("LoadRetConsCad gave no root");
  fuzz::Pool pool;
  // Only this first read fills the pool; the read after the writes passes no pool.
  readAll(root, &pool);

  fuzz::Ops ops(input.ops);
  // Up to 23 changes, and fewer when the ops bytes run out first.
  for (size_t n = ops.below(24); n > 0 && !ops.done(); --n) {
    // Values 2 and 3 both go to genericWrite, so half of the changes are generic.
    switch (ops.below(4)) {
      case 0: typedWrite(ops, root); break;
      case 1: listWrite(ops, pool, listOf(infConsOf(root))); break;
      default: fuzz::genericWrite(ops, pool); break;
    }
  }
  readAll(root, nullptr);

  // The original bytes are passed along so that the declaration check can compare them with the
  // saved bytes.
  fuzz::checkSaveAndReload(
      root, p.saved, [](const std::string& path) -> Ref<IXMLNode> { return LoadRetConsCad(toUtf16(path)); },
      input.file);
  return 0;
}
