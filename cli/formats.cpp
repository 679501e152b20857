#include "cli/formats.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

#include "cli/event_formats.h"
#include "cli/station_object.h"
#include "console/screen.h"
#include "picture/picture.h"
#include "stationfile/stationfile.h"

namespace reports {

namespace {

using cli::csv_line;
using cli::json;
using cli::number;
using cli::rounded;

// Decimals of the values, rates and accelerations written.
constexpr int kValueDecimals = 3;

bool has_rates(Report report) { return report == Report::At || report == Report::Now; }

// "rising" or "falling" at a tide station, "flooding" or "ebbing" at a
// current station (by the direction of the current, not its rate).
std::string state_of(const Station& st, const Row& now) {
  if (st.KTIDTYP != 0) return now.value > 0 ? "flooding" : now.value < 0 ? "ebbing" : "slack";
  return now.rate > 0 ? "rising" : now.rate < 0 ? "falling" : "steady";
}

std::string calendar_name(const DATEREC& d) { return d.CAL == "JUL" ? "julian" : "gregorian"; }

std::string value_text(double v) {
  char text[64];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, rounded(v, kValueDecimals), std::chars_format::fixed,
                                       kValueDecimals);
  if (ec != std::errc()) throw std::range_error("a value too large to write");
  return std::string(text, end);
}

}  // namespace

std::string shown_name(const Job& job) {
  return job.details.name.empty() ? station_name(job.station) : job.details.name;
}

// The station object, and what a report adds to it: the station file and
// its path (the command line's only; the server leaves the path out), the
// zone's standard time, the reference level, the notes, a subordinate's
// offsets.
json station_json(const Job& job, const Station& st) {
  catalog::StationDetails d = report_details(job);
  if (d.name.empty()) d.name = shown_name(job);
  json j = cli::station_object(d);
  if (!d.key.empty()) j["key"] = d.key;
  j["file"] = d.key.empty() ? json(job.file) : json(nullptr);
  if (d.key.empty() && !job.path.empty()) j["path"] = job.path;
  const long long standard = std::llround(-st.TZONE * 3600);
  j["time_zone"]["hours_west"] = st.TZONE;
  j["time_zone"]["utc_offset"] = iso_offset(standard);
  if (st.KTIDTYP == 0) {
    j["reference_level"] = {{"zero", d.datum.empty() ? "datum of the station's constants (see notes)" : d.datum},
                            {"mean_level", rounded(st.Z0, 4)}};
  } else {
    j["reference_level"] = {{"zero", "slack water; flood positive, ebb negative"}, {"mean_flow", rounded(st.Z0, 4)}};
  }
  j["notes"] = con::cp437_string_to_utf8(st.STANOTES);
  if (!d.source.empty()) j["source_name"] = d.source;
  if (d.offsets) {
    const catalog::SubordinateOffsets& o = *d.offsets;
    const auto minutes = [](const std::optional<double>& m) { return m ? json(*m) : json(nullptr); };
    j["offsets"] = {{"high_minutes", o.high_minutes},
                    {"low_minutes", o.low_minutes},
                    {"slack_flood_minutes", minutes(o.slack_flood_minutes)},
                    {"slack_ebb_minutes", minutes(o.slack_ebb_minutes)},
                    {"high_ratio", rounded(o.high_ratio, 4)},
                    {"low_ratio", rounded(o.low_ratio, 4)},
                    {"high_add", rounded(o.high_add, 4)},
                    {"low_add", rounded(o.low_add, 4)}};
  }
  return j;
}

namespace {

json settings_json(const Job& job) {
  json j;
  j["times"] = job.clock.label();
  j["daylight_time"] = job.clock.is_daylight();
  j["utc"] = job.clock.is_utc();
  j["time_zone"] = job.clock.zone() ? json(job.clock.zone()->name()) : json(nullptr);
  j["metric"] = job.metric;
  switch (job.report) {
    case Report::HighsLows:
    case Report::Hourly: j["one_per_line"] = job.one_per_line; break;
    case Report::Extremes: j["each_record"] = job.each_record; break;
    case Report::At:
      j["interval_minutes"] = job.interval;
      j["count"] = job.count;
      break;
    case Report::Plot: j["sample_minutes"] = job.sample_minutes; break;
    default: break;
  }
  if (job.report == Report::Events || job.events.any_besides_extremes()) {
    j["slack"] = job.events.slack;
    j["crossings"] = job.events.levels;
    j["sun"] = job.events.sun;
    j["moon"] = job.events.moon;
  }
  return j;
}

}  // namespace

