// Calendar and dates: Julian days of Gregorian and Julian dates, the date
// text, the day of the week and the time of day, and the parsing of typed
// year/month/day texts.
#include "engine/calendar.h"

#include <cmath>
#include <string_view>

#include "base/failure.h"
#include "base/format.h"
#include "base/places.h"

namespace {

bool is_gregorian(const std::string& cal) { return cal == "GRG"; }
bool is_known_calendar(const std::string& cal) { return cal == "GRG" || cal == "JUL"; }

}  // namespace

void DATETOJD(DATEREC& d) {
  // Month 13 is January of the next year, month 0 December of the year before.
  const int k = static_cast<int>(std::floor((d.MO - 1) / 12.0));
  d.YR = con::to_int16(static_cast<double>(d.YR) + k, kPlaceDateToJd);
  d.MO = static_cast<int16_t>(d.MO - 12 * k);

  if (!is_known_calendar(d.CAL)) {
    const bool julian = d.YR < 1582 || (d.YR == 1582 && d.MO < 10) ||
                        (d.YR == 1582 && d.MO == 10 && d.DA < 15);
    d.CAL = julian ? "JUL" : "GRG";
  }

  double jd;
  if (is_gregorian(d.CAL)) {
    const int y = d.YR - 1;
    const int q = static_cast<int>(std::floor(y / 400.0));
    const int r = y - 400 * q;
    const int c = r / 100;
    const int r2 = r - 100 * c;
    const int f = r2 / 4;
    const int r1 = r2 - 4 * f;
    d.LEAP = (r == 399 || (r1 == 3 && r2 != 99)) ? 1 : 0;
    jd = 146097.0 * q + 1721424.5 + 36524.0 * c + 1461.0 * f + 365.0 * r1 + CUMDAY[d.MO] + d.DA;
  } else {
    const int f = static_cast<int>(std::floor((d.YR - 1) / 4.0));
    const int r1 = d.YR - 1 - 4 * f;
    d.LEAP = r1 == 3 ? 1 : 0;
    jd = 1461.0 * f + 1721422.5 + 365.0 * r1 + CUMDAY[d.MO] + d.DA;
  }
  if (d.MO > 2) jd += d.LEAP;
  d.JD = jd;
  JDTODATE(d);
}

void JDTODATE(DATEREC& d) {
  if (!is_known_calendar(d.CAL)) d.CAL = d.JD < kReformJD ? "JUL" : "GRG";

  // Both calendars count the days since their epoch in cycles of 400 years,
  // of 100 years, of 4 years and of single years; they differ in the epoch,
  // the cycle lengths and the leap rule.
  const bool gregorian = is_gregorian(d.CAL);
  const double epoch = gregorian ? 1721425.5 : 1721423.5;
  const double four_centuries = gregorian ? 146097 : 146100;
  const double century = gregorian ? 36524 : 36525;
  double x = d.JD - epoch;
  const double q = std::floor(x / four_centuries);
  x -= four_centuries * q;
  double c = std::floor(x / century);
  if (c == 4) c = 3;
  x -= century * c;
  const double f = std::floor(x / 1461);
  x -= 1461 * f;
  double e = std::floor(x / 365);
  if (e == 4) e = 3;
  x -= 365 * e;
  const int leap = gregorian ? ((e == 3 && (c == 3 || f != 24)) ? 1 : 0) : (e == 3 ? 1 : 0);
  d.YR = con::to_int16(400 * q + 100 * c + 4 * f + e + 1, kPlaceJdToDate);
  d.LEAP = static_cast<int16_t>(leap);

  // x is the day of the year counted from 0, possibly with a fraction.
  int m = 1;
  while (m < 12 && !(x < CUMDAY[m + 1] + (m >= 2 ? leap : 0))) ++m;
  d.MO = static_cast<int16_t>(m);
  double day = std::floor(x - CUMDAY[m] + 1);
  if (m > 2) day -= leap;
  d.DA = con::to_int16(day, kPlaceJdToDate);

  std::string year = con::number_text(d.YR);
  if (year.size() >= 5)
    year = year.substr(year.size() - 5);
  else
    year.insert(0, 5 - year.size(), ' ');
  d.DATESTR = year + "/" + con::two_digit_text(d.MO) + "/" + con::two_digit_text(d.DA);

  const long long w = static_cast<long long>(std::trunc(d.JD + 1.5));
  long long wd = w - 7 * (w / 7);
  if (wd < 0) wd += 7;  // days before JD -1.5 keep the weekly cycle
  d.DOW = WDAY[wd + 1];
}

std::string TIMESTR(const DATEREC& d) {
  double h = 24.0 * (d.JD + 0.5 - std::floor(d.JD + 0.5));
  h += 1.0 / 120.0;  // to the nearest minute
  const double hours = std::floor(h);
  const double minutes = std::floor((h - hours) * 60.0);
  return con::two_digit_text(hours) + con::two_digit_text(minutes);
}

void PARSEDATE(DATEREC& d) {
  std::string_view t = d.DATESTR;
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);

  // A typed number too large even for a real is an overflow of this place
  // too.
  auto number = [](std::string_view s) {
    return con::to_int16(con::number_from_text(s, kPlaceParseDate), kPlaceParseDate);
  };
  const auto p = t.find('/');
  if (p == std::string_view::npos) {
    d.YR = number(t);
    d.MO = 0;
    d.DA = 0;
  } else {
    d.YR = number(t.substr(0, p));
    const auto p2 = t.find('/', p + 1);
    if (p2 == std::string_view::npos) {
      d.MO = number(t.substr(p + 1));
      d.DA = 0;
    } else {
      d.MO = number(t.substr(p + 1, p2 - p - 1));
      d.DA = number(t.substr(p2 + 1));
    }
  }
  DATETOJD(d);
}
