/*
 * Turns a job into rows by driving the tide engine: rows_of picks a walk, the walk readies the
 * station and evaluates or searches through the range, and row_at makes each result a row. Inside
 * the walks times are Julian days in the clock's frame, which row_at and range_end convert to
 * seconds since 1970. Point evaluations share one mutable Engine, THRS holding the time and HRES
 * the result, so a result has to be copied into a row before the next evaluation. highs_lows and
 * extreme_records take their extremes from an ExtremeSearch instead.
 */
#include "cli/rows.h"

#include <cmath>
#include <optional>

#include "base/numbers.h"
#include "engine/evaluation.h"
#include "engine/finder.h"
#include "engine/records.h"
#include "engine/search.h"
#include "engine/units.h"
#include "korvel/report_io.h"

namespace reports {

namespace {

constexpr double kDegree = 0.017453292519943295;  // radians per degree

// The engine readied for the station at 0 h of the range's start, as the
// menu leaves it before a report.
struct Prepared {
  // The walks keep DCUR at the range's start and express later times as hours after it, however
  // many days they span.
  explicit Prepared(const Job& job) : station(report_station(job)), DCUR(job.start), dsthrs(job.clock.dsthrs()) {
    LOADTBL(E);
    ASTROEL(E, DCUR.JD);
    CONPREP(E, station);
  }
  // Evaluates at THRS hours after 0 h of DCUR.
  void evaluate(double thrs) {
    E.THRS = thrs;
    HGHTCALC(E, DCUR, dsthrs, station);
  }
  // The frame Julian day of the last evaluation.
  double jd() const { return DCUR.JD + E.THRS / 24.0; }

