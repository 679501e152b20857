// One station's report as the command line asks for it: which report, the
// station, the range and the settings, everything its computation and its
// formatting read.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "catalog/record_station.h"
#include "console/system_date.h"
#include "engine/calendar.h"
#include "engine/datums.h"
#include "engine/station.h"
#include "queries/times.h"

namespace reports {

// The reports, with the menu command each one is.
enum class Report {
  HighsLows,  // A
  Hourly,     // B
  At,         // D, one time or a series
  Extremes,   // O
  Factors,    // M
  Plot,       // C; or a picture
  Now,        // the value now and the next high and low (no menu command)
  Events,     // the highs and lows with slack water, level crossings, sun and moon (no menu command)
  Month,      // a tide calendar, a page a month (no menu command)
  Datums,     // the tidal datums computed over an epoch (no menu command)
};

// The events a report lists.
struct EventsAsked {
  bool extremes = true;        // the highs and lows (floods and ebbs)
  bool slack = false;          // slack water, at a current station
  bool sun = false;            // sunrise and sunset, polar day and night
  bool moon = false;           // moonrise and moonset, the moon's phases
  std::vector<double> levels;  // the levels whose crossings are asked for
  bool any_besides_extremes() const { return slack || sun || moon || !levels.empty(); }
};

// The option that asks for a report ("--highs-lows"), and its name in JSON
// ("highs-lows").
const char* report_option(Report report);
const char* report_name(Report report);

struct Job;
// Makes the job the value now at its station (job.station set): the clock
// (a zone's, with the zone's offset on the date of now; else UTC, or the
// station's standard or daylight time), and the date and time of day of now
// in the clock's frame.
void set_now(Job& job, long long now, const std::optional<catalog::Zone>& zone, bool utc, bool dst);

struct Job {
  Report report = Report::HighsLows;
  Station station;   // as read from its file or made from its record (before --metric)
  std::string file;  // the station file's name, or a record's whole name: for messages and the station column
  std::string path;  // where it was read from (a record: its key, "#807")
  catalog::StationDetails details;  // whole name, zone, datums, source; a subordinate's offsets

  // The range: 0 h of the start and end dates in the frame of the clock,
  // in the report's calendar (DSTART and DEND of the menu).
  DATEREC start, end;
  Clock clock;
  // The calendar the range was asked in: by date (Julian before 1582-10-15)
  // unless --calendar chose one. The month calendar and the text forms tell
  // their dates in it; ISO 8601 times are proleptic Gregorian.
  Calendar calendar = Calendar::ByDate;

  bool metric = false;        // menu J at a tide station
  bool feet = false;          // a tide station in metres shown in feet
  bool one_per_line = false;  // menu K's layout of one value per line
  bool each_record = false;   // the extreme search's "print each new extreme"
  EventsAsked events;         // the events report, and the extras of the highs and lows

  // The values report: its first time (a date of the frame, the hour and
  // the minutes); a series has an interval in minutes (0: one time) and a
  // number of values. interval_text is the interval as typed.
  DATEREC at_date;
  int at_hour = 0;
  double at_minutes = 0;
  double interval = 0;
  std::string interval_text;
  int count = 1;

  // The plot: minutes between samples.
  double sample_minutes = 30;
  // A picture's size in pixels.
  int width = 1200, height = 500;

  con::SystemDate today;  // the date in header line 1
  unsigned search_threads = 0;  // threads of the extreme search (0: one per core)
  datums::Epoch epoch;          // the datums report's epoch (--epoch)
};

}  // namespace reports
