#include "web/reports.h"

#include <charconv>
#include <cmath>

#include "console/system_date.h"
#include "cli/report_commands.h"
#include "queries/station_datums.h"
#include "queries/times.h"

namespace web {

namespace {

using reports::Calendar;
using reports::Report;

DATEREC date_param(const char* name, const std::string& text) {
  const std::optional<reports::Date> date = reports::parse_date(text);
  if (!date) throw RequestError(400, std::string(name) + "=" + text + ": not a date YYYY-MM-DD");
  const std::optional<DATEREC> d = reports::date_record(*date, Calendar::ByDate);
  if (!d) throw RequestError(400, std::string(name) + "=" + text + ": no such date");
  return *d;
}

DATEREC days_after(DATEREC d, int days) {
  d.DA = static_cast<int16_t>(d.DA + days);
  DATETOJD(d);
  return d;
}

long parse_whole(const char* name, const std::string& text, long low, long high) {
  long v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v < low || v > high)
    throw RequestError(400, std::string(name) + "=" + text + ": give a whole number from " + std::to_string(low) +
                                " to " + std::to_string(high));
  return v;
}

}  // namespace

reports::TimeRequest time_request(const Target& query) {
  reports::TimeRequest times;
  const std::string tz = query.param("tz").value_or("station");
  if (tz == "utc" || tz == "UTC") {
    times.utc = true;
  } else if (tz == "standard") {
    times.standard = true;
  } else if (tz != "station") {
    times.zone = catalog::Zone::find(tz);
    if (!times.zone)
      throw RequestError(400, "tz=" + tz + ": no such time zone (give station, standard, utc or a zone name)");
  }
  return times;
}

std::string today_text(const LoadedStation& station, const reports::TimeRequest& times) {
  const reports::Date d =
      reports::station_today(con::system_now(), times, reports::report_zone(times, station.details.time_zone, true),
                             station.station.TZONE);
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
  return text;
}

reports::Job report_job(Report report, const LoadedStation& loaded, const Target& query) {
  reports::Job job;
  job.report = report;
  job.station = loaded.station;
  job.file = loaded.file;
  job.path = loaded.path;
  job.details = loaded.details;
  job.today = con::system_date();
  job.search_threads = 1;  // one request, one worker
  if (report == Report::Events) job.events.slack = job.events.sun = job.events.moon = true;

  const Station& st = loaded.station;
  if (const auto units = query.param("units")) {
    // Any tide station's heights in feet or metres, as --feet and --metric
    // give them on the command line.
    const bool metres = *units == "metres" || *units == "meters" || *units == "metric" || *units == "m";
    const bool feet = *units == "feet" || *units == "ft";
    if (!metres && !feet && *units != "station" && *units != "kn") {
      throw RequestError(400, "units=" + *units + ": give feet, metres or station");
    } else if ((metres || feet) && st.KTIDTYP != 0) {
      throw RequestError(400, "units=" + *units + ": a current station's values are in knots");
    }
    job.metric = metres && st.UNITS != "METRIC";
    job.feet = feet && st.UNITS == "METRIC";
  }
  if (const auto datum = query.param("datum"); datum && *datum != "station") {
    try {
      reports::apply_datum(job, *datum);
    } catch (const reports::DatumError& e) {
      std::string message = e.what();
      if (message.starts_with("--datum ")) message.erase(0, 8);
      throw RequestError(400, "datum=" + message);
    }
  }

  if (report == Report::At) {
    const auto time = query.param("time");
    if (!time) throw RequestError(400, "the values report needs time=YYYY-MM-DDTHH:MM");
    const std::optional<reports::DateTime> t = reports::parse_date_time(*time);
    if (!t) throw RequestError(400, "time=" + *time + ": not a time YYYY-MM-DDTHH:MM[:SS]");
    const std::optional<DATEREC> d = reports::date_record(t->date, Calendar::ByDate);
    if (!d) throw RequestError(400, "time=" + *time + ": no such date");
    job.at_date = *d;
    job.at_hour = t->hour;
    job.at_minutes = t->minutes;
    if (const auto every = query.param("every")) {
      job.interval = static_cast<double>(parse_whole("every", *every, 1, 1440));
      job.interval_text = *every;
      job.count = static_cast<int>(parse_whole("count", query.param("count").value_or("1"), 1, kMaxSeriesValues));
    } else if (query.param("count")) {
      throw RequestError(400, "count goes with every");
    }
    job.start = job.at_date;
    const double minutes = job.at_hour * 60.0 + job.at_minutes + job.interval * (job.count - 1);
    job.end = days_after(job.at_date, static_cast<int>(std::floor(minutes / 1440.0)));
  } else {
    const std::string from = query.param("from").value_or(today_text(loaded, time_request(query)));
    job.start = date_param("from", from);
    job.end = query.param("to") ? date_param("to", *query.param("to")) : days_after(job.start, kWeekDays - 1);
    if (job.end.JD < job.start.JD) throw RequestError(400, "to is before from");
    const double days = job.end.JD - job.start.JD + 1;
    const int limit = report == Report::Hourly ? kMaxHourlyDays : kMaxHighsLowsDays;
    if (days > limit)
      throw RequestError(400,
                         std::string("the range is ") + std::to_string(static_cast<long long>(days)) +
                             " days; at most " + std::to_string(limit) + " days (" +
                             (report == Report::Hourly ? "a month" : "a year") + ") of " + reports::report_name(report),
                         "range_days", limit);
  }
  // The rule of the command line: no report reaches past the last year.
  if (const auto refusal = reports::past_last_year(job.end))
    throw RequestError(400, *refusal, "last_year", reports::Limits{}.last_year);
  if (report == Report::Plot) job.sample_minutes = reports::picture_sample_minutes(job.end.JD + 1 - job.start.JD);

  // The clock: the station's own time by default (its zone when it is
  // known), as the command line's machine-readable forms tell it.
  const reports::TimeRequest times = time_request(query);
  job.clock = reports::report_clock(times, reports::report_zone(times, job.details.time_zone, true), st, job.start.JD);
  return job;
}

reports::Job week_job(Report report, const LoadedStation& station) { return report_job(report, station, Target{}); }

}  // namespace web
