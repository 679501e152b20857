// Julian days and dates in both calendars, the date text, the day of the week,
// the time of day and the parsing of typed dates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/failure.h"
#include "engine/calendar.h"

namespace {

DATEREC date(int y, int m, int d, const char* cal) {
  DATEREC r;
  r.YR = static_cast<int16_t>(y);
  r.MO = static_cast<int16_t>(m);
  r.DA = static_cast<int16_t>(d);
  r.CAL = cal;
  return r;
}

DATEREC at_jd(double jd, const char* cal) {
  DATEREC r;
  r.JD = jd;
  r.CAL = cal;
  JDTODATE(r);
  return r;
}

// Julian day numbers by the integer formulas of Fliegel and Van Flandern
// (Gregorian) and of the Julian calendar, for years after -4700; the Julian
// day of 0 h is the day number minus 0.5.
long gregorian_jdn(long y, long m, long d) {
  return (1461 * (y + 4800 + (m - 14) / 12)) / 4 + (367 * (m - 2 - 12 * ((m - 14) / 12))) / 12 -
         (3 * ((y + 4900 + (m - 14) / 12) / 100)) / 4 + d - 32075;
}
long julian_jdn(long y, long m, long d) {
  return 367 * y - (7 * (y + 5001 + (m - 9) / 7)) / 4 + (275 * m) / 9 + d + 1729777;
}

struct DateCase {
  int y, m, d;
  const char* cal;
  double jd;
  const char* text;
  const char* cal_after;
  int leap;
};

TEST(Calendar, DatesGiveTheirJulianDayAndNormalisedText) {
  const DateCase cases[] = {
      {2000, 1, 1, "GRG", 2451544.5, " 2000/01/01", "GRG", 1},
      {1582, 10, 4, "JUL", 2299159.5, " 1582/10/04", "JUL", 0},
      {1582, 10, 15, "GRG", 2299160.5, " 1582/10/15", "GRG", 0},
      {1582, 10, 14, "XXX", 2299169.5, " 1582/10/14", "JUL", 0},
      {1582, 10, 15, "XXX", 2299160.5, " 1582/10/15", "GRG", 0},
      {1582, 9, 30, "XXX", 2299155.5, " 1582/09/30", "JUL", 0},
      {1900, 2, 29, "GRG", 2415079.5, " 1900/03/01", "GRG", 0},
      {1900, 2, 29, "JUL", 2415091.5, " 1900/02/29", "JUL", 1},
      {2000, 2, 29, "GRG", 2451603.5, " 2000/02/29", "GRG", 1},
      {2000, 2, 29, "JUL", 2451616.5, " 2000/02/29", "JUL", 1},
      {2001, 2, 29, "GRG", 2451969.5, " 2001/03/01", "GRG", 0},
      {2001, 3, 0, "GRG", 2451968.5, " 2001/02/28", "GRG", 0},
      {1996, 3, 0, "GRG", 2450142.5, " 1996/02/29", "GRG", 1},
      {1996, 13, 1, "GRG", 2450449.5, " 1997/01/01", "GRG", 0},
      {1996, 0, 15, "GRG", 2450066.5, " 1995/12/15", "GRG", 0},
      {1996, -11, 1, "GRG", 2449718.5, " 1995/01/01", "GRG", 0},
      {1996, 6, 0, "GRG", 2450234.5, " 1996/05/31", "GRG", 1},
      {1996, 6, 32, "GRG", 2450266.5, " 1996/07/02", "GRG", 1},
      {1996, 6, 5, "GRG", 2450239.5, " 1996/06/05", "GRG", 1},
      {800, 1, 1, "JUL", 2013257.5, "  800/01/01", "JUL", 1},
      {12000, 1, 1, "GRG", 6103969.5, "12000/01/01", "GRG", 1},
  };
  for (const DateCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.y) + "-" + std::to_string(c.m) + "-" + std::to_string(c.d) + " " +
                 c.cal);
    DATEREC r = date(c.y, c.m, c.d, c.cal);
    DATETOJD(r);
    EXPECT_EQ(r.JD, c.jd);
    EXPECT_EQ(r.DATESTR, c.text);
    EXPECT_EQ(r.CAL, c.cal_after);
    EXPECT_EQ(r.LEAP, c.leap);
  }
}

