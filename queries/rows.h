// The rows of the machine-readable reports, straight from the engine: the
// same walks and the same evaluations as the menu's reports make, without
// the screen or the printed output.
#pragma once
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "catalog/offset_method.h"
#include "engine/evaluation.h"
#include "engine/station.h"
#include "queries/report_job.h"

namespace reports {

// What a row is: a high or low water, a maximum flood or ebb, a value at a
// time, (the extreme search) the largest range between consecutive
// extremes; and the events: slack water before flood and before ebb, the
// water rising or falling through a level, the sun's and the moon's rising
// and setting, the moon's phases, and a day on which the sun stays up
// (polar day) or down (polar night).
enum class Kind {
  High, Low, Flood, Ebb, Value, Range,
  SlackBeforeFlood, SlackBeforeEbb, RisingThrough, FallingThrough,
  MinFlood, MinEbb,  // a current that weakens and strengthens again without turning
  Sunrise, Sunset, Moonrise, Moonset, NewMoon, FirstQuarter, FullMoon, LastQuarter, PolarDay, PolarNight,
};
// "high", "low", "flood", "ebb", "value", "range", "slack_before_flood",
// "slack_before_ebb", "rising_through", "falling_through", "min_flood",
// "min_ebb", "sunrise",
// "sunset", "moonrise", "moonset", "new_moon", "first_quarter",
// "full_moon", "last_quarter", "polar_day", "polar_night".
const char* kind_name(Kind kind);
// Whether a row of the kind has a value of the water (the sun's and the
// moon's have none).
bool has_value(Kind kind);
// Whether the kind is an extreme of the water (high, low, flood, ebb, min
// flood, min ebb).
bool is_extreme_kind(Kind kind);

struct Row {
  double instant = 0;  // seconds since 1970-01-01 00:00 UTC, from the finder's or the evaluation's full time
  Kind kind = Kind::Value;
  double value = 0;         // height above the datum, or current (flood positive)
  double rate = 0;          // per hour
  double acceleration = 0;  // per hour squared
};

// The value a row is told with: a min flood's or min ebb's speed (positive),
// else its value.
double told_value(const Row& r);

// A constituent's factors for the start of the range (menu M).
struct Factor {
  std::string name;
  double amplitude = 0;  // the station's units
  double epoch = 0;      // degrees
  double argument = 0;   // equilibrium argument V0 + u, degrees
  double node_factor = 0;
  double speed = 0;      // degrees per hour
};

// The largest value a report writes. A station whose constants could give
// more (its mean level and every amplitude at the largest node factor), or
// that holds a number that is not finite, has no report: its values would
// not fit the formats' columns, or overflow.
inline constexpr double kLargestValue = 1e9;
bool values_fit_reports(const Station& station);

// The station the report computes on: --metric applied at a tide station.
Station report_station(const Job& job);

// The day the engine's tables are renewed from: 2000-01-01 at 0 h of the
// station's standard time (the engine's reference dates are at 0 h of its
// standard time: the equilibrium arguments are those of midnight).
constexpr double kTablesEpochJd = 2451544.5;

// The engine readied for the station at 0 h of the range's start, as the
// menu leaves it before a report; evaluate_at then evaluates on the tables
// of a fixed calendar. Every row is computed on one, and the library keeps
// one with each station it opens.
struct Prepared {
  explicit Prepared(const Job& job)
      : station(report_station(job)),
        DCUR(job.start),
        dsthrs(job.clock.dsthrs()) {
    LOADTBL(E);
    ASTROEL(E, DCUR.JD);
    CONPREP(E, station);
  }
  // Evaluates at THRS hours after 0 h of DCUR.
  void evaluate(double thrs) {
    E.THRS = thrs;
    HGHTCALC(E, DCUR, dsthrs, station);
    ++evaluations;
  }
  // The frame Julian day of the last evaluation.
  double jd() const { return DCUR.JD + E.THRS / 24.0; }
  // Evaluates at a frame Julian day with the tables renewed every day
  // from a fixed day (kTablesEpochJd), whatever the range and the clock:
  // the same instant has the same value, rate and refined extreme in every
  // report that contains it, and root finding, which goes back and forth,
  // keeps to one curve. (The menu's own tables, and the printed reports,
  // renew every 30 days from the start of the range.)
  void evaluate_at(double jd) {
    use_tables_of(jd);
    evaluate((jd - DCUR.JD) * 24.0);
  }
  // The values (index 1) or rates (index 2) at count frame Julian days,
  // each the same as evaluate_at's; the days on the same tables are
  // evaluated together. Leaves E.HRES as it was.
  void evaluate_many(const double* jd, std::size_t count, double* out, int index);
  // The date of the tables that hold a frame Julian day.
  double tables_date(double jd) const {
    const double standard = jd - dsthrs / 24.0;  // the day in the station's standard time
    return kTablesEpochJd + kTablesDays * std::floor((standard - kTablesEpochJd) / kTablesDays);
  }
  // The tables of that date, renewed if they are another's.
  void use_tables_of(double jd) {
    const double reference = tables_date(jd);
    if (DCUR.JD != reference) {
      DCUR.JD = reference;
      JDTODATE(DCUR);
      ASTROEL(E, DCUR.JD);
      CONPREP(E, station);
    }
  }
  // The value at a frame Julian day.
  double value_at(double jd) {
    evaluate_at(jd);
    return E.HRES[1];
  }
  static constexpr double kTablesDays = 1.0;

