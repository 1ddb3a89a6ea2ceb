// Child and attribute lists read by position: the lists remember where their
// last look-up ended and how many nodes they hold, so after any change to
// the tree, and wherever the last look-up left off, a read by position must
// give what the tree holds. What it holds is kept here in a plain model: the
// names of the root's child nodes and of its attributes, changed alongside.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/xml/xmldocument.h"
#include "support/list_positions.h"
#include "support/test_nodes.h"

namespace {

using testlists::Left;
using testlists::nameOf;
using testnodes::ITestNode;
using testnodes::load;
using testnodes::TOtherNode;

struct Model {
  Ref<ITestNode> root = load("<r xmlns=\"urn:a\" a0=\"0\" a1=\"1\" a2=\"2\"><c0/>t<c1/><!--x--><c2>2</c2></r>");
  std::vector<std::u16string> children{u"c0", u"#text", u"c1", u"#comment", u"c2"};
  std::vector<std::u16string> attributes{u"a0", u"a1", u"a2"};
  int made = 0;  // names of new nodes: n0, n1...

  std::u16string newName(const char16_t* stem) { return stem + std::u16string(1, u'0' + made++ % 10); }
};

struct Change {
  const char* name;
  std::function<void(Model&)> apply;
};

// Each takes the position of its node from the model and changes both.
void removeChild(Model& m, size_t at) {
  if (at >= m.children.size()) return;
  Ref<IXMLNodeList> list = m.root->childNodes();
  list->remove(list->at(static_cast<int32_t>(at)));
  m.children.erase(m.children.begin() + static_cast<std::ptrdiff_t>(at));
}
void removeAttribute(Model& m, size_t at) {
  if (at >= m.attributes.size()) return;
  Ref<IXMLNodeList> list = m.root->attributeNodes();
  list->remove(list->at(static_cast<int32_t>(at)));
  m.attributes.erase(m.attributes.begin() + static_cast<std::ptrdiff_t>(at));
}

const Change kAppendElement{"AppendElement", [](Model& m) {
                              std::u16string name = m.newName(u"n");
                              m.root->childNodes()->findOrCreate(name);
                              m.children.push_back(name);
                            }};
const Change kFindExisting{"FindExisting", [](Model& m) { m.root->childNodes()->findOrCreate(u"c1"); }};
const Change kReadMissingElement{"ReadMissingElement", [](Model& m) {
                                   std::u16string name = m.newName(u"m");
                                   m.root->read(name);
                                   m.children.push_back(name);
                                 }};
const Change kRemoveFirstChild{"RemoveFirstChild", [](Model& m) { removeChild(m, 0); }};
const Change kRemoveMiddleChild{"RemoveMiddleChild", [](Model& m) { removeChild(m, m.children.size() / 2); }};
const Change kRemoveLastChild{"RemoveLastChild", [](Model& m) { removeChild(m, m.children.size() - 1); }};
// The class of c1 changes: its object is made anew, its place stays.
const Change kRegisterClass{"RegisterClass",
                            [](Model& m) { m.root->registerClass(u"c1", &nodeClass<TOtherNode>); }};
const Change kAddAttribute{"AddAttribute", [](Model& m) {
                             std::u16string name = m.newName(u"b");
                             m.root->attributeNodes()->findOrCreate(name);
                             m.attributes.push_back(name);
                           }};
const Change kWriteNewAttribute{"WriteNewAttribute", [](Model& m) {
                                  std::u16string name = m.newName(u"w");
                                  m.root->writeAttr(name, u"v");
                                  m.attributes.push_back(name);
                                }};
const Change kWriteExistingAttribute{"WriteExistingAttribute", [](Model& m) {
                                       if (!m.attributes.empty()) m.root->setAttribute(m.attributes.back(), u"v");
                                     }};
const Change kRemoveAttributeByName{"RemoveAttributeByName", [](Model& m) {
                                      if (m.attributes.empty()) return;
                                      const size_t at = m.attributes.size() / 2;
                                      m.root->setAttribute(m.attributes[at], std::nullopt);
                                      m.attributes.erase(m.attributes.begin() + static_cast<std::ptrdiff_t>(at));
                                    }};
const Change kRemoveFirstAttribute{"RemoveFirstAttribute", [](Model& m) { removeAttribute(m, 0); }};
const Change kRemoveLastAttribute{"RemoveLastAttribute",
                                  [](Model& m) { removeAttribute(m, m.attributes.size() - 1); }};

struct Sequence {
  const char* name;
  std::vector<Change> changes;
};
void PrintTo(const Sequence& s, std::ostream* os) { *os << s.name; }

void leave(const Ref<IXMLNodeList>& list, Left where) {
  if (where == Left::Nowhere) return;
  const int32_t n = list->count();
  if (n == 0) return;
  if (where == Left::AtTheFirst) list->at(0);
  if (where == Left::InTheMiddle) list->at(n / 2);
  if (where == Left::AtTheLast) list->at(n - 1);
}

// The list read forwards, backwards, by jumps from end to end, and past
// both ends, against the model; each node has one object however it is
// reached.
void expectList(const Ref<IXMLNodeList>& list, const std::vector<std::u16string>& names, const char* what) {
  SCOPED_TRACE(what);
  const auto n = static_cast<int32_t>(names.size());
  ASSERT_EQ(list->count(), n);
  std::vector<const IXMLNode*> forwards;
  for (int32_t i = 0; i < n; ++i) {
    Ref<IXMLNode> node = list->at(i);
    EXPECT_EQ(node->nodeName(), names[static_cast<size_t>(i)]) << "at " << i;
    forwards.push_back(node.get());
  }
  for (int32_t i = n - 1; i >= 0; --i) EXPECT_EQ(list->at(i).get(), forwards[static_cast<size_t>(i)]) << "at " << i;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t j = i % 2 ? n - 1 - i / 2 : i / 2;
    EXPECT_EQ(list->at(j).get(), forwards[static_cast<size_t>(j)]) << "at " << j;
  }
  EXPECT_THROW(list->at(n), EListError);
  EXPECT_THROW(list->at(-1), EListError);
  EXPECT_EQ(list->count(), n);
}

