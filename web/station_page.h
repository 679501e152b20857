// A station's page, phone first: its name and place; on the first screen
// the value now (rising or falling, the time in the station's clock), the
// day's curve with a mark at now, the day's highs and lows (floods, ebbs and
// slack water), sunrise, sunset and the moon; then the week as compact rows,
// the units, datum and clock switches as a small form, a subordinate
// station's reference and offsets, a current's flood and ebb directions, the
// same as data, and the source and licence folded at the foot. The address
// holds the whole state (range, units, datum, clock), so it can be shared.
#pragma once
#include <string>

#include "queries/report_job.h"
#include "web/cache.h"
#include "web/directory.h"
#include "web/request.h"

namespace web {

// A page's range: at most a month.
inline constexpr int kMaxPageDays = 31;

// The job of the value now at a station, told in the query's clock.
reports::Job now_job(const LoadedStation& loaded, const Target& query);

// What the station's values are above: its datum and the others it has,
// in the report's units and above its datum (datum=).
std::string datum_text(const reports::Job& job);

// The switches of a station page's units and datum: a tide station's
// heights in feet, metres or its own units, above any of its datums.
std::string units_and_datum_switches(const reports::Job& job, const Target& query);

// The page's body; its day's curve kept in curves for the minute. Throws
// RequestError for a query it cannot take.
std::string station_page(const Directory& directory, const Listing& listing, const Target& query,
                         TimedCache<std::string>& curves);

// Today's curve as an inline SVG laid out for the box it is shown in (every
// place a share of its width and height, the labels in the page's pixels),
// so that a phone and a wide screen each get a drawing of their width: the
// values (instants in seconds, values in the units) from start to start +
// 24 h, a mark at now when it falls in the day. Empty without values.
std::string day_curve_svg(const std::vector<std::pair<double, double>>& values, double start, double now,
                          const std::string& units, bool tide);

}  // namespace web