  Station station;
  Engine E;
  DATEREC DCUR;
  double dsthrs;
  std::uint64_t evaluations = 0;
};

// The station's details as the report tells them: its datums' heights, a
// subordinate's height additions and its units in the report's units
// (--metric, --feet).
catalog::StationDetails report_details(const Job& job);
// "ft", "m" or "kn".
std::string units_of(const Station& station);
// "tide", "current" or "hydraulic current".
std::string station_kind(const Station& station);

// The instant of the end of the range: 0 h of the day after the end date,
// in civil time.
double range_end(const Job& job);
// The frame Julian day of 0 h of a date's civil time (a Julian day of the
// job's calendar): the date's own Julian day unless a zone's offset
// differs there from the frame's.
double frame_jd_of_civil(const Job& job, double jd);

// Menu A: every high and low (flood and ebb) from the start of the range up
// to and including the first one at or after its end, as the table prints
// them. evaluations, when given, counts the evaluations made.
std::vector<Row> highs_lows(const Job& job, std::uint64_t* evaluations = nullptr);
// Menu O: the extreme high, low and range over the range (every new record
// as it is met with job.each_record), as the search prints them.
std::vector<Row> extreme_records(const Job& job);
// Menu B: the value at every whole hour of the range.
std::vector<Row> hourly_values(const Job& job);
// Menu D: the values, rates and accelerations at the given time or series.
std::vector<Row> given_values(const Job& job);
// The value at the given time, then the next two extremes after it, and at
// a current station the next slack water among them in time order.
std::vector<Row> now_rows(const Job& job);
// The events of the range in time order (job.events says which): the highs
// and lows (floods and ebbs), slack water at a current station, the
// crossings of the levels, the sun's and the moon's rising and setting,
// the moon's phases and the days without sunrise or sunset. For the
// highs-lows report, the extremes as highs_lows gives them (the first one
// after the range included) with the other events of the range; else only
// what lies in the range. Every time is to the second.
std::vector<Row> event_rows(const Job& job, std::uint64_t* evaluations = nullptr);
// The curve sampled every job.sample_minutes over the range, its ends
// included.
std::vector<Row> samples(const Job& job);
// Menu M: the factors of the station's constituents, in list order.
std::vector<Factor> factors(const Job& job);

// A subordinate station (job.details.offsets): its reference's events over
// the range and two days either side (highs and lows, maximum floods and
// ebbs, and at a current the slacks between them), and the subordinate's
// events made from them by the offset method. The rows above come from
// these at such a station, values between events interpolated.
std::vector<catalog::Event> reference_events(const Job& job);
std::vector<catalog::Event> subordinate_events(const Job& job);

// The rows of the job's report (none for the factors).
std::vector<Row> rows_of(const Job& job);

}  // namespace reports
