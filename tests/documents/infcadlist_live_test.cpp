// The record list as a live view: after any change to infCons's children,
// by the list's own operations or through the tree, and wherever its last
// look-up left off, the list answers with what the tree holds. What the tree
// holds is found here the slow way: every child of infCons, wrapped, asked
// for the record interface.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "documents/nfe_namespace.h"
#include "documents/retConsCad_v200.h"
#include "platform/xml/xmldocument.h"
#include "support/documents.h"
#include "support/list_positions.h"
#include "support/test_files.h"
#include "support/test_nodes.h"

namespace {

using namespace retConsCad_v200;
using testfiles::loadResponse;
using testlists::Left;
using testlists::nameOf;
using testfiles::response;
using testnodes::id;

// Four records (A, B, the prefixed C, D) among elements, a comment, text, an
// infCad of another namespace and an InfCad.
const std::string kResponse = response(
    "<verAplic>1</verAplic><infCad><xNome>A</xNome></infCad><cStat>112</cStat><!-- c -->"
    "<infCad><xNome>B</xNome></infCad><infCad xmlns=\"urn:outro\"/><InfCad/>x"
    "<n:infCad xmlns:n=\"" NFE_NS "\"><xNome>C</xNome></n:infCad><infCad><xNome>D</xNome></infCad><cUF>35</cUF>");

// Each test builds its own document. The members are initialised in declaration order, so root is
// loaded before infCons is read from it, and infCons before the list is taken from it; reordering
// the fields would read from a null reference.
struct Response {
  Ref<IXMLTRetConsCad> root = loadResponse(kResponse);
  Ref<IXMLInfCons> infCons = root->Get_infCons();
  Ref<IXMLInfCadList> list = infCons->Get_infCad();
};

// The records as the tree holds them, in document order.
std::vector<const IXMLNode*> recordsInTheTree(const Ref<IXMLInfCons>& infCons) {
  // A child counts as a record only if it is an element with local name infCad that answers the
  // record interface. The local-name test lets the prefixed n:infCad in, and because the
  // comparison is case-sensitive, InfCad is left out.
  std::vector<const IXMLNode*> records;
  Ref<IXMLNodeList> children = infCons->childNodes();
  for (int32_t i = 0; i < children->count(); ++i) {
    Ref<IXMLNode> c = children->at(i);
    if (c->nodeType() == TNodeType::Element && c->localName() == u"infCad" && c->queryInterface(IXMLInfCad::IID))
      records.push_back(c.get());
  }
  return records;
}

// The first child of infCons that is no record (an element, comment or text).
Ref<IXMLNode> firstOtherChild(const Ref<IXMLInfCons>& infCons) {
  // Only the interface is tested, so on the loaded response this finds verAplic. It returns null
  // once every child is a record.
  Ref<IXMLNodeList> children = infCons->childNodes();
  for (int32_t i = 0; i < children->count(); ++i)
    if (!children->at(i)->queryInterface(IXMLInfCad::IID)) return children->at(i);
  return nullptr;
}

struct Change {
  const char* name;
  std::function<void(Response&)> apply;
};

const Change kAdd{"Add", [](Response& r) { r.list->Add(); }};
const Change kInsertFirst{"InsertFirst", [](Response& r) { r.list->Insert(0); }};
// The position comes from infCons's child count, not the record count. On the loaded response
// there are 11 children, which gives Insert(5), while the list holds only 4 records.
const Change kInsertAmongChildren{
    "InsertAmongChildren", [](Response& r) { r.list->Insert(r.infCons->childNodes()->count() / 2); }};
const Change kInsertAtTheEnd{"InsertAtTheEnd", [](Response& r) { r.list->Insert(-1); }};
const Change kDeleteFirst{"DeleteFirst", [](Response& r) { r.list->Delete(0); }};
const Change kDeleteLast{"DeleteLast", [](Response& r) { r.list->Delete(r.list->Get_Count() - 1); }};
// With the four loaded records this is Delete(2), which removes C.
const Change kDeleteMiddle{"DeleteMiddle", [](Response& r) { r.list->Delete(r.list->Get_Count() / 2); }};
// Needs at least two records, since it takes the second one.
const Change kRemoveRecord{"RemoveRecord", [](Response& r) { r.list->Remove(r.list->Get_Item(1)); }};
const Change kRemoveOther{"RemoveOther", [](Response& r) { r.list->Remove(firstOtherChild(r.infCons)); }};
const Change kClear{"Clear", [](Response& r) { r.list->Clear(); }};
const Change kTreeRemovesRecord{"TreeRemovesRecord", [](Response& r) {
                                  // Removes through infCons's own child list, so the record list
                                  // must notice a change made outside its own operations.
                                  r.infCons->childNodes()->remove(r.list->Get_Item(r.list->Get_Count() - 1));
                                }};
const Change kTreeRemovesThroughTheList{
    "TreeRemovesThroughTheList", [](Response& r) { r.list->childNodes()->remove(r.list->Get_Item(0)); }};
const Change kTreeRemovesOther{"TreeRemovesOther",
                               [](Response& r) { r.infCons->childNodes()->remove(firstOtherChild(r.infCons)); }};
// Finds the first record, or makes one where there is none.
const Change kTreeLooksUpRecord{"TreeLooksUpRecord",
                                [](Response& r) { r.infCons->childNodes()->findOrCreate(u"infCad"); }};
// Appends IE and CPF behind the records.
const Change kReadsAppend{"ReadsAppend", [](Response& r) {
                            r.infCons->Get_IE();
                            r.infCons->Get_CPF();
                          }};
const Change kRecordReadsAppend{"RecordReadsAppend", [](Response& r) {
                                  r.list->Get_Item(0)->Get_CPF();
                                  r.list->Get_Item(0)->Get_ender()->Get_xCpl();
                                }};

struct Sequence {
  const char* name;
  std::vector<Change> changes;
  friend void PrintTo(const Sequence& s, std::ostream* os) { *os << s.name; }
};

// Moves the list's last look-up to a chosen place before each change, so a change finds the list
// at the first, middle or last record, or just after a count. On an empty list it makes no
// look-up, because Get_Item would throw.
void leave(Response& r, Left where) {
  // Nowhere keeps the position the previous expectTheTree left, which ended on Get_Count after two
  // failed look-ups.
  if (where == Left::Nowhere) return;  // as the last check left it
  int32_t n = r.list->Get_Count();
  switch (where) {
    case Left::Nowhere:
    case Left::AtTheCount: break;
    case Left::AtTheFirst:
      if (n) r.list->Get_Item(0);
      break;
    case Left::InTheMiddle:
      if (n) r.list->Get_Item(n / 2);
      break;
    case Left::AtTheLast:
      if (n) r.list->Get_Item(n - 1);
      break;
  }
}

// The list, read forwards, backwards and by jumps, against the tree.
void expectTheTree(Response& r, const std::string& after) {
  SCOPED_TRACE("after " + after);
  std::vector<const IXMLNode*> forwards, backwards;
  int32_t n = r.list->Get_Count();
  // Get_Item is read ascending and Get_Node descending. Each backward result is inserted at the
  // front, so both vectors end in document order and compare directly with the tree.
  for (int32_t i = 0; i < n; ++i) forwards.push_back(id(r.list->Get_Item(i)));
  for (int32_t i = n - 1; i >= 0; --i) backwards.insert(backwards.begin(), id(r.list->Get_Node(i)));
  const std::vector<const IXMLNode*> expected = recordsInTheTree(r.infCons);
  ASSERT_EQ(n, static_cast<int32_t>(expected.size()));
  EXPECT_EQ(forwards, expected);
  EXPECT_EQ(backwards, expected);
  // The jumps cross the list both ways: last, first, middle, last again, second, second-to-last.
  // For small lists the out-of-range ones drop out; with n = 1, only 0 is checked.
  for (int32_t i : {n - 1, 0, n / 2, n - 1, 1, n - 2}) {
    if (i < 0 || i >= n) continue;
    EXPECT_EQ(id(r.list->Get_Item(i)), expected[static_cast<size_t>(i)]) << i;
  }
  // Both ends refuse with EListError. The count read afterwards shows a failed look-up leaves the
  // list unchanged.
  EXPECT_THROW(r.list->Get_Item(n), EListError);
  EXPECT_THROW(r.list->Get_Node(-1), EListError);
  EXPECT_EQ(r.list->Get_Count(), n);
}

class LiveViewTest : public testing::TestWithParam<std::tuple<Sequence, Left>> {};

TEST_P(LiveViewTest, AnswersWithWhatTheTreeHolds) {
  // Every sequence runs once for every starting place in kEveryPlace.
  const auto& [sequence, left] = GetParam();
  Response r;
  expectTheTree(r, "loading");
  std::string done;
  for (const Change& change : sequence.changes) {
    // The place is set before every change, and the whole list is checked against the tree after
    // it.
    leave(r, left);
    change.apply(r);
    done += std::string(done.empty() ? "" : ", ") + change.name;
    expectTheTree(r, done);
  }
}

INSTANTIATE_TEST_SUITE_P(
    All, LiveViewTest,
    testing::Combine(
        testing::Values(
            Sequence{"Adds", {kAdd, kAdd, kInsertAtTheEnd, kAdd}},
            Sequence{"Inserts", {kInsertFirst, kInsertAmongChildren, kInsertFirst, kInsertAmongChildren}},
            Sequence{"Deletes", {kDeleteMiddle, kDeleteFirst, kDeleteLast, kDeleteFirst, kAdd}},
            Sequence{"Removes", {kRemoveRecord, kRemoveOther, kRemoveRecord, kRemoveOther}},
            Sequence{"ClearAndRefill", {kClear, kTreeLooksUpRecord, kAdd, kInsertFirst, kClear, kAdd}},
            Sequence{"ThroughTheTree",
                     {kTreeRemovesRecord, kTreeRemovesThroughTheList, kTreeRemovesOther, kTreeLooksUpRecord}},
            Sequence{"Reads", {kReadsAppend, kAdd, kRecordReadsAppend, kInsertAmongChildren, kReadsAppend}},
            Sequence{"EverythingOnce",
                     {kRecordReadsAppend, kInsertFirst, kTreeRemovesOther, kDeleteMiddle, kReadsAppend, kAdd,
                      kRemoveRecord, kTreeRemovesThroughTheList, kInsertAtTheEnd, kDeleteLast, kRemoveOther, kClear,
                      kTreeLooksUpRecord, kInsertAmongChildren, kTreeRemovesRecord, kAdd}}),
        testing::ValuesIn(testlists::kEveryPlace)),
    [](const auto& info) {
      // This gives test names such as Adds_LeftAtTheFirst.
      return std::string(std::get<0>(info.param).name) + "_Left" + nameOf(std::get<1>(info.param));
    });

// Many records read in any order: each position gives its own record.
TEST(InfCadListOrder, AnyOrderOfPositionsFindsEachRecord) {
  std::string infCons = "<cStat>112</cStat>";
  // A cUF element follows records 0, 7, 14 and so on, so the records are not contiguous among
  // infCons's children.
  constexpr int kRecords = 300;
  for (int i = 0; i < kRecords; ++i) {
    infCons += "<infCad><xNome>" + std::to_string(i) + "</xNome></infCad>";
    if (i % 7 == 0) infCons += "<cUF>35</cUF>";
  }
  Ref<IXMLInfCadList> list = loadResponse(response(infCons))->Get_infCons()->Get_infCad();
  uint32_t seed = 12345;
  for (int k = 0; k < 2000; ++k) {
    // A linear congruential step modulo 2^32. The shift drops the low bits, which cycle with short
    // periods, before reducing to 0..299. The fixed seed makes every run take the same 2000
    // positions.
    seed = seed * 1103515245u + 12345u;
    int32_t i = static_cast<int32_t>((seed >> 8) % kRecords);
    // The record at position i was written with xNome i, so a wrong record shows up as a wrong
    // number.
    ASSERT_EQ(list->Get_Item(i)->Get_xNome(), toUtf16(std::to_string(i))) << "step " << k;
  }
  EXPECT_EQ(list->Get_Count(), kRecords);
  // Once the records are exhausted, position 300 refuses like any other out-of-range position.
  EXPECT_THROW(list->Get_Item(kRecords), EListError);
}

}  // namespace