std::string title_of(const Job& job) {
  return shown_name(job) + " (" + (job.details.key.empty() ? job.file : job.details.key) + ")";
}

std::string datum_words(const Job& job) {
  const Station st = report_station(job);
  if (st.KTIDTYP != 0) return "currents in " + units_of(st) + ", flood positive";
  return "heights in " + units_of(st) + " above " + (job.details.datum.empty() ? "the station's datum" : job.details.datum);
}

std::string station_name(const Station& st) { return con::cp437_string_to_utf8(sf::name_line_name(st.STANAME)); }

Result compute(const Job& job) {
  Result r;
  if (job.report == Report::Factors) {
    r.factors = factors(job);
  } else {
    r.rows = rows_of(job);
  }
  return r;
}

std::string csv_header(Report report) {
  if (report == Report::Factors)
    return csv_line({"station", "constituent", "amplitude", "epoch", "equilibrium_argument", "node_factor", "speed",
                     "units"});
  std::vector<std::string> fields = {"station", "time", "kind", "value", "units"};
  if (has_rates(report)) {
    fields.push_back("rate");
    fields.push_back("acceleration");
  }
  if (report == Report::Now) fields.push_back("state");
  fields.push_back("datum");
  return csv_line(fields);
}

std::string csv_lines(const Job& job, const Result& result) {
  const Station st = report_station(job);
  const std::string units = units_of(st);
  std::string out;
  for (const Factor& f : result.factors)
    out += csv_line({job.file, f.name, number("%.4f", f.amplitude), number("%.2f", f.epoch), number("%.4f", f.argument),
                     number("%.5f", f.node_factor), number("%.7f", f.speed), units});
  for (size_t i = 0; i < result.rows.size(); ++i) {
    const Row& r = result.rows[i];
    std::vector<std::string> fields = {job.file, iso_time(r.instant, job.clock, "GRG"), kind_name(r.kind),
                                       has_value(r.kind) ? value_text(told_value(r)) : "", has_value(r.kind) ? units : ""};
    if (has_rates(job.report)) {
      fields.push_back(value_text(r.rate));
      fields.push_back(value_text(r.acceleration));
    }
    if (job.report == Report::Now) fields.push_back(i == 0 ? state_of(st, r) : "");
    fields.push_back(st.KTIDTYP == 0 && has_value(r.kind) ? job.details.datum : "");
    out += csv_line(fields);
  }
  return out;
}

json json_report(const Job& job, const Result& result) {
  const Station st = report_station(job);
  json j;
  j["station"] = station_json(job, st);
  j["report"] = report_name(job.report);
  j["range"] = {{"from", iso_date(job.start)},
                {"to", iso_date(job.end)},
                {"calendar", calendar_name(job.start)},
                {"start", iso_time(job.clock.instant_of_frame(job.start.JD), job.clock, "GRG")},
                {"end", iso_time(range_end(job), job.clock, "GRG")}};
  j["settings"] = settings_json(job);
  if (job.report == Report::Factors) {
    json list = json::array();
    for (const Factor& f : result.factors)
      list.push_back({{"constituent", f.name},
                      {"amplitude", rounded(f.amplitude, 4)},
                      {"epoch", rounded(f.epoch, 2)},
                      {"equilibrium_argument", rounded(f.argument, 4)},
                      {"node_factor", rounded(f.node_factor, 5)},
                      {"speed", rounded(f.speed, 7)}});
    j["constituents"] = list;
    return j;
  }
  json rows = json::array();
  for (size_t i = 0; i < result.rows.size(); ++i) {
    const Row& r = result.rows[i];
    json row;
    row["time"] = iso_time(r.instant, job.clock, "GRG");
    row["kind"] = kind_name(r.kind);
    row["value"] = has_value(r.kind) ? json(rounded(told_value(r), kValueDecimals)) : json(nullptr);
    if (has_rates(job.report)) {
      row["rate"] = rounded(r.rate, kValueDecimals);
      row["acceleration"] = rounded(r.acceleration, kValueDecimals);
    }
    if (job.report == Report::Now && i == 0) row["state"] = state_of(st, r);
    // At a subordinate station a value between extremes is interpolated
    // between its shifted extremes, not computed from constants.
    if (job.details.offsets && r.kind == Kind::Value) row["interpolated"] = true;
    rows.push_back(row);
  }
  j["rows"] = rows;
  return j;
}