  Station station;
  Engine E;
  DATEREC DCUR;
  double dsthrs;
};

// A negative sign marks a maximum. Flood is the positive direction of a current, so its maximum is
// a flood and its minimum an ebb.
Kind extreme_kind(const Station& st, int sign) {
  const bool current = st.KTIDTYP != 0;
  if (sign < 0) return current ? Kind::Flood : Kind::High;
  return current ? Kind::Ebb : Kind::Low;
}

// jd must be a frame Julian day, not a civil one; hres is read from index 1 as value, rate,
// acceleration.
Row row_at(const Job& job, double jd, Kind kind, const double* hres) {
  return {job.clock.instant_of_frame(jd), kind, hres[1], hres[2], hres[3]};
}

// The frame Julian day of 0 h of a date's civil time: the date's own
// Julian day unless a zone's offset differs there from the frame's.
double frame_jd_of_civil(const Job& job, double jd) {
  const auto& zone = job.clock.zone();
  if (!zone) return jd;
  // Rounding to whole seconds removes the small error a Julian day carries as a double.
  const long long civil = std::llround((jd - kUnixEpochJd) * kSecondsPerDay);
  const long long offset = zone->offset_at(zone->instant_of_civil(civil));
  // With a frame at UTC-5 and a zone at UTC-4 on that date, (-18000 + 14400) / 86400 is -1/24 day:
  // civil midnight falls at 23 h of the previous day in the frame.
  return jd + static_cast<double>(job.clock.frame_offset() - offset) / kSecondsPerDay;
}

// One day is added before the conversion, so the end date is included whole and its closing
// midnight uses the offset in force there.
double range_end_frame(const Job& job) { return frame_jd_of_civil(job, job.end.JD + 1.0); }

}  // namespace

const char* kind_name(Kind kind) {
  switch (kind) {
    case Kind::High: return "high";
    case Kind::Low: return "low";
    case Kind::Flood: return "flood";
    case Kind::Ebb: return "ebb";
    case Kind::Range: return "range";
    case Kind::Value: break;
  }
  return "value";
}

Station report_station(const Job& job) {
  Station st = job.station;
  // Works on a copy, leaving the job's station unchanged. Currents stay in knots, and a station
  // already in METRIC is not switched again.
  if (job.metric && st.KTIDTYP == 0 && st.UNITS != "METRIC") switch_units(st);
  return st;
}

std::string units_of(const Station& st) {
  if (st.KTIDTYP != 0) return "kn";
  return st.UNITS == "METRIC" ? "m" : "ft";
}

std::string station_kind(const Station& st) {
  switch (st.KTIDTYP) {
    case 0: return "tide";
    case 2: return "hydraulic current";
    default: return "current";
  }
}

double range_end(const Job& job) { return job.clock.instant_of_frame(range_end_frame(job)); }

std::vector<Row> highs_lows(const Job& job, std::uint64_t* evaluations) {
  const Station st = report_station(job);
  const double end = range_end_frame(job);
  // The limit lies beyond the end because the closing extreme may come well after it.
  ExtremeSearch search(st, job.start,
                       {.end_jd = end,
                        .limit_jd = end + report::kFinderReachDays,
                        .dsthrs = job.clock.dsthrs(),
                        .threads = job.search_threads});
  std::vector<Row> rows;
  while (const std::optional<FoundExtreme> found = search.next()) {
    rows.push_back(row_at(job, found->jd, extreme_kind(st, found->sign), found->hres));
    if (found->jd >= end) break;
  }
  // Adds to the caller's counter rather than setting it, so one counter can total several jobs.
  if (evaluations) *evaluations += search.evaluations();
  return rows;
}

std::vector<Row> extreme_records(const Job& job) {
  Prepared p(job);
  p.evaluate(0);
  ExtremeRecords records;
  // The value at the start stands in as the previous extreme, as none has been found yet.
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
    const Row at = row_at(job, found->jd, extreme_kind(p.station, found->sign), found->hres);
    // Time, rate and acceleration stay those of the extreme just met; for a range, the value
    // becomes its size. One extreme can set several records and so give several rows.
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
  // The summary keeps the last holder of each record, in the order high, low, range, and omits one
  // never set.
  if (!job.each_record) {
    for (const std::optional<Row>& r : {high, low, range})
      if (r) rows.push_back(*r);
  }
  return rows;
}

std::vector<Row> hourly_values(const Job& job) {
  Prepared p(job);
  const double end = range_end_frame(job);
  std::vector<Row> rows;
  p.E.THRS = 0;
  // THRS advances before the test, so the end itself gets no row: a plain one-day range gives 24
  // rows, 0 h to 23 h.
  do {
    HGHTCALC(p.E, p.DCUR, p.dsthrs, p.station);
    rows.push_back(row_at(job, p.jd(), Kind::Value, p.E.HRES));
    p.E.THRS += 1.0;
  } while (p.jd() < end);
  return rows;
}

std::vector<Row> given_values(const Job& job) {
  Prepared p(job);
  DATEREC date = job.at_date;
  int hour = job.at_hour;
  double minutes = job.at_minutes;
  std::vector<Row> rows;
  for (int n = 0; n < job.count; ++n) {
    // Two days after the start at 6:30 gives 48 + 6 + 0.5 = 54.5 hours.
    p.evaluate((date.JD - p.DCUR.JD) * 24.0 + hour + minutes / 60.0);
    rows.push_back(row_at(job, p.jd(), Kind::Value, p.E.HRES));
    if (job.interval > 0) report::next_given_time(date, hour, minutes, job.interval);
  }
  return rows;
}

std::vector<Row> now_rows(const Job& job) {
  Prepared p(job);
  p.evaluate((job.at_date.JD - p.DCUR.JD) * 24.0 + job.at_hour + job.at_minutes / 60.0);
  std::vector<Row> rows = {row_at(job, p.jd(), Kind::Value, p.E.HRES)};
  const double limit = p.jd() + report::kFinderReachDays;
  // A rising value (positive rate) gives -1, so a maximum is sought first; the sign then flips for
  // the opposite extreme.
  int EXTSGN = -con::sign_of(p.E.HRES[2]);
  for (int n = 0; n < 2; ++n) {
    // Both searches share the limit measured from the given time; a failed one ends the list with
    // fewer rows.
    if (!find_next_extreme({p.E, p.DCUR, p.station, p.dsthrs}, EXTSGN, limit)) break;
    rows.push_back(row_at(job, p.jd(), extreme_kind(p.station, EXTSGN), p.E.HRES));
    EXTSGN = -EXTSGN;
  }
  return rows;
}

std::vector<Row> samples(const Job& job) {
  Prepared p(job);
  const double end = range_end_frame(job);
  const double step = job.sample_minutes / (24.0 * 60.0);  // days
  std::vector<Row> rows;
  for (long k = 0;; ++k) {
    // Each time is computed from k, so rounding does not build up, and clamping puts the last
    // sample exactly on the end. A 50-minute step over one day gives 30 samples, the last at 1440
    // minutes instead of 1450. The step must be positive for the loop to finish.
    const double jd = std::min(job.start.JD + static_cast<double>(k) * step, end);
    p.evaluate((jd - p.DCUR.JD) * 24.0);
    rows.push_back(row_at(job, jd, Kind::Value, p.E.HRES));
    if (jd >= end) break;
  }
  return rows;
}

std::vector<Factor> factors(const Job& job) {
  const Prepared p(job);
  std::vector<Factor> out;
  // CLIST holds indexes into the station's and engine's arrays; at most its first 64 entries are
  // listed.
  for (size_t i = 0; i < p.station.CLIST.size() && i < 64; ++i) {
    const int k = p.station.CLIST[i];
    // The engine keeps arguments and speeds in radians, hence the division; the station's epoch is
    // passed on unchanged.
    out.push_back({p.E.CNAME[k], p.station.AMP[k], p.station.EPOCH[k], p.E.EQARG[k] / kDegree, p.E.FNODE[k],
                   p.E.SPEED[k] / kDegree});
  }
  return out;
}

std::vector<Row> rows_of(const Job& job) {
  switch (job.report) {
    case Report::HighsLows: return highs_lows(job);
    case Report::Extremes: return extreme_records(job);
    case Report::Hourly: return hourly_values(job);
    case Report::At: return given_values(job);
    case Report::Now: return now_rows(job);
    case Report::Plot: return samples(job);
    case Report::Factors: break;
  }
  return {};
}

}  // namespace reports
