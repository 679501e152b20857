// Dates and times of the command-line reports: the dates and times typed
// on the command line, the clock a report's times are told in, and the one
// ISO 8601 form every machine-readable time is written in.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "catalog/time_zone.h"
#include "engine/calendar.h"
#include "engine/station.h"

namespace reports {

// The Julian day of 1970-01-01 00:00 UTC, where instants count from.
inline constexpr double kUnixEpochJd = 2440587.5;
inline constexpr double kSecondsPerDay = 86400.0;

// A date as typed: year, month and day.
struct Date {
  int year = 0, month = 0, day = 0;
};

// The calendar of a report's dates: chosen by the date as the program does
// (Julian before 1582-10-15), or the one asked for.
enum class Calendar { ByDate, Julian, Gregorian };

// "2027-01-31" or the program's own "2027/01/31" (years 1 to 9999); empty
// when the text is not one.
std::optional<Date> parse_date(std::string_view text);

// A time of day on a date: "2027-01-31T05:30", with seconds ("…:05:30:20")
// or a blank for the T, or the values report's own "2027/01/31/0530.50"
// (minutes with hundredths). Empty when the text is not one.
struct DateTime {
  Date date;
  int hour = 0;        // 0 to 23
  double minutes = 0;  // 0 to below 60, with the seconds as a fraction
};
std::optional<DateTime> parse_date_time(std::string_view text);

// The date record of a date, in the calendar (CAL "JUL" or "GRG"), at 0 h;
// empty when the date does not exist in that calendar (2027-02-30, or
// 1582-10-10 chosen by date).
std::optional<DATEREC> date_record(const Date& date, Calendar calendar);

// "2027-01-31": the date of a record as ISO 8601 writes it (in the record's
// calendar).
std::string iso_date(const DATEREC& d);
// "-05:00", "+05:30", "+00:00": an offset east of UTC in seconds.
std::string iso_offset(long long seconds);

// How a report tells its times. The engine computes in a frame: a clock a
// fixed number of hours from the station's standard time (its DSTHRS): the
// standard time itself, its daylight hour, UTC, or a zone's offset at the
// start of the report. Every time written is civil time at an offset: the
// frame's, or with a zone the zone's offset in force at that instant.
// Instants are seconds since 1970-01-01 00:00 UTC.
class Clock {
 public:
  // The station's standard time, or with dst its daylight-saving time (one
  // hour later), as menu I gives them.
  static Clock station_time(const Station& station, bool dst);
  // Universal time.
  static Clock utc(const Station& station);
  // The zone's civil time; the frame takes the zone's offset at 0 h of the
  // start date (a frame Julian day).
  static Clock zone_time(const Station& station, const catalog::Zone& zone, double start_jd);

  // The hours the frame is ahead of the station's standard time: the DSTHRS
  // of the evaluation.
  double dsthrs() const { return dsthrs_; }
  // The frame's offset east of UTC, in seconds.
  long long frame_offset() const { return frame_offset_; }
  // The instant of a Julian day of the frame, and back.
  double instant_of_frame(double jd) const;
  double frame_jd(double instant) const;
  // The civil offset of the times written, in force at the instant.
  long long offset_at(double instant) const;
  // The zone, for a zone's clock.
  const std::optional<catalog::Zone>& zone() const { return zone_; }
  bool is_utc() const { return utc_; }
  // Whether the times are the station's daylight-saving time: asked for
  // (--dst), or a zone's civil time told with the menu's headers whose
  // offset is the standard time's plus one hour.
  bool is_daylight() const { return daylight_ || (menu_headers_ && zone_ && dsthrs_ == 1); }
  // What the times are, for people: "-05:00", "UTC", "America/New_York".
  std::string label() const;
  // The label with where the zone comes from, when it was inferred
  // ("America/New_York (zone of BOSTON.TD4, ...)").
  std::string described() const;
  // Header line 3 of a printed report told in this clock, where it is none
  // of the menu's own (UTC, a zone); empty for the station's time (and,
  // with the menu's headers, for a zone's offset that is the station's
  // standard or daylight time).
  std::string header_line() const;

  // The station's own zone told as the menu tells its clock: at the
  // station's standard time or its daylight hour the menu's own header
  // lines, another offset as a zone's.
  void use_menu_headers() { menu_headers_ = true; }
  // Where an inferred zone comes from (catalog::StationDetails::zone_words).
  void set_note(std::string note) { note_ = std::move(note); }

 private:
  double dsthrs_ = 0;
  long long frame_offset_ = 0;
  bool utc_ = false, daylight_ = false, menu_headers_ = false;
  std::optional<catalog::Zone> zone_;
  std::string note_;
};

// How the command line asks for a report's times: --dst, --utc,
// --standard-time, --tz ZONE, or none of them.
struct TimeRequest {
  bool dst = false, utc = false, standard = false;
  std::optional<catalog::Zone> zone;
  bool any() const { return dst || utc || standard || zone.has_value(); }
};

// The zone a report at a station tells its times in: the one asked for
// (--tz), else, when nothing is asked and the format tells times in the
// station's own zone (own_zone: csv, json, pictures, the value now), the
// station's zone when it is known (station_zone, a catalogue record's or
// one recorded in its file); else none (the station's standard time, its
// daylight time, or UTC).
std::optional<catalog::Zone> report_zone(const TimeRequest& request, const std::string& station_zone, bool own_zone);

// The clock of a report starting at 0 h of the frame Julian day start_jd:
// the zone's civil time when there is one, else UTC, the daylight-saving
// time or the standard time as asked.
Clock report_clock(const TimeRequest& request, const std::optional<catalog::Zone>& zone, const Station& station,
                   double start_jd);

// The station's date at the instant now, which the default ranges start on
// ("today", the web's week, the value now's day): the date named by
// KORVEL_TODAY when it is set, else the date in the zone of the report
// (zone), else in UTC or the station's standard or daylight time as asked
// (hours_west: the station's standard time).
Date station_today(long long now, const TimeRequest& request, const std::optional<catalog::Zone>& zone,
                   double hours_west);

// "2027-01-01T05:52:03-05:00": an instant at a civil offset (seconds east of
// UTC), rounded to the second, the date in the calendar CAL ("JUL", "GRG").
std::string iso_time(double instant, long long offset_seconds, const std::string& CAL);
// The same at the clock's offset for that instant.
std::string iso_time(double instant, const Clock& clock, const std::string& CAL);

}  // namespace reports
