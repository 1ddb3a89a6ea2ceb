// Texts as the loader stores them: a short text lies inside its node, a
// longer one in a block of its own. Either kind is read, replaced by either
// kind, removed and freed alike (the sanitizer build checks the freeing).
#include <gtest/gtest.h>

#include <string>

#include "platform/xml/xmldocument.h"
#include "support/test_nodes.h"

namespace {

using testnodes::body;
using testnodes::ITestNode;
using testnodes::load;


const std::u16string kLong = u"a text of forty characters, stored apart";

TEST(StoredText, ShortAndLongTextsAreReadAndReplaced) {
  Ref<ITestNode> root = load(
      "<r xmlns=\"urn:a\" v=\"2.00\"><s>SP</s><t>1234567</t><u>123456789012345</u>"
      "<l>a text of forty characters, stored apart</l><e></e></r>");
  EXPECT_EQ(root->read(u"s"), u"SP");
  EXPECT_EQ(root->read(u"t"), u"1234567");
  EXPECT_EQ(root->read(u"u"), u"123456789012345");
  EXPECT_EQ(root->read(u"l"), kLong);
  EXPECT_EQ(root->read(u"e"), u"");
  EXPECT_EQ(root->readAttr(u"v"), u"2.00");

  root->write(u"s", kLong);   // short to long
  root->write(u"l", u"RJ");   // long to short
  root->write(u"t", u"7");    // short to short
  root->write(u"u", u"");     // short to empty
  root->writeAttr(u"v", u"3.10");
  // Through the text node itself, twice.
  Ref<IXMLNode> text = root->childNodes()->find(u"e")->childNodes()->at(0);
  text->setText(u"x");
  text->setText(kLong + kLong);

  EXPECT_EQ(root->read(u"s"), kLong);
  EXPECT_EQ(root->read(u"l"), u"RJ");
  EXPECT_EQ(root->read(u"t"), u"7");
  EXPECT_EQ(root->read(u"u"), u"");
  EXPECT_EQ(root->read(u"e"), kLong + kLong);
  EXPECT_EQ(root->readAttr(u"v"), u"3.10");
  const std::string saved = root->ownerDocument()->saveToBytes();
  EXPECT_EQ(body(root->ownerDocument()),
            "<r xmlns=\"urn:a\" v=\"3.10\"><s>" + toUtf8(kLong) + "</s><t>7</t><u></u><l>RJ</l><e>" +
                toUtf8(kLong + kLong) + "</e></r>");
  EXPECT_EQ(load(saved)->read(u"e"), kLong + kLong);
}

TEST(StoredText, RemovedShortAndLongTextsAreFreedWithTheDocument) {
  Ref<ITestNode> root = load("<r xmlns=\"urn:a\"><s>SP</s><l>a text of forty characters, stored apart</l></r>");
  Ref<IXMLNode> s = root->childNodes()->find(u"s");
  Ref<IXMLNode> shortText = s->childNodes()->at(0);
  s->childNodes()->remove(shortText);
  Ref<IXMLNode> l = root->childNodes()->find(u"l");
  l->childNodes()->remove(l->childNodes()->at(0));
  EXPECT_EQ(shortText->text(), u"SP");  // a removed node stays readable
  EXPECT_EQ(root->read(u"s"), u"");
  EXPECT_EQ(body(root->ownerDocument()), "<r xmlns=\"urn:a\"><s></s><l/></r>");  // l holds nothing now
}

TEST(StoredText, WhiteSpaceOnlyTextsAreDroppedShortOrLong) {
  Ref<ITestNode> root = load("<r xmlns=\"urn:a\"><s> </s><t>\n\t \r\n</t><l>" + std::string(40, ' ') +
                             "</l><k> x </k></r>");
  for (const char16_t* name : {u"s", u"t", u"l"}) {
    EXPECT_FALSE(root->childNodes()->find(name)->hasChildNodes()) << toUtf8(name);
    EXPECT_EQ(root->read(name), u"");
  }
  EXPECT_EQ(root->read(u"k"), u" x ");
}

}  // namespace