std::string now_text(const Job& job, const Result& result) {
  const Station st = report_station(job);
  const std::string units = units_of(st);
  std::string out = title_of(job) + "\n";
  for (size_t i = 0; i < result.rows.size(); ++i) {
    const Row& r = result.rows[i];
    const bool slack = r.kind == Kind::SlackBeforeFlood || r.kind == Kind::SlackBeforeEbb;
    const std::string what = i == 0 ? "now" : slack ? "next slack" : std::string("next ") + kind_name(r.kind);
    std::string line = "  " + what + std::string(12 - std::min<size_t>(11, what.size()), ' ') +
                       iso_time(r.instant, job.clock, job.start.CAL) + number("%9.2f", told_value(r)) + " " + units;
    if (i == 0) line += "  " + state_of(st, r);
    if (slack) line += r.kind == Kind::SlackBeforeFlood ? "  before flood" : "  before ebb";
    out += line + "\n";
  }
  return out;
}

double picture_sample_minutes(double days) {
  constexpr double kMinutes = 6, kMostSamples = 8000;
  return std::max(kMinutes, std::ceil(days * 24 * 60 / kMostSamples));
}

std::string picture_bytes(const Job& job, bool png) {
  const Station st = report_station(job);
  picture::Curve c;
  c.title = shown_name(job);
  c.datum_label = job.details.datum;
  c.credit = catalog::credit_line(job.details.license);
  c.units = units_of(st);
  c.current = st.KTIDTYP != 0;
  c.utc_offset_seconds = static_cast<int>(job.clock.frame_offset());
  if (const auto& zone = job.clock.zone()) {
    c.offset_at = [zone](double t) { return static_cast<int>(zone->offset_at(static_cast<long long>(std::floor(t)))); };
    c.zone_label = zone->name();
  } else if (job.clock.is_utc()) {
    c.zone_label = "UTC";
  }
  for (const Row& r : samples(job)) c.samples.push_back({r.instant, r.value});
  for (const Row& r : highs_lows(job))
    c.extremes.push_back({r.instant, r.value, r.kind == Kind::High || r.kind == Kind::Flood || r.kind == Kind::MinEbb,
                          r.kind == Kind::MinFlood || r.kind == Kind::MinEbb ? event_words(r, st, 2) : ""});

  // Slack water at a current station and the crossings of the levels asked
  // for, marked on the curve; the nights shaded where the station has a
  // position. The sun's events reach a day either side, so that a night
  // across the range's ends is whole.
  Job events = job;
  events.report = Report::Events;
  events.events = {.extremes = false, .slack = st.KTIDTYP != 0, .sun = false, .moon = false,
                   .levels = job.events.levels};
  for (const Row& r : event_rows(events)) c.marks.push_back({r.instant, r.value});
  if (sf::name_line_position(st.STANAME)) {
    Job sky = job;
    sky.report = Report::Events;
    sky.events = {.extremes = false, .slack = false, .sun = true, .moon = false, .levels = {}};
    sky.start.JD -= 1;
    JDTODATE(sky.start);
    sky.end.JD += 1;
    JDTODATE(sky.end);
    double dusk = 0;
    bool after_dusk = false;
    const std::vector<Row> sun = event_rows(sky);
    for (const Row& r : sun) {
      if (r.kind == Kind::Sunset) {
        dusk = r.instant;
        after_dusk = true;
      } else if (r.kind == Kind::Sunrise) {
        if (after_dusk) c.nights.push_back({dusk, r.instant});
        after_dusk = false;
      } else if (r.kind == Kind::PolarNight) {
        c.nights.push_back({r.instant, r.instant + kSecondsPerDay});
      }
    }
    if (after_dusk) c.nights.push_back({dusk, range_end(sky)});
  }
  return picture::render(c, png ? picture::Format::png : picture::Format::svg, job.width, job.height);
}

}  // namespace reports