TEST(Calendar, JulianDaysAgreeWithIndependentFormulasAndRoundTrip) {
  // Every 29th day from 1 AD to 2900 AD, and every day of the years around
  // the reform and around 2000, in both calendars.
  std::vector<double> days;
  for (double jd = 1721425.5; jd < 2780000.5; jd += 29) days.push_back(jd);
  for (double jd = 2297000.5; jd < 2302000.5; jd += 1) days.push_back(jd);
  for (double jd = 2449000.5; jd < 2462000.5; jd += 1) days.push_back(jd);
  for (const char* cal : {"GRG", "JUL"}) {
    const bool gregorian = std::string(cal) == "GRG";
    int failures = 0;
    for (double jd : days) {
      if (failures >= 5) break;
      DATEREC r = at_jd(jd, cal);
      const long jdn = gregorian ? gregorian_jdn(r.YR, r.MO, r.DA) : julian_jdn(r.YR, r.MO, r.DA);
      DATEREC back = date(r.YR, r.MO, r.DA, cal);
      DATETOJD(back);
      if (static_cast<double>(jdn) - 0.5 != jd || back.JD != jd || back.DATESTR != r.DATESTR ||
          r.DA < 1 || r.DA > 31) {
        ADD_FAILURE() << cal << " JD " << jd << " gave " << r.DATESTR << ", back " << back.JD;
        ++failures;
      }
    }
  }
}

TEST(Calendar, ReformChoiceFollowsTheJulianDay) {
  EXPECT_EQ(at_jd(2299159.5, "XXX").CAL, "JUL");
  EXPECT_EQ(at_jd(2299159.5, "XXX").DATESTR, " 1582/10/04");
  EXPECT_EQ(at_jd(2299160.5, "XXX").CAL, "GRG");
  EXPECT_EQ(at_jd(2299160.5, "XXX").DATESTR, " 1582/10/15");
}

TEST(Calendar, FractionOfADayKeepsTheDateAndTheFraction) {
  DATEREC r = at_jd(2451544.5 + 0.75, "GRG");
  EXPECT_EQ(r.DATESTR, " 2000/01/01");
  EXPECT_EQ(r.JD, 2451545.25);
  r = at_jd(2451544.5 - 0.25, "GRG");
  EXPECT_EQ(r.DATESTR, " 1999/12/31");
}

TEST(Calendar, DayOfTheWeek) {
  const char* week[] = {"SA", "SU", "MO", "TU", "WE", "TH", "FR", "SA", "SU"};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(at_jd(2451544.5 + i, "GRG").DOW, week[i]) << i;
  EXPECT_EQ(at_jd(2299160.5, "GRG").DOW, "FR");  // 1582-10-15
}

TEST(Calendar, TimeOfDayToTheNearestMinute) {
  struct {
    double hours;
    const char* text;
  } cases[] = {
      {0, "0000"},
      {10 + 59 / 60.0 + 45 / 3600.0, "1100"},
      {23 + 59 / 60.0 + 45 / 3600.0, "2400"},
      {12.5, "1230"},
      {9 + 5 / 60.0 + 20 / 3600.0, "0905"},
  };
  for (const auto& c : cases) {
    DATEREC r;
    r.JD = 2451544.5 + c.hours / 24;
    EXPECT_EQ(TIMESTR(r), c.text) << c.hours;
  }
}

TEST(Calendar, ParsedDatesAreNormalised) {
  struct {
    const char* text;
    const char* cal;
    const char* result;
    const char* cal_after;
  } cases[] = {
      {" 1996", "XXX", " 1995/11/30", "GRG"},
      {"1996/5", "XXX", " 1996/04/30", "GRG"},
      {" 1996/13/01", "XXX", " 1997/01/01", "GRG"},
      {" 1996/02/30", "XXX", " 1996/03/01", "GRG"},
      {" 1996/06/15X", "XXX", " 1996/06/15", "GRG"},
      {" 1996/06/15 ", "XXX", " 1996/06/15", "GRG"},
      {" 1582/10/01", "XXX", " 1582/10/01", "JUL"},
      {" 1582/10/20", "JUL", " 1582/10/20", "JUL"},
      {"", "XXX", "   -1/11/30", "JUL"},
  };
  for (const auto& c : cases) {
    DATEREC r;
    r.DATESTR = c.text;
    r.CAL = c.cal;
    PARSEDATE(r);
    EXPECT_EQ(r.DATESTR, c.result) << c.text;
    EXPECT_EQ(r.CAL, c.cal_after) << c.text;
  }
}

TEST(Calendar, ValuesBeyondSixteenBitsAreOverflowFailures) {
  // Typed parts too large for 16 bits, or even for a real: failure 6 at one
  // place of the date parsing.
  for (const char* text : {"40000/01/01", " 99999", " 1996/1E999/01", " 1996/06/-40000"}) {
    DATEREC r;
    r.DATESTR = text;
    r.CAL = "XXX";
    try {
      PARSEDATE(r);
      ADD_FAILURE() << "no failure for " << text;
    } catch (const con::Failure& f) {
      EXPECT_EQ(f.number, 6) << text;
      EXPECT_NE(f.place, 0) << text;
    }
  }
  DATEREC last = date(32767, 13, 1, "GRG");
  try {
    DATETOJD(last);
    ADD_FAILURE() << "no failure for month 13 of year 32767";
  } catch (const con::Failure& f) {
    EXPECT_EQ(f.number, 6);
  }
}

}  // namespace
