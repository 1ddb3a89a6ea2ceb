/*
 * Checks DateTimeToText, which formats a QDateTime as the locale's short date followed by its long
 * time, and the replaceable clock behind Now(). A parameterized suite runs each Case through one
 * assertion and names every instance after Case::name. Separate tests cover an invalid input and
 * putting a test clock in place and taking it out again.
 */
#include "platform/ui/DateTimeText.h"
#include "qt_printers.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  const char* name;
  QLocale locale;
  QDateTime time;
  const char* expected;
  // Lets gtest print a failing parameter by its name instead of dumping the QLocale and QDateTime
  // as raw bytes.
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

class DateTimeToTextTest : public testing::TestWithParam<Case> {};

TEST_P(DateTimeToTextTest, ShortDateThenLongTime) {
  EXPECT_EQ(DateTimeToText(GetParam().time, GetParam().locale), QString::fromUtf8(GetParam().expected));
}

const QLocale kBrazil(QLocale::Portuguese, QLocale::Brazil);
const QLocale kUnitedStates(QLocale::English, QLocale::UnitedStates);
const QDate kDay(2024, 3, 5);

// Every case uses 5 March 2024. The expectations show three rules. The time is left out only when
// it is midnight to the second: 00:00:00.500 still prints only the date, while 00:00:01 prints the
// time. Milliseconds never print. The zone fields of each locale's long time format leave no text
// behind.
INSTANTIATE_TEST_SUITE_P(
    All, DateTimeToTextTest,
    testing::Values(
        Case{"BrazilAfternoon", kBrazil, QDateTime(kDay, QTime(14, 7, 9)), "05/03/2024 14:07:09"},
        Case{"BrazilMidnight", kBrazil, QDateTime(kDay, QTime(0, 0, 0)), "05/03/2024"},
        Case{"BrazilMillisecondsAfterMidnight", kBrazil, QDateTime(kDay, QTime(0, 0, 0, 500)), "05/03/2024"},
        Case{"BrazilOneSecondAfterMidnight", kBrazil, QDateTime(kDay, QTime(0, 0, 1)), "05/03/2024 00:00:01"},
        Case{"BrazilMillisecondsNotShown", kBrazil, QDateTime(kDay, QTime(9, 30, 0, 999)), "05/03/2024 09:30:00"},
        Case{"UnitedStatesAfternoon", kUnitedStates, QDateTime(kDay, QTime(14, 7, 9)), "3/5/24 2:07:09 PM"},
        Case{"UnitedStatesMidnight", kUnitedStates, QDateTime(kDay, QTime(0, 0, 0)), "3/5/24"},
        // Zone fields in brackets, after a comma, or first, and quoted text.
        Case{"CatalanZoneInParentheses", QLocale(QLocale::Catalan, QLocale::Spain),
             QDateTime(kDay, QTime(14, 7, 9)), "5/3/24 14:07:09"},
        Case{"AlbanianZoneAfterComma", QLocale(QLocale::Albanian, QLocale::Albania),
             QDateTime(kDay, QTime(14, 7, 9)), "5.3.24 2:07:09 E PASDITES"},
        Case{"BulgarianQuotedSuffix", QLocale(QLocale::Bulgarian, QLocale::Bulgaria),
             QDateTime(kDay, QTime(14, 7, 9)), "5.03.24 г. 14:07:09 ч."},
        Case{"HongKongZoneFirst", QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::HongKong),
             QDateTime(kDay, QTime(14, 7, 9)), "5/3/2024 下午2:07:09"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DateTimeToTextTest, InvalidDateTimeGivesEmptyText) {
  // A default-constructed QDateTime is invalid, and it must give a null QString rather than
  // formatted text.
  EXPECT_EQ(DateTimeToText(QDateTime(), kBrazil), QString());
}

TEST(ClockTest, TestClockThenRealClockAgain) {
  const QDateTime fixed(kDay, QTime(0, 0, 0));
  SetClockForTesting([&] { return fixed; });
  EXPECT_EQ(Now(), fixed);

  // An empty function puts the real clock back. Now() is then checked between two readings of
  // QDateTime::currentDateTime(), because its exact value can't be known.
  SetClockForTesting({});
  const QDateTime before = QDateTime::currentDateTime();
  const QDateTime now = Now();
  EXPECT_GE(now, before);
  EXPECT_LE(now, QDateTime::currentDateTime());
}

}  // namespace
