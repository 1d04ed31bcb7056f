// The calendar clock: exact dates, and a set date standing still at its time of day.
#include <gtest/gtest.h>

#include "platform/core/calendar_clock.h"

namespace cm {
namespace {

namespace chr = std::chrono;

// Checks that dates convert strictly to and from zero-padded year-month-day text, and that a clock
// can be pinned to a day and released again. Parsing refuses impossible days, missing padding and
// trailing characters.
TEST(CalendarClock, IsoDatesAreExactCalendarDays) {
  EXPECT_EQ(ParseIsoDate("2028-02-29"), chr::year_month_day(chr::year(2028), chr::month(2), chr::day(29)));
  for (const char* bad :
       {"2027-02-29", "2027-1-03", "2027-01-03 ", "20270103", "2027-00-10", "2027/01/03", ""})
    EXPECT_FALSE(ParseIsoDate(bad)) << bad;
  EXPECT_EQ(FormatIsoDate(chr::year_month_day(chr::year(7), chr::month(3), chr::day(5))), "0007-03-05");
}

TEST(CalendarClock, ASetDateStandsStillUntilTheMachineClockIsUsedAgain) {
  CalendarClock clock;
  const auto day = chr::year_month_day(chr::year(2027), chr::month(1), chr::day(3));
  clock.setDate(day);
  EXPECT_TRUE(clock.isSet());
  EXPECT_EQ(clock.today(), day);
  // Without a time of day, setDate settles on noon.
  EXPECT_EQ(clock.now(), chr::local_days(day) + chr::hours(12));
  // One minute before midnight is still the same day, so the time must not spill into the date.
  clock.setDate(day, chr::hours(23) + chr::minutes(59));
  EXPECT_EQ(clock.today(), day);
  clock.useMachineClock();
  EXPECT_FALSE(clock.isSet());
  EXPECT_NE(clock.today(), day);
}

}  // namespace
}  // namespace cm
