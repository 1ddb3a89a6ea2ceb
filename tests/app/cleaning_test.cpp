// Field cleaning: the rules as tables, each step shown in the editor row.
#include "app/FieldCleaning.h"
#include "platform/ui/ValueListEditor.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// One row of the CleanField table: kind selects the rule, maxLen the cut (-1 means no cut, 0 or
// any other negative leaves nothing), and an empty cleaned value also means CleanField must return
// false.
struct CleanCase {
  const char* name;
  QString value;
  char16_t kind;
  int maxLen;
  QString cleaned;
  friend void PrintTo(const CleanCase& c, std::ostream* os) { *os << c.name; }
};

class CleanFieldTest : public testing::TestWithParam<CleanCase> {};

// The field is stored as "campo" but asked for as "CAMPO", so a changed value shows that the key
// matches regardless of case; the rows on either side and the row count show that only that one
// row is rewritten.
TEST_P(CleanFieldTest, WritesTheCleanedValueBackAndSaysWhetherAnythingIsLeft) {
  const CleanCase& c = GetParam();
  TValueListEditor editor;
  editor.addRow(QStringLiteral("versao"), QStringLiteral("2.00"));
  editor.addRow(QStringLiteral("campo"), c.value);
  editor.addRow(QStringLiteral("outro"), QStringLiteral("fica"));

  const bool notEmpty = CleanField(&editor, QStringLiteral("CAMPO"), QChar(c.kind), c.maxLen);

  EXPECT_EQ(editor.value(QStringLiteral("campo")), c.cleaned);
  EXPECT_EQ(notEmpty, !c.cleaned.isEmpty());
  EXPECT_EQ(editor.rowCount(), 3);
  EXPECT_EQ(editor.value(QStringLiteral("versao")), QStringLiteral("2.00"));
  EXPECT_EQ(editor.value(QStringLiteral("outro")), QStringLiteral("fica"));
}

// Both strings are longer than 255, the cap that the filtering kinds apply even when there is no
// cut.
const QString s300 = QString(300, QLatin1Char('7'));
const QString letters300 = QString(150, QLatin1Char('a')) + QString(150, QLatin1Char('b'));

