// The dates and times of the command line, and the one ISO 8601 form of the
// times written.
#include <gtest/gtest.h>

#include "queries/times.h"

namespace {

using reports::Calendar;

TEST(CommandLineDates, ReadBothFormsAndRefuseTheRest) {
  struct Case {
    const char* text;
    bool ok;
    int y, m, d;
  };
  const Case cases[] = {
      {"2027-01-31", true, 2027, 1, 31}, {"2027/1/5", true, 2027, 1, 5},  {"1500-03-01", true, 1500, 3, 1},
      {"0800/12/25", true, 800, 12, 25}, {"2027-1-31x", false, 0, 0, 0},  {"2027-13-01", false, 0, 0, 0},
      {"2027-00-10", false, 0, 0, 0},    {"2027/01-31", false, 0, 0, 0},  {"27", false, 0, 0, 0},
      {"", false, 0, 0, 0},              {"12027-01-01", false, 0, 0, 0}, {"2027-01-32", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const auto d = reports::parse_date(c.text);
    ASSERT_EQ(d.has_value(), c.ok) << c.text;
    if (d) {
      EXPECT_EQ(d->year * 10000 + d->month * 100 + d->day, c.y * 10000 + c.m * 100 + c.d) << c.text;
    }
  }
}

TEST(CommandLineDates, DatesThatTheCalendarHasNot) {
  EXPECT_FALSE(reports::date_record({2027, 2, 29}, Calendar::ByDate));
  EXPECT_TRUE(reports::date_record({2028, 2, 29}, Calendar::ByDate));
  EXPECT_TRUE(reports::date_record({1500, 2, 29}, Calendar::ByDate)) << "a Julian leap year";
  EXPECT_FALSE(reports::date_record({1500, 2, 29}, Calendar::Gregorian));
  EXPECT_FALSE(reports::date_record({1582, 10, 10}, Calendar::ByDate)) << "the days the reform left out";
  EXPECT_TRUE(reports::date_record({1582, 10, 10}, Calendar::Julian));
  // Julian 1582-10-04 was followed by Gregorian 1582-10-15.
  EXPECT_EQ(reports::date_record({1582, 10, 4}, Calendar::ByDate)->JD + 1,
            reports::date_record({1582, 10, 15}, Calendar::ByDate)->JD);
}

TEST(CommandLineTimes, ReadTheIsoFormAndTheValuesReportsForm) {
  struct Case {
    const char* text;
    bool ok;
    int hour;
    double minutes;
  };
  const Case cases[] = {
      {"2027-01-31T05:30", true, 5, 30},      {"2027-01-31 05:30:45", true, 5, 30.75},
      {"2027/01/31/0530.50", true, 5, 30.5},  {"2027/01/31/2359", true, 23, 59},
      {"2027-01-31T24:00", false, 0, 0},      {"2027-01-31T05:60", false, 0, 0},
      {"2027-01-31T5:30", false, 0, 0},       {"2027-01-31", false, 0, 0},
      {"2027/01/31/0530.5", false, 0, 0},     {"2027-01-31T05:30:61", false, 0, 0},
  };
  for (const Case& c : cases) {
    const auto t = reports::parse_date_time(c.text);
    ASSERT_EQ(t.has_value(), c.ok) << c.text;
    if (!t) continue;
    EXPECT_EQ(t->date.day, 31) << c.text;
    EXPECT_EQ(t->hour, c.hour) << c.text;
    EXPECT_DOUBLE_EQ(t->minutes, c.minutes) << c.text;
  }
}

TEST(IsoTimes, InstantsAtAnOffsetRoundedToTheSecond) {
  // 2027-01-01T10:52:02.6Z.
  const double t = 1798761600.0 + 39122.6;
  EXPECT_EQ(reports::iso_time(t, -5 * 3600, "GRG"), "2027-01-01T05:52:03-05:00");
  EXPECT_EQ(reports::iso_time(t, 0, "GRG"), "2027-01-01T10:52:03+00:00");
  EXPECT_EQ(reports::iso_time(t, 13 * 3600 + 45 * 60, "GRG"), "2027-01-02T00:37:03+13:45");
  EXPECT_EQ(reports::iso_time(t, -(3 * 3600 + 30 * 60), "GRG"), "2027-01-01T07:22:03-03:30");
  // 23:59:59.6 rounds into the next day.
  EXPECT_EQ(reports::iso_time(1798761600.0 - 0.4, 0, "GRG"), "2027-01-01T00:00:00+00:00");
  // The same day of 1500 in each calendar.
  const double d1500 = -14699664000.0;  // 1504-03-10T00:00Z, Gregorian
  EXPECT_EQ(reports::iso_time(d1500, 0, "GRG"), "1504-03-10T00:00:00+00:00");
  EXPECT_EQ(reports::iso_time(d1500, 0, "JUL"), "1504-02-29T00:00:00+00:00");
}

}  // namespace
