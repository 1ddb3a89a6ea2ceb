// Look-ups by name of a child that stands behind many siblings, as elements
// that reads append behind the records of a response do: found again after
// the tree changed in any way, and each parent's own.
#include <gtest/gtest.h>

#include <string>

#include "platform/xml/xmldocument.h"
#include "support/test_nodes.h"

namespace {

using testnodes::body;
using testnodes::ITestNode;
using testnodes::load;


// Builds n sibling elements named s, each holding its own index. For example, n = 3 gives
// "<s>0</s><s>1</s><s>2</s>".
std::string siblings(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "<s>" + std::to_string(i) + "</s>";
  return s;
}

// These 100 siblings stand in front of every name the tests below look up, so each look-up has a
// long run of other children to pass over.
const std::string kMany = siblings(100);

TEST(LookUpBehindManySiblings, FindsTheFirstOfItsNameAfterRemovals) {
  Ref<ITestNode> root = load("<r xmlns=\"urn:a\">" + kMany + "<a>1</a><a>2</a></r>");
  EXPECT_EQ(root->read(u"a"), u"1");
  EXPECT_EQ(root->read(u"a"), u"1");
  // Each removal takes the first "a" that find returns. The next read must then pass over the
  // removed node and reach the "a" behind it.
  root->childNodes()->remove(root->childNodes()->find(u"a"));
  EXPECT_EQ(root->read(u"a"), u"2");
  root->childNodes()->remove(root->childNodes()->find(u"a"));
  EXPECT_EQ(root->read(u"a"), u"");  // gone: created anew, behind the siblings
  // The count is 100 siblings plus the one empty "a" that the last read created, which is 101.
  EXPECT_EQ(root->childNodes()->count(), 101);
  EXPECT_EQ(body(root->ownerDocument()), "<r xmlns=\"urn:a\">" + kMany + "<a></a></r>");
}

TEST(LookUpBehindManySiblings, ElementCreatedByAReadIsFoundAgain) {
  Ref<ITestNode> root = load("<r xmlns=\"urn:a\">" + kMany + "</r>");
  // Both reads create empty elements behind the siblings, IE first and CPF second. That order
  // stays in the saved body even though IE is written later.
  EXPECT_EQ(root->read(u"IE"), u"");
  EXPECT_EQ(root->read(u"CPF"), u"");
  root->write(u"IE", u"7");
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(root->read(u"IE"), u"7");
    EXPECT_EQ(root->read(u"CPF"), u"");
  }
  // The count is 100 siblings plus IE and CPF, which is 102, so the repeated reads in the rounds
  // created nothing more.
  EXPECT_EQ(root->childNodes()->count(), 102);
  EXPECT_EQ(body(root->ownerDocument()), "<r xmlns=\"urn:a\">" + kMany + "<IE>7</IE><CPF></CPF></r>");
}

TEST(LookUpBehindManySiblings, EachParentFindsItsOwn) {
  Ref<ITestNode> root = load("<r xmlns=\"urn:a\"><child>" + kMany + "<a>1</a></child><child>" + kMany +
                             "<a>2</a></child></r>");
  Ref<IXMLNodeList> children = root->childNodes();
  // Each child holds its own 100 siblings and its own "a". Reading both in turn across rounds
  // checks that a result found under one parent is never returned for the other.
  Ref<ITestNode> first = interfaceCast<ITestNode>(children->at(0));
  Ref<ITestNode> second = interfaceCast<ITestNode>(children->at(1));
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(first->read(u"a"), u"1");
    EXPECT_EQ(second->read(u"a"), u"2");
  }
}

TEST(LookUpBehindManySiblings, ManyNamesAtOnceEachFindTheirs) {
  std::string tail;
  for (int i = 0; i < 20; ++i) tail += "<n" + std::to_string(i) + ">" + std::to_string(i) + "</n" + std::to_string(i) + ">";
  Ref<ITestNode> root = load("<r xmlns=\"urn:a\">" + kMany + tail + "</r>");
  // Each round asks for twenty names from n19 down to n0, the reverse of document order. The
  // streamed i names the look-up that failed.
  for (int round = 0; round < 3; ++round)
    for (int i = 19; i >= 0; --i)
      EXPECT_EQ(root->read(toUtf16("n" + std::to_string(i))), toUtf16(std::to_string(i))) << i;
}

}  // namespace