// Worked cases: "V2.00" cut to 4 gives "V2.0", and the numeric filter then gives "2.0"; 150 a's
// and 150 b's capped at 255 give 150 a's and 105 b's; kind 'Z' skips filtering, so 300 digits stay
// 300.
INSTANTIATE_TEST_SUITE_P(
    Rules, CleanFieldTest,
    testing::Values(
        CleanCase{"OnlySpacesEndEmpty", QStringLiteral("    "), u'C', 8, QString()},
        CleanCase{"TrimThenFilterNumeric", QStringLiteral(" 2,00 "), u'N', 4, QStringLiteral("200")},
        CleanCase{"CutComesBeforeFilter", QStringLiteral("V2.00"), u'N', 4, QStringLiteral("2.0")},
        CleanCase{"LowerCaseIsNeverUpperCased", QStringLiteral("ba"), u'C', 2, QStringLiteral("ba")},
        CleanCase{"PunctuationOfTextFieldsPasses", QStringLiteral("123.456.789-012"), u'C', 14,
                  QStringLiteral("123.456.789-01")},
        CleanCase{"AccentsReplaced", QStringLiteral("S\u00E3o Jo\u00E3o"), u'C', -1, QStringLiteral("Sao Joao")},
        CleanCase{"AccentsOutsideTheSetDropped", QStringLiteral("Cr\u00E8me br\u00FBl\u00E9e"), u'C', -1,
                  QStringLiteral("Crme brulee")},
        CleanCase{"OnlyForbiddenCharsEndEmpty", QStringLiteral("(:)"), u'C', -1, QString()},
        CleanCase{"NumericKeepsDigitsAndFullStop", QStringLiteral("12,5%"), u'N', -1, QStringLiteral("125")},
        CleanCase{"NumericOfLettersEndsEmpty", QStringLiteral("abc"), u'n', -1, QString()},
        CleanCase{"DateKindIsNumeric", QStringLiteral("2024-01-02"), u'D', -1, QStringLiteral("20240102")},
        CleanCase{"LowerCaseKindLetters", QStringLiteral("\u00C1gua"), u'c', -1, QStringLiteral("Agua")},
        CleanCase{"OtherKindOnlyTrimsAndCuts", QStringLiteral("  (a:b)|c  "), u'Z', 4, QStringLiteral("(a:b")},
        CleanCase{"OtherKindWithNoCut", QStringLiteral("\t\u00E8 x\u00A0 \n"), u'Z', -1, QStringLiteral("\u00E8 x\u00A0")},
        CleanCase{"NoBreakSpaceIsNotTrimmedButFiltered", QStringLiteral("\u00A0SP\u00A0"), u'C', -1, QStringLiteral("SP")},
        CleanCase{"ControlCharsTrimmedAndFiltered", QStringLiteral("\x01" "A\tB\x1f"), u'C', -1, QStringLiteral("AB")},
        CleanCase{"ZeroLengthLeavesNothing", QStringLiteral("abc"), u'Z', 0, QString()},
        CleanCase{"NegativeLengthOtherThanMinusOneLeavesNothing", QStringLiteral("abc"), u'C', -5, QString()},
        CleanCase{"FilterSeesOnlyTheFirst255", s300, u'N', -1, QString(255, QLatin1Char('7'))},
        CleanCase{"UncutTextFieldEndsWithAtMost255", letters300, u'C', -1,
                  QString(150, QLatin1Char('a')) + QString(105, QLatin1Char('b'))},
        CleanCase{"UnfilteredKindKeepsItsLength", s300, u'Z', -1, s300},
        CleanCase{"CharacterOutsideLatin1IsFilteredLikeAnyOther", QStringLiteral("R\u20AC$ 5"), u'C', -1,
                  QStringLiteral("R$ 5")},
        CleanCase{"CutNeverSplitsASurrogatePair", QStringLiteral("a\U0001F600b"), u'Z', 2,
                  QStringLiteral("a\U0001F600")}),
    [](const auto& info) { return std::string(info.param.name); });

// Letters of either case pass a set given in upper case, yet each keeps its own case, so "cAxbB?a"
// gives "cAbBa"; empty text gives an empty result.
TEST(FilterChars, KeepsOrderAndCaseOfPassingCharacters) {
  EXPECT_EQ(FilterChars(QStringLiteral("ABC"), QStringLiteral("cAxbB?a")), QStringLiteral("cAbBa"));
  EXPECT_EQ(FilterChars(QStringLiteral("0123456789."), QStringLiteral("")), QString());
}

TEST(FilterChars, TextFieldSetHoldsExactlyThePrintableAsciiButFive) {
  // Of the printable ASCII characters only ' ( ) : | are refused.
  QString refused;
  // Walks 0x20 to 0x7E, the 95 printable ASCII characters, one at a time, and collects every one
  // that FilterChars drops.
  for (char16_t c = 0x20; c < 0x7F; ++c) {
    const QString one(QChar{c});
    if (FilterChars(QString::fromUtf16(TextFieldChars), one).isEmpty()) refused += one;
  }
  EXPECT_EQ(refused, QStringLiteral("'():|"));
}

// Each accented letter with the plain letter it must become, written out
// here rather than taken from the tables under test.
struct AccentPair {
  char16_t accented;
  char16_t plain;
  friend void PrintTo(const AccentPair& p, std::ostream* os) {
    *os << QString(QChar(p.accented)).toStdString() << " to " << char(p.plain);
  }
};