class ListIndexTest : public testing::TestWithParam<std::tuple<Sequence, Left>> {};

TEST_P(ListIndexTest, ReadByPositionFollowsEveryChange) {
  const auto& [sequence, where] = GetParam();
  Model m;
  expectList(m.root->childNodes(), m.children, "children at the start");
  expectList(m.root->attributeNodes(), m.attributes, "attributes at the start");
  for (const Change& change : sequence.changes) {
    SCOPED_TRACE(std::string("after ") + change.name);
    // One list object each time and a new one each time: both must follow.
    Ref<IXMLNodeList> children = m.root->childNodes();
    leave(children, where);
    leave(m.root->attributeNodes(), where);
    change.apply(m);
    expectList(children, m.children, "children");
    expectList(m.root->attributeNodes(), m.attributes, "attributes");
  }
}

const std::vector<Sequence> kSequences = {
    {"ElementsAppended", {kAppendElement, kReadMissingElement, kFindExisting, kAppendElement}},
    {"ChildrenRemoved", {kRemoveMiddleChild, kRemoveFirstChild, kRemoveLastChild, kRemoveFirstChild}},
    {"AllChildrenRemovedThenAppended",
     {kRemoveLastChild, kRemoveLastChild, kRemoveFirstChild, kRemoveFirstChild, kRemoveFirstChild, kAppendElement,
      kReadMissingElement}},
    {"AppendedAndRemovedInTurn",
     {kAppendElement, kRemoveFirstChild, kReadMissingElement, kRemoveMiddleChild, kAppendElement, kRemoveLastChild}},
    {"ClassChangedBetweenReads", {kRegisterClass, kAppendElement, kRegisterClass, kRemoveMiddleChild}},
    {"AttributesAdded", {kAddAttribute, kWriteNewAttribute, kWriteExistingAttribute, kAddAttribute}},
    {"AttributesRemoved", {kRemoveAttributeByName, kRemoveFirstAttribute, kRemoveLastAttribute}},
    {"AllAttributesRemovedThenAdded",
     {kRemoveLastAttribute, kRemoveFirstAttribute, kRemoveAttributeByName, kWriteNewAttribute, kAddAttribute}},
    {"ChildrenAndAttributesInTurn",
     {kAddAttribute, kAppendElement, kRemoveFirstAttribute, kRemoveFirstChild, kWriteNewAttribute,
      kReadMissingElement, kRemoveAttributeByName, kRemoveLastChild}},
};

INSTANTIATE_TEST_SUITE_P(All, ListIndexTest,
                         testing::Combine(testing::ValuesIn(kSequences), testing::ValuesIn(testlists::kEveryPlace)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" + nameOf(std::get<1>(info.param));
                         });

// An element's first text node made by a write, and an attribute's value
// of three nodes replaced by one: the lists of what they hold follow.
TEST(ListIndex, ListsOfAnElementAndOfAnAttributeFollowTheirTextWrites) {
  Ref<ITestNode> root = load("<!DOCTYPE r [<!ENTITY e \"z\">]><r xmlns=\"urn:a\" a=\"x&e;y\"><e/></r>");
  Ref<IXMLNode> e = root->childNodes()->at(0);
  Ref<IXMLNodeList> inE = e->childNodes();
  EXPECT_EQ(inE->count(), 0);
  e->setText(u"1");
  ASSERT_EQ(inE->count(), 1);
  EXPECT_EQ(inE->at(0)->text(), u"1");

  Ref<IXMLNode> a = root->attributeNodes()->at(0);
  Ref<IXMLNodeList> inA = a->childNodes();
  ASSERT_EQ(inA->count(), 3);  // x, the reference, y
  EXPECT_EQ(inA->at(2)->text(), u"y");
  a->setText(u"y");
  ASSERT_EQ(inA->count(), 1);
  EXPECT_EQ(inA->at(0)->text(), u"y");
  EXPECT_THROW(inA->at(1), EListError);
}

}  // namespace
