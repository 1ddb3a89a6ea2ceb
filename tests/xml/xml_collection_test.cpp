// The node objects of children as registrations and new objects of their
// parent decide them, and collections: what counts as an item follows the
// registrations and the node objects of the owner's children, and a
// collection of an owner that a new root binding replaced still shows the
// tree as it is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/xml/xmlcollection.h"
#include "platform/xml/xmldocument.h"
#include "support/test_list.h"
#include "support/test_nodes.h"

namespace {

using testnodes::bindOwner;
using testnodes::IListOwner;
using testnodes::ITestList;
using testnodes::inR;
using testnodes::IOtherNode;
using testnodes::ITestNode;
using testnodes::TOtherNode;
using testnodes::TTestNode;

// The owner's children whose objects have the item interface, found the
// slow way through the owner's child list.
std::vector<const IXMLNode*> itemsInTheTree(const Ref<IListOwner>& owner) {
  std::vector<const IXMLNode*> items;
  Ref<IXMLNodeList> children = owner->childNodes();
  for (int32_t i = 0; i < children->count(); ++i) {
    Ref<IXMLNode> c = children->at(i);
    if (c->localName() == u"item" && c->queryInterface(ITestNode::IID)) items.push_back(c.get());
  }
  return items;
}

std::vector<const IXMLNode*> listed(const Ref<ITestList>& list) {
  std::vector<const IXMLNode*> items;
  for (int32_t i = 0, n = list->Get_Count(); i < n; ++i) items.push_back(list->Get_Node(i).get());
  return items;
}

TEST(CollectionItems, FollowTheRegistrationsAtOnce) {
  Ref<IListOwner> owner = bindOwner(TXMLDocument::loadFromMemory(inR("<item/><x/><item/><item/>")));
  Ref<ITestList> list = owner->items();
  ASSERT_EQ(list->Get_Count(), 3);
  list->Get_Node(2);

  owner->registerClass(u"item", &nodeClass<TOtherNode>);
  EXPECT_EQ(list->Get_Count(), 0);
  EXPECT_THROW(list->Get_Node(0), EListError);

  owner->registerClass(u"item", &nodeClass<TTestNode>);
  EXPECT_EQ(list->Get_Count(), 3);
  EXPECT_EQ(listed(list), itemsInTheTree(owner));
}

// The collection keeps its count across its own changes: an added child
// counts only where its class makes it an item.
TEST(CollectionItems, AddKeepsTheCountOnlyForAnItem) {
  Ref<IListOwner> owner = bindOwner(TXMLDocument::loadFromMemory(inR("<item/><x/><item/>")));
  Ref<ITestList> list = owner->items();
  ASSERT_EQ(list->Get_Count(), 2);
  list->add();
  EXPECT_EQ(list->Get_Count(), 3);

  owner->registerClass(u"item", &nodeClass<TOtherNode>);
  EXPECT_EQ(list->Get_Count(), 0);
  list->add();  // a child of the item tag, but no item
  EXPECT_EQ(list->Get_Count(), 0);
  EXPECT_EQ(owner->childNodes()->count(), 5);

  owner->registerClass(u"item", &nodeClass<TTestNode>);
  EXPECT_EQ(list->Get_Count(), 4);
  list->Delete(3);
  list->add();
  list->Remove(list->Get_Node(0));
  EXPECT_EQ(list->Get_Count(), 3);
  EXPECT_EQ(listed(list), itemsInTheTree(owner));
}

TEST(CollectionItems, ListOfAReplacedOwnerStillShowsTheTree) {
  Ref<TXMLDocument> doc = TXMLDocument::loadFromMemory(inR("<item/><x/><item/>"));
  Ref<IListOwner> first = bindOwner(doc);
  Ref<ITestList> earlier = first->items();
  ASSERT_EQ(earlier->Get_Count(), 2);
  earlier->Get_Node(1);

  Ref<IListOwner> second = bindOwner(doc);  // new objects over the same elements
  Ref<ITestList> later = second->items();
  later->add();
  EXPECT_EQ(earlier->Get_Count(), 3);
  EXPECT_EQ(listed(earlier), listed(later));
  earlier->Delete(0);
  EXPECT_EQ(later->Get_Count(), 2);
  EXPECT_EQ(listed(later), itemsInTheTree(second));
  EXPECT_EQ(listed(earlier), listed(later));
}

TEST(CollectionItems, ObjectMadeByAReplacedOwnerDecidesItsChild) {
  // The replaced owner wraps a child under its own registrations, which no
  // longer give the item class: that child is no item any more, in either
  // list.
  Ref<TXMLDocument> doc = TXMLDocument::loadFromMemory(inR("<item/><x/><item/>"));
  Ref<IListOwner> first = bindOwner(doc);
  first->registerClass(u"item", &nodeClass<TOtherNode>);
  Ref<IListOwner> second = bindOwner(doc);
  Ref<ITestList> later = second->items();
  ASSERT_EQ(later->Get_Count(), 2);
  later->Get_Node(0);  // the second item is counted, not yet wrapped

  first->childNodes()->at(2);  // it is wrapped now, as TOtherNode
  EXPECT_EQ(later->Get_Count(), 1);
  EXPECT_EQ(listed(later), itemsInTheTree(second));
  EXPECT_EQ(listed(first->items()), listed(later));
}

TEST(CollectionItems, ObjectMadeByTheNewOwnerDecidesItsChild) {
  // The replaced owner's registrations make no item; the new owner's do,
  // and the children it wraps are items for the replaced owner's list too.
  Ref<TXMLDocument> doc = TXMLDocument::loadFromMemory(inR("<item/><x/><item/>"));
  Ref<IListOwner> first = bindOwner(doc);
  first->registerClass(u"item", &nodeClass<TOtherNode>);
  Ref<ITestList> earlier = first->items();
  ASSERT_EQ(earlier->Get_Count(), 0);
  Ref<IListOwner> second = bindOwner(doc);
  EXPECT_EQ(earlier->Get_Count(), 0);

  Ref<ITestList> later = second->items();
  ASSERT_EQ(later->Get_Count(), 2);
  later->Get_Node(1);
  EXPECT_EQ(earlier->Get_Count(), 2);
  EXPECT_EQ(listed(earlier), itemsInTheTree(second));
}

TEST(ChildObjects, NewObjectOfAnElementWrapsItsChildrenAnew) {
  Ref<TXMLDocument> doc = TXMLDocument::loadFromMemory(inR("<child><child>1</child><other/></child>"));
  Ref<ITestNode> root = interfaceCast<ITestNode>(doc->bindRoot(u"r", &nodeClass<TTestNode>, u"urn:a"));
  Ref<ITestNode> child = root->child();
  child->registerClass(u"other", &nodeClass<TOtherNode>);
  Ref<IXMLNode> other = child->childNodes()->at(1);
  ASSERT_NE(other->queryInterface(IOtherNode::IID), nullptr);

  root->registerClass(u"x", &nodeClass<TOtherNode>);  // the root's children are wrapped anew
  Ref<ITestNode> again = root->child();
  ASSERT_NE(again.get(), child.get());
  // Its children too, under its own registrations, which know no "other".
  EXPECT_EQ(again->childNodes()->at(1)->queryInterface(IOtherNode::IID), nullptr);
  EXPECT_NE(again->childNodes()->at(0)->queryInterface(ITestNode::IID), nullptr);
  EXPECT_NE(again->childNodes()->at(1).get(), other.get());
  EXPECT_EQ(other->localName(), u"other");  // the earlier object still works
}

}  // namespace
