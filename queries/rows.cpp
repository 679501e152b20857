#include "queries/rows.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

#include "base/numbers.h"
#include "catalog/offset_method.h"
#include "engine/evaluation.h"
#include "engine/finder.h"
#include "engine/records.h"
#include "engine/roots.h"
#include "engine/search.h"
#include "engine/series.h"
#include "engine/sun_moon.h"
#include "engine/tide_events.h"
#include "engine/units.h"
#include "stationfile/stationfile.h"

namespace reports {

namespace {

constexpr double kDegree = 0.017453292519943295;  // radians per degree

// The kind of an extreme the finder found (sign -1 a maximum) of this
// value: at a current station a maximum while the water ebbs is a min ebb,
// a minimum while it floods a min flood.
Kind extreme_kind(const Station& st, int sign, double value) {
  const bool current = st.KTIDTYP != 0;
  if (sign < 0) return !current ? Kind::High : value < 0 ? Kind::MinEbb : Kind::Flood;
  return !current ? Kind::Low : value > 0 ? Kind::MinFlood : Kind::Ebb;
}

Row row_at(const Job& job, double jd, Kind kind, const double* hres) {
  return {job.clock.instant_of_frame(jd), kind, hres[1], hres[2], hres[3]};
}

double range_end_frame(const Job& job) { return frame_jd_of_civil(job, job.end.JD + 1.0); }

// Slack water and level crossings are refined to a hundredth of a second.
constexpr double kEventTolerance = 0.01 / kSecondsPerDay;  // days

// The crossings of a level between turns at frame Julian days, as rows: at
// level 0 of a current station slack water, else the water rising or
// falling through the level.
void add_crossings(const Job& job, Prepared& p, const std::vector<tide_events::Turn>& turns, double level,
                   bool slack, std::vector<Row>& rows) {
  const auto value_at = [&](double jd) { return p.value_at(jd); };
  for (const tide_events::Crossing& c : tide_events::level_crossings(turns, level, value_at, kEventTolerance)) {
    p.evaluate_at(c.t);
    const Kind kind = slack ? (c.rising ? Kind::SlackBeforeFlood : Kind::SlackBeforeEbb)
                            : (c.rising ? Kind::RisingThrough : Kind::FallingThrough);
    Row r = row_at(job, c.t, kind, p.E.HRES);
    r.value = level;
    rows.push_back(r);
  }
}

// An extreme of the finder refined to the zero of the rate: bracketed
// within a few minutes of the finder's time (its steps stop below 18
// seconds), else left as the finder gave it.
Row refined_extreme(const Job& job, Prepared& p, const Row& found) {
  const double jd = job.clock.frame_jd(found.instant);
  const auto rate_at = [&](double t) {
    p.evaluate_at(t);
    return p.E.HRES[2];
  };
  for (const double half : {3.0, 15.0}) {  // minutes
    const double a = jd - half / 1440.0, b = jd + half / 1440.0;
    const double ra = rate_at(a), rb = rate_at(b);
    if ((ra < 0) == (rb < 0)) continue;
    p.evaluate_at(roots::refine_root(rate_at, a, ra, b, rb, kEventTolerance));
    return row_at(job, p.jd(), found.kind, p.E.HRES);
  }
  return found;
}

Kind sky_kind(sky::SkyKind k) {
  switch (k) {
    case sky::SkyKind::Sunrise: return Kind::Sunrise;
    case sky::SkyKind::Sunset: return Kind::Sunset;
    case sky::SkyKind::Moonrise: return Kind::Moonrise;
    case sky::SkyKind::Moonset: return Kind::Moonset;
    case sky::SkyKind::NewMoon: return Kind::NewMoon;
    case sky::SkyKind::FirstQuarter: return Kind::FirstQuarter;
    case sky::SkyKind::FullMoon: return Kind::FullMoon;
    case sky::SkyKind::LastQuarter: break;
  }
  return Kind::LastQuarter;
}

double jd_ut_of(double instant) { return instant / kSecondsPerDay + kUnixEpochJd; }

// The sun's and the moon's events at the station over [from, to) (frame
// Julian days), and a row at 0 h of each day on which the sun neither
// rises nor sets, saying whether it stays up or down.
void add_sky(const Job& job, const Station& st, double from, double to, std::vector<Row>& rows) {
  const std::optional<sf::Position> position = sf::name_line_position(st.STANAME);
  if (!position) throw std::runtime_error("the station's name line gives no position for the sun and the moon");
  const sky::Place place{position->latitude, position->longitude};
  const double jd_from = jd_ut_of(job.clock.instant_of_frame(from)), jd_to = jd_ut_of(job.clock.instant_of_frame(to));
  const auto add = [&](const std::vector<sky::SkyEvent>& events) {
    for (const sky::SkyEvent& e : events)
      rows.push_back({(e.jd - kUnixEpochJd) * kSecondsPerDay, sky_kind(e.kind), 0, 0, 0});
  };
  if (job.events.sun) {
    const std::vector<sky::SkyEvent> sun = sky::sun_rise_set(place, jd_from, jd_to);
    add(sun);
    // The days without a sunrise or sunset.
    for (double day = job.start.JD; day <= job.end.JD; day += 1.0) {
      const double a = job.clock.instant_of_frame(frame_jd_of_civil(job, day));
      const double b = job.clock.instant_of_frame(frame_jd_of_civil(job, day + 1.0));
      const bool crossed = std::any_of(sun.begin(), sun.end(), [&](const sky::SkyEvent& e) {
        const double t = (e.jd - kUnixEpochJd) * kSecondsPerDay;
        return t >= a && t < b;
      });
      if (crossed) continue;
      const bool up = sky::sun_limb_altitude(place, jd_ut_of(a)) > 0;
      rows.push_back({a, up ? Kind::PolarDay : Kind::PolarNight, 0, 0, 0});
    }
  }
  if (job.events.moon) {
    add(sky::moon_rise_set(place, jd_from, jd_to));
    add(sky::moon_phases(jd_from, jd_to));
  }
}

}  // namespace

void Prepared::evaluate_many(const double* jd, std::size_t count, double* out, int index) {
  constexpr std::size_t kRun = 256;
  double thrs[kRun], values[kRun], rates[kRun];
  std::size_t i = 0;
  while (i < count) {
    // A run of days on one table date, the first always taken.
    use_tables_of(jd[i]);
    std::size_t m = 0;
    do {
      thrs[m] = (jd[i + m] - DCUR.JD) * 24.0;
      ++m;
    } while (m < kRun && i + m < count && tables_date(jd[i + m]) == DCUR.JD);
    HGHTMANY(E, dsthrs, station, thrs, m, values, index == 2 ? rates : nullptr);
    const double* chosen = index == 2 ? rates : values;
    std::copy(chosen, chosen + m, out + i);
    evaluations += m;
    i += m;
  }
}

double frame_jd_of_civil(const Job& job, double jd) {
  const auto& zone = job.clock.zone();
  if (!zone) return jd;
  const long long civil = std::llround((jd - kUnixEpochJd) * kSecondsPerDay);
  const long long offset = zone->offset_at(zone->instant_of_civil(civil));
  return jd + static_cast<double>(job.clock.frame_offset() - offset) / kSecondsPerDay;
}

namespace {

// The days before and after a subordinate station's range over which its
// reference's events are found: more than the largest time offset.
constexpr int kOffsetMarginDays = 2;

DATEREC days_from(DATEREC d, int days) {
  d.DA = static_cast<int16_t>(d.DA + days);
  DATETOJD(d);
  return d;
}

// The subordinate's offsets in the report's units (its additions are in
// the record's, where --metric or --feet gives the other).
catalog::SubordinateOffsets report_offsets(const Job& job) { return *report_details(job).offsets; }

Kind kind_of_event(const Station& st, catalog::EventKind k) {
  if (k == catalog::EventKind::MinFlood) return Kind::MinFlood;
  if (k == catalog::EventKind::MinEbb) return Kind::MinEbb;
  return k == catalog::EventKind::High ? (st.KTIDTYP == 0 ? Kind::High : Kind::Flood)
                                       : (st.KTIDTYP == 0 ? Kind::Low : Kind::Ebb);
}

bool is_extreme(const catalog::Event& e) {
  return e.kind != catalog::EventKind::SlackFlood && e.kind != catalog::EventKind::SlackEbb;
}

// The values of the rows replaced by those interpolated between the events.
std::vector<Row> interpolated(const std::vector<catalog::Event>& events, std::vector<Row> rows) {
  for (Row& r : rows) {
    const std::optional<catalog::Interpolated> v = catalog::interpolate(events, r.instant);
    r.value = v ? v->value : std::nan("");
    r.rate = v ? v->rate : std::nan("");
    r.acceleration = v ? v->acceleration : std::nan("");
  }
  return rows;
}

// The job at its reference station: the same constants, without offsets.
Job reference_job(const Job& job) {
  Job ref = job;
  ref.details.offsets.reset();
  return ref;
}

}  // namespace

std::vector<catalog::Event> reference_events(const Job& job) {
  Job ref = reference_job(job);
  ref.start = days_from(job.start, -kOffsetMarginDays);
  ref.end = days_from(job.end, kOffsetMarginDays);
  ref.clock = job.clock;
  const Station st = report_station(ref);
  std::vector<catalog::Event> events;
  for (const Row& r : highs_lows(ref)) {
    const catalog::EventKind kind = r.kind == Kind::MinFlood ? catalog::EventKind::MinFlood
                                    : r.kind == Kind::MinEbb ? catalog::EventKind::MinEbb
                                    : (r.kind == Kind::High || r.kind == Kind::Flood) ? catalog::EventKind::High
                                                                                     : catalog::EventKind::Low;
    events.push_back({r.instant, kind, r.value});
  }
  if (st.KTIDTYP == 0) return events;
  // A current's slacks: where it turns between a flood and an ebb, found as
  // every other report's slack water is, refined to a hundredth of a second.
  Prepared p(ref);
  const auto value_at = [&](double instant) {
    return p.value_at(ref.clock.frame_jd(instant));
  };
  std::vector<tide_events::Turn> turns;
  for (const catalog::Event& e : events) turns.push_back({e.instant, e.value});
  std::vector<catalog::Event> with_slacks = events;
  for (const tide_events::Crossing& c : tide_events::level_crossings(turns, 0.0, value_at, 0.01))
    with_slacks.push_back({c.t, c.rising ? catalog::EventKind::SlackFlood : catalog::EventKind::SlackEbb, 0});
  std::stable_sort(with_slacks.begin(), with_slacks.end(),
                   [](const catalog::Event& a, const catalog::Event& b) { return a.instant < b.instant; });
  return with_slacks;
}

std::vector<catalog::Event> subordinate_events(const Job& job) {
  return catalog::offset_events(reference_events(job), report_offsets(job));
}

bool values_fit_reports(const Station& station) {
  // No node factor reaches 3; the rates and accelerations stay within the
  // columns as long as the values do.
  constexpr double kLargestNodeFactor = 3;
  if (!std::isfinite(station.TZONE)) return false;
  double bound = std::fabs(station.Z0);
  for (size_t i = 0; i < station.AMP.size(); ++i) {
    if (!std::isfinite(station.EPOCH[i])) return false;
    bound += kLargestNodeFactor * std::fabs(station.AMP[i]);
  }
  return std::isfinite(bound) && bound < kLargestValue;
}

const char* kind_name(Kind kind) {
  switch (kind) {
    case Kind::High: return "high";
    case Kind::Low: return "low";
    case Kind::Flood: return "flood";
    case Kind::Ebb: return "ebb";
    case Kind::Range: return "range";
    case Kind::SlackBeforeFlood: return "slack_before_flood";
    case Kind::SlackBeforeEbb: return "slack_before_ebb";
    case Kind::RisingThrough: return "rising_through";
    case Kind::FallingThrough: return "falling_through";
    case Kind::MinFlood: return "min_flood";
    case Kind::MinEbb: return "min_ebb";
    case Kind::Sunrise: return "sunrise";
    case Kind::Sunset: return "sunset";
    case Kind::Moonrise: return "moonrise";
    case Kind::Moonset: return "moonset";
    case Kind::NewMoon: return "new_moon";
    case Kind::FirstQuarter: return "first_quarter";
    case Kind::FullMoon: return "full_moon";
    case Kind::LastQuarter: return "last_quarter";
    case Kind::PolarDay: return "polar_day";
    case Kind::PolarNight: return "polar_night";
    case Kind::Value: break;
  }
  return "value";
}

bool has_value(Kind kind) { return kind < Kind::Sunrise; }

bool is_extreme_kind(Kind kind) {
  return kind == Kind::High || kind == Kind::Low || kind == Kind::Flood || kind == Kind::Ebb || kind == Kind::MinFlood ||
         kind == Kind::MinEbb;
}

double told_value(const Row& r) {
  if (r.kind == Kind::MinFlood || r.kind == Kind::MinEbb) return std::fabs(r.value);
  return r.value;
}

Station report_station(const Job& job) {
  Station st = job.station;
  if (job.metric && st.KTIDTYP == 0 && st.UNITS != "METRIC") switch_units(st);
  if (job.feet && st.KTIDTYP == 0 && st.UNITS == "METRIC") switch_units(st);
  return st;
}

catalog::StationDetails report_details(const Job& job) {
  catalog::StationDetails d = job.details;
  const Station shown = report_station(job);
  if (shown.UNITS != job.station.UNITS && shown.KTIDTYP == 0) {
    const double factor = shown.UNITS == "METRIC" ? kMetresPerFoot : 1 / kMetresPerFoot;
    for (catalog::Datum& datum : d.datums) datum.height *= factor;
    if (d.offsets) {
      d.offsets->high_add *= factor;
      d.offsets->low_add *= factor;
    }
  }
  d.units = units_of(shown);
  return d;
}

std::string units_of(const Station& st) { return catalog::station_units(st); }

std::string station_kind(const Station& st) { return catalog::station_kind(st); }

double range_end(const Job& job) { return job.clock.instant_of_frame(range_end_frame(job)); }

std::vector<Row> highs_lows(const Job& job, std::uint64_t* evaluations) {
  const Station st = report_station(job);
  if (job.details.offsets) {
    // The subordinate's shifted extremes from the range's start to the first
    // at or after its end.
    const double from = job.clock.instant_of_frame(job.start.JD), until = range_end(job);
    std::vector<Row> rows;
    for (const catalog::Event& e : subordinate_events(job)) {
      if (!is_extreme(e) || e.instant < from) continue;
      rows.push_back({e.instant, kind_of_event(st, e.kind), e.value, 0, 0});
      if (e.instant >= until) break;
    }
    return rows;
  }
  const double end = range_end_frame(job);
  ExtremeSearch search(st, job.start,
                       {.end_jd = end,
                        .limit_jd = end + report::kFinderReachDays,
                        .dsthrs = job.clock.dsthrs(),
                        .threads = job.search_threads});
  std::vector<Row> rows;
  while (const std::optional<FoundExtreme> found = search.next()) {
    rows.push_back(row_at(job, found->jd, extreme_kind(st, found->sign, found->hres[1]), found->hres));
    if (found->jd >= end) break;
  }
  if (evaluations) *evaluations += search.evaluations();
  // Each extreme to the second: the zero of the rate near the finder's
  // result, on the fixed calendar's tables.
  Prepared p(job);
  for (Row& r : rows) r = refined_extreme(job, p, r);
  if (evaluations) *evaluations += p.evaluations;
  return rows;
}

std::vector<Row> extreme_records(const Job& job) {
  Prepared p(job);
  p.evaluate_at(job.start.JD);
  ExtremeRecords records;
  records.previous = p.E.HRES[1];
  // The search examines the extremes up to the first one at or after 0 h of
  // its end date.
  const double end = frame_jd_of_civil(job, job.end.JD);
  ExtremeSearch search(p.station, job.start,
                       {.end_jd = end,
                        .limit_jd = end + report::kFinderReachDays,
                        .dsthrs = p.dsthrs,
                        .threads = job.search_threads});
  std::optional<Row> high, low, range;
  std::vector<Row> rows;
  while (const std::optional<FoundExtreme> found = search.next()) {
    const RecordsSet set = note_extreme(records, found->hres[1]);
    const Row at = row_at(job, found->jd, found->sign < 0 ? (p.station.KTIDTYP == 0 ? Kind::High : Kind::Flood)
                                                          : (p.station.KTIDTYP == 0 ? Kind::Low : Kind::Ebb),
                          found->hres);
    const auto take = [&](std::optional<Row>& record, Kind kind, double value) {
      record = at;
      record->kind = kind;
      record->value = value;
      if (job.each_record) rows.push_back(*record);
    };
    if (set.high) take(high, p.station.KTIDTYP == 0 ? Kind::High : Kind::Flood, records.high);
    if (set.low) take(low, p.station.KTIDTYP == 0 ? Kind::Low : Kind::Ebb, records.low);
    if (set.range) take(range, Kind::Range, records.range);
    if (found->jd >= end) break;
  }
  if (!job.each_record) {
    for (const std::optional<Row>& r : {high, low, range})
      if (r) rows.push_back(*r);
  }
  return rows;
}

std::vector<Row> hourly_values(const Job& job) {
  if (job.details.offsets) return interpolated(subordinate_events(job), hourly_values(reference_job(job)));
  Prepared p(job);
  const double end = range_end_frame(job);
  std::vector<Row> rows;
  for (long hour = 0;; ++hour) {
    const double jd = job.start.JD + static_cast<double>(hour) / 24.0;
    p.evaluate_at(jd);
    rows.push_back(row_at(job, jd, Kind::Value, p.E.HRES));
    if (job.start.JD + static_cast<double>(hour + 1) / 24.0 >= end) break;
  }
  return rows;
}

std::vector<Row> given_values(const Job& job) {
  if (job.details.offsets) return interpolated(subordinate_events(job), given_values(reference_job(job)));
  Prepared p(job);
  DATEREC date = job.at_date;
  int hour = job.at_hour;
  double minutes = job.at_minutes;
  std::vector<Row> rows;
  for (int n = 0; n < job.count; ++n) {
    const double jd = date.JD + (hour + minutes / 60.0) / 24.0;
    p.evaluate_at(jd);
    rows.push_back(row_at(job, jd, Kind::Value, p.E.HRES));
    if (job.interval > 0) report::next_given_time(date, hour, minutes, job.interval);
  }
  return rows;
}

std::vector<Row> now_rows(const Job& job) {
  if (job.details.offsets) {
    const Station st = report_station(job);
    const std::vector<catalog::Event> events = subordinate_events(job);
    std::vector<Row> rows = interpolated(events, {now_rows(reference_job(job)).front()});
    for (const catalog::Event& e : events) {
      if (rows.size() == 3) break;
      if (is_extreme(e) && e.instant > rows.front().instant) rows.push_back({e.instant, kind_of_event(st, e.kind), e.value, 0, 0});
    }
    if (st.KTIDTYP != 0) {
      // The next slack water, in its place among the extremes, as at a
      // reference current: the offset method's first slack after now.
      const catalog::Event* slack = nullptr;
      for (const catalog::Event& e : events)
        if (!is_extreme(e) && e.instant > rows.front().instant && (!slack || e.instant < slack->instant)) slack = &e;
      if (slack) {
        const Kind kind = slack->kind == catalog::EventKind::SlackFlood ? Kind::SlackBeforeFlood : Kind::SlackBeforeEbb;
        const auto at = std::find_if(rows.begin() + 1, rows.end(), [&](const Row& r) { return r.instant > slack->instant; });
        rows.insert(at, Row{slack->instant, kind, 0, 0, 0});
      }
    }
    return rows;
  }
  Prepared p(job);
  const double now = job.at_date.JD + (job.at_hour + job.at_minutes / 60.0) / 24.0;
  p.evaluate_at(now);
  std::vector<Row> rows = {row_at(job, now, Kind::Value, p.E.HRES)};
  std::vector<tide_events::Turn> turns = {{now, p.E.HRES[1]}};
  const double limit = now + report::kFinderReachDays;
  int EXTSGN = -con::sign_of(p.E.HRES[2]);
  // The finder walks on from now; its extremes are then refined.
  std::vector<Row> found;
  for (int n = 0; n < 2; ++n) {
    if (!find_next_extreme({p.E, p.DCUR, p.station, p.dsthrs}, EXTSGN, limit)) break;
    found.push_back(row_at(job, p.jd(), extreme_kind(p.station, EXTSGN, p.E.HRES[1]), p.E.HRES));
    EXTSGN = -EXTSGN;
  }
  for (const Row& r : found) {
    rows.push_back(refined_extreme(job, p, r));
    turns.push_back({job.clock.frame_jd(rows.back().instant), rows.back().value});
  }
  if (p.station.KTIDTYP != 0) {
    // The next slack water, in its place among the extremes.
    std::vector<Row> slack;
    add_crossings(job, p, turns, 0.0, true, slack);
    if (!slack.empty()) {
      const auto at = std::find_if(rows.begin() + 1, rows.end(), [&](const Row& r) { return r.instant > slack[0].instant; });
      rows.insert(at, slack[0]);
    }
  }
  return rows;
}

namespace {

// A subordinate station's events: those of the offset method (its
// reference's highs and lows and slack water shifted by the record's
// offsets) that fall in the range, and its sun and moon.
std::vector<Row> subordinate_event_rows(const Job& job) {
  if (!job.events.levels.empty())
    throw std::runtime_error("a subordinate station has no curve of its own between its highs and lows: no level crossings");
  const Station st = report_station(job);
  const double from = job.clock.instant_of_frame(job.start.JD), to = range_end(job);
  std::vector<Row> rows;
  for (const catalog::Event& e : subordinate_events(job)) {
    if (e.instant < from || e.instant >= to) continue;
    Row r;
    r.instant = e.instant;
    r.value = e.value;
    switch (e.kind) {
      case catalog::EventKind::High:
      case catalog::EventKind::Low:
      case catalog::EventKind::MinFlood:
      case catalog::EventKind::MinEbb:
        if (!job.events.extremes) continue;
        r.kind = kind_of_event(st, e.kind);
        break;
      case catalog::EventKind::SlackFlood:
        if (!job.events.slack) continue;
        r.kind = Kind::SlackBeforeFlood;
        break;
      case catalog::EventKind::SlackEbb:
        if (!job.events.slack) continue;
        r.kind = Kind::SlackBeforeEbb;
        break;
    }
    rows.push_back(r);
  }
  if (job.events.sun || job.events.moon) {
    Prepared p(job);
    add_sky(job, p.station, p.DCUR.JD, range_end_frame(job), rows);
  }
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.instant < b.instant; });
  return rows;
}

}  // namespace