// 48 pairs, 24 lower-case letters followed by the same 24 in upper case; the order matters because
// the table test below compares the two concatenations position by position.
constexpr AccentPair kAccentPairs[] = {
    {u'á', u'a'}, {u'é', u'e'}, {u'í', u'i'}, {u'ó', u'o'}, {u'ú', u'u'},
    {u'à', u'a'}, {u'è', u'e'}, {u'ì', u'i'}, {u'ò', u'o'}, {u'ù', u'u'},
    {u'â', u'a'}, {u'ê', u'e'}, {u'î', u'i'}, {u'ô', u'o'}, {u'û', u'u'},
    {u'ä', u'a'}, {u'ë', u'e'}, {u'ï', u'i'}, {u'ö', u'o'}, {u'ü', u'u'},
    {u'ã', u'a'}, {u'õ', u'o'}, {u'ñ', u'n'}, {u'ç', u'c'},
    {u'Á', u'A'}, {u'É', u'E'}, {u'Í', u'I'}, {u'Ó', u'O'}, {u'Ú', u'U'},
    {u'À', u'A'}, {u'È', u'E'}, {u'Ì', u'I'}, {u'Ò', u'O'}, {u'Ù', u'U'},
    {u'Â', u'A'}, {u'Ê', u'E'}, {u'Î', u'I'}, {u'Ô', u'O'}, {u'Û', u'U'},
    {u'Ä', u'A'}, {u'Ë', u'E'}, {u'Ï', u'I'}, {u'Ö', u'O'}, {u'Ü', u'U'},
    {u'Ã', u'A'}, {u'Õ', u'O'}, {u'Ñ', u'N'}, {u'Ç', u'C'},
};

class ReplaceAccentsPairTest : public testing::TestWithParam<AccentPair> {};

// The second expectation checks that every occurrence is replaced, not just the first, and that x
// and y pass through unchanged.
TEST_P(ReplaceAccentsPairTest, ReplacesTheLetterByItsOwnPlainLetterWherever) {
  const QChar accented(GetParam().accented);
  const QChar plain(GetParam().plain);
  EXPECT_EQ(ReplaceAccents(QString(accented)), QString(plain));
  EXPECT_EQ(ReplaceAccents(QStringLiteral("x") + accented + QStringLiteral("y") + accented),
            QStringLiteral("x") + plain + QStringLiteral("y") + plain);
}

INSTANTIATE_TEST_SUITE_P(AllPairs, ReplaceAccentsPairTest, testing::ValuesIn(kAccentPairs),
                         [](const auto& info) {
                           // Names each case by its code point in upper-case hex, since test names
                           // may hold only ASCII letters, digits and underscores; á, 0xE1, gives
                           // "UE1_to_a".
                           return "U" + QString::number(info.param.accented, 16).toUpper().toStdString() + "_to_" +
                                  char(info.param.plain);
                         });

// The library tables must equal these pairs position by position, because ReplaceAccents pairs
// each accented letter with the plain letter at the same index.
TEST(ReplaceAccents, TablesHoldThePairsInTheirOrder) {
  QString accented, plain;
  for (const AccentPair& p : kAccentPairs) {
    accented += QChar(p.accented);
    plain += QChar(p.plain);
  }
  EXPECT_EQ(QString::fromUtf16(AccentedLetters), accented);
  EXPECT_EQ(QString::fromUtf16(PlainLetters), plain);
}

TEST(ReplaceAccents, MapsEveryAccentedLetterToItsPlainLetterAndKeepsLength) {
  const QString accented = QString::fromUtf16(AccentedLetters);
  // Pins the 48 entries, so a table grown or shrunk on one side only shows up here as well as in
  // the mapping below.
  EXPECT_EQ(accented.size(), 48);
  EXPECT_EQ(ReplaceAccents(accented), QStringLiteral("aeiouaeiouaeiouaeiouaoncAEIOUAEIOUAEIOUAEIOUAONC"));
  EXPECT_EQ(ReplaceAccents(QStringLiteral("sem acento 123")), QStringLiteral("sem acento 123"));
  // Ç, ç and ñ become C, c and n, while x, which is not in the table, passes unchanged.
  EXPECT_EQ(ReplaceAccents(QStringLiteral("\u00C7\u00E7\u00F1x")), QStringLiteral("Ccnx"));
}

}  // namespace
