/*
 * Reads dates and times from text and writes instants in ISO 8601, with Clock joining the two
 * scales in use. An instant is seconds from 1970 in UTC; a frame Julian day is the same moment
 * shifted by one offset that stays fixed for the whole clock. The parsers take the whole text or
 * give nothing, and date_record tells whether the day exists. Where a clock or today's date is
 * chosen, a zone comes before UTC, and UTC before the station's own time.
 */
#include "queries/times.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/format.h"
#include "console/environment.h"

namespace reports {

namespace {

// Digits from the start of text, at least min and at most max of them;
// moves text past them.
std::optional<int> digits(std::string_view& text, size_t min, size_t max) {
  // On failure text is left where it was. Digits past max stay in text, where the caller's next
  // test meets them.
  size_t n = 0;
  while (n < text.size() && n < max && text[n] >= '0' && text[n] <= '9') ++n;
  if (n < min) return std::nullopt;
  int v = 0;
  std::from_chars(text.data(), text.data() + n, v);
  text.remove_prefix(n);
  return v;
}

bool take(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

// Year, month and day separated by "-" or "/" (the same both times).
std::optional<Date> date_part(std::string_view& text, char& separator) {
  // Counted before digits takes them, since 0027 and 27 both read as 27: the first passes, the
  // second is refused.
  const size_t year_digits = std::min(text.find_first_not_of("0123456789"), text.size());
  const auto y = digits(text, 1, 4);
  // A year under 100 is written with four digits (0027): "27-01-01" is
  // more likely a mistake for 2027 than a date of the first century.
  if (y && *y < 100 && year_digits < 4) return std::nullopt;
  if (!y || text.empty() || (text.front() != '-' && text.front() != '/')) return std::nullopt;
  separator = text.front();
  text.remove_prefix(1);
  const auto m = digits(text, 1, 2);
  if (!m || !take(text, separator)) return std::nullopt;
  const auto d = digits(text, 1, 2);
  // The length of the month is not looked at here: 2027-02-30 passes, and date_record refuses it.
  if (!d || *y < 1 || *m < 1 || *m > 12 || *d < 1 || *d > 31) return std::nullopt;
  return Date{*y, *m, *d};
}

// The instant of a frame Julian day for a frame offset.
double instant_of(double jd, long long offset) {
  return (jd - kUnixEpochJd) * kSecondsPerDay - static_cast<double>(offset);
}

}  // namespace

std::optional<Date> parse_date(std::string_view text) {
  char separator = 0;
  const auto date = date_part(text, separator);
  if (!date || !text.empty()) return std::nullopt;
  return date;
}

std::optional<DateTime> parse_date_time(std::string_view text) {
  char separator = 0;
  const auto date = date_part(text, separator);
  if (!date) return std::nullopt;
  DateTime t;
  t.date = *date;
  // The separator of the date settles the form of the time: 2027/01/05/0630.50 and
  // 2027-01-05T06:30:30 both give hour 6 and 30.5 minutes.
  if (separator == '/') {
    // The values report's field: /HHMM with optional .MM hundredths.
    if (!take(text, '/')) return std::nullopt;
    const auto h = digits(text, 2, 2);
    const auto m = digits(text, 2, 2);
    if (!h || !m) return std::nullopt;
    double minutes = *m;
    if (take(text, '.')) {
      const auto hundredths = digits(text, 2, 2);
      if (!hundredths) return std::nullopt;
      minutes += *hundredths / 100.0;
    }
    if (!text.empty() || *h > 23 || *m > 59) return std::nullopt;
    t.hour = *h;
    t.minutes = minutes;
    return t;
  }
  if (!take(text, 'T') && !take(text, ' ')) return std::nullopt;
  const auto h = digits(text, 2, 2);
  if (!h || !take(text, ':')) return std::nullopt;
  const auto m = digits(text, 2, 2);
  if (!m) return std::nullopt;
  double seconds = 0;
  if (take(text, ':')) {
    const auto s = digits(text, 2, 2);
    if (!s || *s > 59) return std::nullopt;
    seconds = *s;
  }
  if (!text.empty() || *h > 23 || *m > 59) return std::nullopt;
  t.hour = *h;
  t.minutes = *m + seconds / 60.0;
  return t;
}

std::optional<DATEREC> date_record(const Date& date, Calendar calendar) {
  DATEREC d;
  d.YR = static_cast<int16_t>(date.year);
  d.MO = static_cast<int16_t>(date.month);
  d.DA = static_cast<int16_t>(date.day);
  // XXX leaves the choice to DATETOJD; the test for the gap reads the calendar back from d.
  d.CAL = calendar == Calendar::Julian ? "JUL" : calendar == Calendar::Gregorian ? "GRG" : "XXX";
  DATETOJD(d);
  // A day past the month's end comes back as another date.
  if (d.YR != date.year || d.MO != date.month || d.DA != date.day) return std::nullopt;
  // Chosen by date, a day of the gap at the reform (1582-10-05 to -14) is a
  // Julian date that the Julian days place after the reform.
  if (calendar == Calendar::ByDate && d.CAL == "JUL" && d.JD >= kReformJD) return std::nullopt;
  return d;
}

std::string iso_date(const DATEREC& d) {
  char text[32];
  // Years beyond four digits carry their sign, as ISO 8601 writes them.
  const int year = d.YR;
  // The width of 5 counts the sign: -44 gives -0044 and 12000 gives +12000.
  std::snprintf(text, sizeof text, year >= 0 && year <= 9999 ? "%04d-%02d-%02d" : "%+05d-%02d-%02d", year,
                static_cast<int>(d.MO), static_cast<int>(d.DA));
  return text;
}

std::string iso_offset(long long seconds) {
  const long long a = std::llabs(seconds);
  char text[48];
  // The sign is written apart so that -1800 gives -00:30, where the hours alone are 0.
  std::snprintf(text, sizeof text, "%c%02lld:%02lld", seconds < 0 ? '-' : '+', a / 3600, a / 60 % 60);
  return text;
}

std::string iso_time(double instant, long long offset_seconds, const std::string& CAL) {
  // Rounding comes before the split, so that a carry reaches the date: 86399.6 at offset 0 is
  // 00:00:00 of the next day. The floor below keeps times before 1970 right: -1 is day -1, second
  // 86399.
  const double civil = std::round(instant) + static_cast<double>(offset_seconds);
  const double day = std::floor(civil / kSecondsPerDay);
  const long long second = static_cast<long long>(civil - day * kSecondsPerDay);
  // Rows come day by day: the date of the day before is kept.
  thread_local double last_day = std::nan("");
  thread_local std::string last_cal, last_date;
  // NaN equals nothing, so the first call in a thread fills the kept date. The calendar is
  // compared too, as one day can have different dates in the two.
  if (day != last_day || CAL != last_cal) {
    DATEREC d;
    d.CAL = CAL;
    d.JD = day + kUnixEpochJd;
    JDTODATE(d);
    last_day = day;
    last_cal = CAL;
    last_date = iso_date(d);
  }
  const auto two = [](long long v) { return std::string{static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)}; };
  return last_date + "T" + two(second / 3600) + ":" + two(second / 60 % 60) + ":" + two(second % 60) +
         iso_offset(offset_seconds);
}

std::string iso_time(double instant, const Clock& clock, const std::string& CAL) {
  return iso_time(instant, clock.offset_at(instant), CAL);
}

std::optional<catalog::Zone> report_zone(const TimeRequest& request, const std::string& station_zone, bool own_zone) {
  // A zone asked for wins. Any other request about time, or a station without a zone of its own,
  // gives none, and report_clock then falls back to UTC or station time.
  if (request.zone) return request.zone;
  if (request.any() || !own_zone || station_zone.empty()) return std::nullopt;
  return catalog::Zone::find(station_zone);
}

Date station_today(long long now, const TimeRequest& request, const std::optional<catalog::Zone>& zone,
                   double hours_west) {
  if (const std::optional<Date> fixed = parse_date(con::env::fixed_today())) return *fixed;
  // hours_west counts westward, offsets eastward: 5 with daylight time gives (1 - 5) * 3600 =
  // -14400.
  const long long offset = zone          ? zone->offset_at(now)
                           : request.utc ? 0
                                         : std::llround((request.dst ? 1 - hours_west : -hours_west) * 3600);
  DATEREC d;
  d.CAL = "XXX";
  d.JD = std::floor(static_cast<double>(now + offset) / kSecondsPerDay) + kUnixEpochJd;
  JDTODATE(d);
  return {d.YR, d.MO, d.DA};
}

Clock report_clock(const TimeRequest& request, const std::optional<catalog::Zone>& zone, const Station& station,
                   double start_jd) {
  if (zone) return Clock::zone_time(station, *zone, start_jd);
  if (request.utc) return Clock::utc(station);
  return Clock::station_time(station, request.dst);
}

Clock Clock::station_time(const Station& station, bool dst) {
  Clock c;
  c.dsthrs_ = dst ? 1 : 0;
  c.daylight_ = dst;
  c.frame_offset_ = std::llround((c.dsthrs_ - station.TZONE) * 3600);
  return c;
}

Clock Clock::utc(const Station& station) {
  Clock c;
  // By the formula of station_time this stands for an offset of 0: with a TZONE of 5, (5 - 5) *
  // 3600.
  c.dsthrs_ = station.TZONE;
  c.utc_ = true;
  return c;
}

Clock Clock::zone_time(const Station& station, const catalog::Zone& zone, double start_jd) {
  Clock c;
  const long long civil = std::llround((start_jd - kUnixEpochJd) * kSecondsPerDay);
  // The offset in force at the start serves the whole frame, even across a change to or from
  // daylight time; offset_at follows the change.
  c.frame_offset_ = zone.offset_at(zone.instant_of_civil(civil));
  // Hours from the station's standard time to the frame: TZONE 5 with offset -14400 gives 1, as
  // daylight time does.
  c.dsthrs_ = station.TZONE + static_cast<double>(c.frame_offset_) / 3600;
  c.zone_ = zone;
  return c;
}

double Clock::instant_of_frame(double jd) const { return instant_of(jd, frame_offset_); }

// Undoes instant_of_frame, with the fixed offset even in a zone, so that Julian days run on
// without a jump.
double Clock::frame_jd(double instant) const {
  return (instant + static_cast<double>(frame_offset_)) / kSecondsPerDay + kUnixEpochJd;
}

long long Clock::offset_at(double instant) const {
  if (!zone_) return frame_offset_;
  // A cast alone would put -0.5 in second 0 instead of second -1.
  return zone_->offset_at(static_cast<long long>(std::floor(instant)));
}

std::string Clock::label() const {
  if (zone_) return zone_->name();
  if (utc_) return "UTC";
  return iso_offset(frame_offset_);
}

std::string Clock::described() const { return note_.empty() ? label() : label() + " (" + note_ + ")"; }

std::string Clock::header_line() const {
  const std::string note = note_.empty() ? "" : " (" + con::upper(note_) + ")";
  if (zone_) {
    // Empty text means that no header line is needed: the frame is the station's own standard or
    // daylight time. The offset in the line below is the frame's, that of the start.
    if (menu_headers_ && note.empty() && (dsthrs_ == 0 || dsthrs_ == 1)) return "";
    return "CIVIL TIME OF " + con::upper(zone_->name()) + ", UTC" + iso_offset(frame_offset_) + note + ".";
  }
  if (utc_) return "UNIVERSAL TIME (UTC).";
  if (!note.empty()) return "TIMES UTC" + iso_offset(frame_offset_) + note + ".";
  return "";
}

}  // namespace reports
