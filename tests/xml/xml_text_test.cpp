// Text conversion between the layer's UTF-16 and libxml2's UTF-8: what has no
// character to stand for becomes U+FFFD, one for each maximal ill-formed
// subsequence, and nothing after it is lost.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/xml/xmltext.h"

namespace {

struct FromUtf8 {
  const char* name;
  std::string utf8;
  std::u16string utf16;
  friend void PrintTo(const FromUtf8& c, std::ostream* os) { *os << c.name; }
};

class ToUtf16Test : public testing::TestWithParam<FromUtf8> {};

// Each case needs a name that is unique and a valid test-name suffix, because the name generator
// at the end of the instantiation below returns it as the test name.
TEST_P(ToUtf16Test, ReplacesEachIllFormedSubsequenceByOneReplacementCharacter) {
  EXPECT_EQ(toUtf16(GetParam().utf8), GetParam().utf16);
}

// The cases show the rule for where an ill-formed subsequence ends. In OverlongSlashOfThreeBytes,
// E0 may only be followed by A0 to BF, so E0 alone is one maximal subsequence and 80 and AF are
// then lone continuation bytes: three U+FFFD. EncodedSurrogate works the same way, because ED may
// only be followed by 80 to 9F.
INSTANTIATE_TEST_SUITE_P(
    All, ToUtf16Test,
    testing::Values(
        FromUtf8{"OneToFourBytes", "a\xC3\xA3\xE2\x82\xAC\xF0\x9F\x93\x84", u"a\u00E3\u20AC\U0001F4C4"},
        FromUtf8{"HighestOfEachLength", "\x7F\xDF\xBF\xEF\xBF\xBF\xF4\x8F\xBF\xBF", u"\u007F\u07FF\uFFFF\U0010FFFF"},
        FromUtf8{"NulInside", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        FromUtf8{"CutShortByAnAsciiByte", "\xE2" "A", u"\uFFFDA"},
        FromUtf8{"CutShortAfterTwoOfThree", "\xE2\x82" "A", u"\uFFFDA"},
        FromUtf8{"CutShortByAnotherLead", "\xF0\x9F\xC3\xA3", u"\uFFFD\u00E3"},
        FromUtf8{"CutShortAtTheEnd", "a\xF0\x9F\x93", u"a\uFFFD"},
        FromUtf8{"LoneContinuationBytes", "\x80" "a\xBF", u"\uFFFDa\uFFFD"},
        FromUtf8{"OverlongNul", "\xC0\x80", u"\uFFFD\uFFFD"},
        FromUtf8{"OverlongSlashOfThreeBytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
        FromUtf8{"OverlongOfFourBytes", "\xF0\x8F\xBF\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        FromUtf8{"EncodedSurrogate", "\xED\xA0\x80" "a", u"\uFFFD\uFFFD\uFFFDa"},
        FromUtf8{"EncodedSurrogatePair", "\xED\xA0\xBD\xED\xB3\x84", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        FromUtf8{"BeyondU10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        FromUtf8{"BytesThatNeverBeginACharacter", "\xF5\xF8\xFE\xFF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        // The example of the Unicode Standard, chapter 3, table 3-8.
        FromUtf8{"StandardsExample", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
                 u"a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd"}),
    [](const auto& info) { return std::string(info.param.name); });

struct FromUtf16 {
  const char* name;
  std::u16string utf16;
  std::string utf8;
  friend void PrintTo(const FromUtf16& c, std::ostream* os) { *os << c.name; }
};

class ToUtf8Test : public testing::TestWithParam<FromUtf16> {};

TEST_P(ToUtf8Test, ReplacesEachLoneSurrogateByOneReplacementCharacter) {
  EXPECT_EQ(toUtf8(GetParam().utf16), GetParam().utf8);
}

// In TwoHighsThenALow, the first D83D is followed by another high, so it is replaced. The second
// D83D pairs with DCC4 and becomes the four-byte U+1F4C4.
INSTANTIATE_TEST_SUITE_P(
    All, ToUtf8Test,
    testing::Values(FromUtf16{"OneToFourBytes", u"a\u00E3\u20AC\U0001F4C4", "a\xC3\xA3\xE2\x82\xAC\xF0\x9F\x93\x84"},
                    FromUtf16{"LoneHigh", u"a\xD83D" u"b", "a\xEF\xBF\xBD" "b"},
                    FromUtf16{"LoneHighAtTheEnd", u"a\xD83D", "a\xEF\xBF\xBD"},
                    FromUtf16{"LoneLow", u"\xDCC4" u"b", "\xEF\xBF\xBD" "b"},
                    FromUtf16{"TwoHighsThenALow", u"\xD83D\xD83D\xDCC4", "\xEF\xBF\xBD\xF0\x9F\x93\x84"},
                    FromUtf16{"LowBeforeHigh", u"\xDCC4\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"}),
    [](const auto& info) { return std::string(info.param.name); });

// Builds a string with every Unicode scalar value once, in order, and checks that converting to
// UTF-8 and back gives the same string.
TEST(TextConversion, EveryCharacterGoesThereAndBack) {
  std::u16string all;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    // Surrogate code points are not scalar values; ToUtf8Test shows that lone ones are replaced,
    // so keeping them would break the round trip.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    if (c >= 0x10000) {
      // Splits into a surrogate pair, for example c = 0x1F4C4: 0xF4C4 >> 10 = 0x3D gives D83D, and
      // 0xF4C4 & 0x3FF = 0xC4 gives DCC4, as in OneToFourBytes.
      all += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      all += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      all += static_cast<char16_t>(c);
    }
  }
  EXPECT_EQ(toUtf16(toUtf8(all)), all);
}

}  // namespace