std::vector<Row> event_rows(const Job& job, std::uint64_t* evaluations) {
  if (job.details.offsets && job.report != Report::HighsLows) return subordinate_event_rows(job);
  const bool keep_last = job.report == Report::HighsLows;
  const std::vector<Row> extremes = highs_lows(job, evaluations);
  Prepared p(job);
  const double start = p.DCUR.JD, end = range_end_frame(job);
  std::vector<Row> rows;
  for (const Row& r : extremes) {
    if (!job.events.extremes || (!keep_last && job.clock.frame_jd(r.instant) >= end)) continue;
    rows.push_back(r);
  }

  // The extremes bracket the crossings: the curve runs from the start of
  // the range to the first extreme, then from extreme to extreme.
  std::vector<tide_events::Turn> turns = {{start, p.value_at(start)}};
  for (const Row& r : extremes) turns.push_back({job.clock.frame_jd(r.instant), r.value});
  std::vector<Row> crossings;
  if (job.events.slack && p.station.KTIDTYP != 0) add_crossings(job, p, turns, 0.0, true, crossings);
  for (const double level : job.events.levels) add_crossings(job, p, turns, level, false, crossings);
  for (const Row& r : crossings)
    if (job.clock.frame_jd(r.instant) < end) rows.push_back(r);
  if (evaluations) *evaluations += p.evaluations;

  if (job.events.sun || job.events.moon) add_sky(job, p.station, start, end, rows);
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.instant < b.instant; });
  return rows;
}

