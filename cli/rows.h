// The rows of the machine-readable reports, straight from the engine: the
// same walks and the same evaluations as the menu's reports make, without
// the screen or the printed output.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "cli/report_job.h"
#include "engine/station.h"

namespace reports {

// What a row is: a high or low water, a maximum flood or ebb, a value at a
// time, or (the extreme search) the largest range between consecutive
// extremes.
enum class Kind { High, Low, Flood, Ebb, Value, Range };
const char* kind_name(Kind kind);  // "high", "low", "flood", "ebb", "value", "range"

struct Row {
  double instant = 0;  // seconds since 1970-01-01 00:00 UTC, from the finder's or the evaluation's full time
  Kind kind = Kind::Value;
  double value = 0;         // height above the datum, or current (flood positive)
  double rate = 0;          // per hour
  double acceleration = 0;  // per hour squared
};

// A constituent's factors for the start of the range (menu M).
struct Factor {
  std::string name;
  double amplitude = 0;  // the station's units
  double epoch = 0;      // degrees
  double argument = 0;   // equilibrium argument V0 + u, degrees
  double node_factor = 0;
  double speed = 0;      // degrees per hour
};

// The station the report computes on: --metric applied at a tide station.
Station report_station(const Job& job);
// "ft", "m" or "kn".
std::string units_of(const Station& station);
// "tide", "current" or "hydraulic current".
std::string station_kind(const Station& station);

// The instant of the end of the range: 0 h of the day after the end date,
// in civil time.
double range_end(const Job& job);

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
// The value at the given time, then the next two extremes after it.
std::vector<Row> now_rows(const Job& job);
// The curve sampled every job.sample_minutes over the range, its ends
// included.
std::vector<Row> samples(const Job& job);
// Menu M: the factors of the station's constituents, in list order.
std::vector<Factor> factors(const Job& job);

// The rows of the job's report (none for the factors).
std::vector<Row> rows_of(const Job& job);

}  // namespace reports
