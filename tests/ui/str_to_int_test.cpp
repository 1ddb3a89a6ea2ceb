/*
 * Runs StrToInt and TryStrToInt over one table. Each Case gives the expected int32, or nullopt for
 * an error. TryStrToInt must return exactly that, and StrToInt must return the value or throw
 * EConvertError. A second test fixes the exception's message text.
 */
#include "platform/ui/StrToInt.h"
#include "qt_printers.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  const char* name;
  QString text;
  std::optional<int32_t> expected;  // nullopt: a conversion error
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

class StrToIntTest : public testing::TestWithParam<Case> {};

TEST_P(StrToIntTest, ConvertsOrRejects) {
  const Case& c = GetParam();
  EXPECT_EQ(TryStrToInt(c.text), c.expected);
  if (c.expected) {
    EXPECT_EQ(StrToInt(c.text), *c.expected);
  } else {
    EXPECT_THROW(StrToInt(c.text), EConvertError);
  }
}

// Builds a QString from UTF-8 so that cases such as the fullwidth digits can be written inline.
// The length n is passed explicitly, so the whole literal is converted.
QString operator""_q(const char* s, size_t n) { return QString::fromUtf8(s, static_cast<qsizetype>(n)); }

const std::nullopt_t kError = std::nullopt;

// The cases show the accepted form: plain spaces may lead, then one optional sign, then decimal
// digits or hex after $, x, X, 0x or 0X, and nothing may follow. $D9 is 13*16+9 = 217. The range
// is exactly int32. -$80000000 gives -2147483648, but $80000000 and $FFFFFFFF are rejected instead
// of wrapping to negative numbers. Leading zeros, even a thousand of them, never count toward
// overflow.
INSTANTIATE_TEST_SUITE_P(
    All, StrToIntTest,
    testing::Values(
        Case{"Decimal", "217"_q, 217},
        Case{"LeadingSpace", " 217"_q, 217},
        Case{"LeadingSpaces", "   217"_q, 217},
        Case{"Plus", "+217"_q, 217},
        Case{"Minus", "-217"_q, -217},
        Case{"Dollar", "$D9"_q, 217},
        Case{"DollarLowerCase", "$d9"_q, 217},
        Case{"MinusDollar", "-$D9"_q, -217},
        Case{"LetterX", "xD9"_q, 217},
        Case{"CapitalX", "XD9"_q, 217},
        Case{"ZeroX", "0x7FFFFFFF"_q, 2147483647},
        Case{"ZeroCapitalX", "0X1a"_q, 26},
        Case{"Zero", "0"_q, 0},
        Case{"MinusZero", "-0"_q, 0},
        Case{"Max", "2147483647"_q, 2147483647},
        Case{"Min", "-2147483648"_q, INT32_MIN},
        Case{"MinHex", "-$80000000"_q, INT32_MIN},
        Case{"LeadingZeros", "0000000000000000000000000000000000000000217"_q, 217},
        Case{"LeadingZerosHex", "$0000000000000000000000000000000000000000D9"_q, 217},
        Case{"LetterXAlone", "x"_q, kError},
        Case{"TrailingSpace", "217 "_q, kError},
        Case{"Empty", ""_q, kError},
        Case{"OnlySpaces", "   "_q, kError},
        Case{"AboveMax", "2147483648"_q, kError},
        Case{"BelowMin", "-2147483649"_q, kError},
        Case{"HexAboveMax", "$80000000"_q, kError},
        Case{"HexAllOnes", "$FFFFFFFF"_q, kError},
        Case{"Exponent", "1e3"_q, kError},
        Case{"DoubleMinus", "--1"_q, kError},
        Case{"PlusMinus", "+-1"_q, kError},
        Case{"SpaceAfterSign", "- 1"_q, kError},
        Case{"ZeroXAlone", "0x"_q, kError},
        Case{"DollarAlone", "$"_q, kError},
        Case{"SignAlone", "-"_q, kError},
        Case{"SignAfterPrefix", "$-1"_q, kError},
        Case{"HexDigitsWithoutPrefix", "D9"_q, kError},
        Case{"DecimalPoint", "217.0"_q, kError},
        Case{"FullwidthDigits", "２１７"_q, kError},
        Case{"ArabicIndicDigits", "٢١٧"_q, kError},
        Case{"TabBefore", "\t217"_q, kError},
        Case{"SpaceThenTabBefore", " \t217"_q, kError},
        Case{"NewlineBefore", "\n217"_q, kError},
        Case{"CarriageReturnBefore", "\r217"_q, kError},
        Case{"NulBefore", QString::fromUtf8("\0" "217", 4), kError},
        Case{"NoBreakSpaceBefore", "\u00a0217"_q, kError},
        Case{"LongDigitString", QString(1000, QLatin1Char('9')), kError},
        Case{"LongHexString", "$"_q + QString(1000, QLatin1Char('F')), kError},
        Case{"LongZerosThenMin", "-"_q + QString(1000, QLatin1Char('0')) + "2147483648"_q, INT32_MIN},
        Case{"EmbeddedNul", QString::fromUtf8("21\0" "7", 4), kError}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StrToIntMessageTest, NamesTheText) {
  try {
    StrToInt(QStringLiteral("217 "));
    FAIL() << "no EConvertError";
  } catch (const EConvertError& e) {
    // The text appears in single quotes exactly as given, trailing space included.
    EXPECT_STREQ(e.what(), "'217 ' is not a valid integer value");
  }
  try {
    StrToInt(QStringLiteral("não"));
    FAIL() << "no EConvertError";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "'não' is not a valid integer value");
  }
}

}  // namespace