std::vector<Row> samples(const Job& job) {
  if (job.details.offsets) return interpolated(subordinate_events(job), samples(reference_job(job)));
  Prepared p(job);
  const double end = range_end_frame(job);
  const double step = job.sample_minutes / (24.0 * 60.0);  // days
  std::vector<Row> rows;
  for (long k = 0;; ++k) {
    const double jd = std::min(job.start.JD + static_cast<double>(k) * step, end);
    p.evaluate_at(jd);
    rows.push_back(row_at(job, jd, Kind::Value, p.E.HRES));
    if (jd >= end) break;
  }
  return rows;
}

std::vector<Factor> factors(const Job& job) {
  const Prepared p(job);
  std::vector<Factor> out;
  for (size_t i = 0; i < p.station.CLIST.size() && i < 64; ++i) {
    const int k = p.station.CLIST[i];
    out.push_back({p.E.CNAME[k], p.station.AMP[k], p.station.EPOCH[k], p.E.EQARG[k] / kDegree, p.E.FNODE[k],
                   p.E.SPEED[k] / kDegree});
  }
  return out;
}

std::vector<Row> rows_of(const Job& job) {
  switch (job.report) {
    case Report::HighsLows: return job.events.any_besides_extremes() ? event_rows(job) : highs_lows(job);
    case Report::Events:
    case Report::Month: return event_rows(job);
    case Report::Extremes: return extreme_records(job);
    case Report::Hourly: return hourly_values(job);
    case Report::At: return given_values(job);
    case Report::Now: return now_rows(job);
    case Report::Plot: return samples(job);
    case Report::Factors:
    case Report::Datums: break;
  }
  return {};
}

}  // namespace reports
