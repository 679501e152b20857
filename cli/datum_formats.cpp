/*
 * Compares a station's tidal datums, computed from its predicted highs and lows, with the values
 * given for it, and writes the result as text, CSV or JSON. Each writer first calls report_of,
 * which computes the datums for the job's epoch, brings the given values to the units shown and
 * pairs them by name in one list of lines. The writers then only format that list, so the three
 * forms agree on values, units and order. The CSV header is separate from its rows, and the JSON
 * form also embeds the station with its completed datum list.
 */
#include "cli/datum_formats.h"

#include <cmath>
#include <optional>

#include "cli/formats.h"
#include "queries/rows.h"
#include "queries/station_datums.h"
#include "engine/units.h"

namespace reports {

namespace {

using cli::json;
using cli::number;
using cli::rounded;
using datums::Name;

// Ends without a full stop: the text report adds one, and JSON writes the rule as it stands.
constexpr const char* kSubordinateRule =
    "A subordinate station: its reference's highs and lows moved by its offsets; MSL the mean of its curve (half a "
    "cosine from each high or low to the next); MHWS, MHWN, MLWN and MLWS its reference's moved as its highs and "
    "lows are";

// One line of the report: the computed value and the given one, if any.
struct Line {
  // Also serves as an index into datums::kNames, through a cast to an integer.
  Name name;
  double computed = 0;
  std::optional<double> given;
  std::string source;  // the given one's
};

struct Table {
  datums::TidalDatums d;
  std::vector<Line> lines;
  std::string units;  // "ft" or "m"
  std::string zero;   // the datum the heights are above
};

Table report_of(const Job& job) {
  Table r;
  r.d = report_datums(job, job.epoch);
  const Station shown = report_station(job);
  r.units = units_of(shown);
  // The given datum's name is used when there is one; otherwise the heights count from the
  // station's own zero.
  r.zero = job.details.datum.empty() ? "the station's zero" : job.details.datum;
  // Factor for the given heights, which are in the units of job.station. Equal units need none.
  // When the report is in metres, 10 ft becomes 10 times kMetresPerFoot, about 3.05 m; in the
  // other direction the factor is inverted.
  const double scale = shown.UNITS == job.station.UNITS ? 1.0
                       : shown.UNITS == "METRIC"        ? kMetresPerFoot
                                                        : 1 / kMetresPerFoot;
  for (std::size_t i = 0; i < datums::kCount; ++i) {
    // The loop number is at once the Name and the index into value, so the enumeration must run
    // from 0 in the order of that array. If several given datums have the same name, the last one
    // wins. Without a match, given stays empty.
    Line line{static_cast<Name>(i), r.d.value[i], std::nullopt, ""};
    for (const catalog::Datum& g : job.details.datums)
      if (datums::name_of(g.name) == line.name) line.given = g.height * scale, line.source = g.source;
    r.lines.push_back(line);
  }
  return r;
}

std::string note(const datums::Epoch& e) {
  // An empty note means that there is nothing to warn about; the text report then leaves it out
  // and JSON writes null.
  if (e.covers_nodal_cycle()) return {};
  return "an epoch of " + std::to_string(e.years()) + (e.years() == 1 ? " year" : " years") +
         " does not cover the nodal cycle of 18.6 years: HAT and LAT are the highest and lowest of its years only";
}

// A difference as written: rounded, without a sign on zero.
std::string difference_text(const char* format, double v) { return number(format, rounded(v, 3) + 0.0); }

// Words in lines of at most width characters.
std::string wrapped(const std::string& text, std::size_t width) {
  std::string out, line;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(at, end - at);
    // Breaks before a word that would pass the width, counting the blank in front of it. At width
    // 10, "highs and" has 9 characters and "lows" would make 14, so it starts a new line. The test
    // for an empty line lets a word longer than the width stand alone without an empty line before
    // it.
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      out += line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    at = end + 1;
  }
  if (!line.empty()) out += line + "\n";
  return out;
}

std::string padded(std::string s, std::size_t width, bool right) {
  // Text that is already wide enough is returned whole and never cut, so a long source name shifts
  // the rest of its line but stays readable.
  if (s.size() >= width) return s;
  return right ? std::string(width - s.size(), ' ') + s : s + std::string(width - s.size(), ' ');
}

}  // namespace

std::string datums_text(const Job& job) {
  const Table r = report_of(job);
  std::string out = "Tidal datums of " + title_of(job) + "\n";
  out += "computed from the predicted highs and lows of " + epoch_text(r.d.epoch) + " (" +
         std::to_string(r.d.epoch.years()) + (r.d.epoch.years() == 1 ? " year" : " years") + "): " +
         std::to_string(r.d.highs) + " highs, " + std::to_string(r.d.lows) + " lows, " +
         std::to_string(r.d.tidal_days) + " tidal days\n";
  out += "levels in " + std::string(r.units == "m" ? "metres" : "feet") + " above " + r.zero + "; ranges in " +
         (r.units == "m" ? "metres" : "feet") + "\n\n";
  out += padded("datum", 6, false) + padded("computed", 10, true) + padded("given", 10, true) + "  " +
         padded("source", 12, false) + padded("difference", 12, true) + "\n";
  for (const Line& l : r.lines) {
    const std::size_t i = static_cast<std::size_t>(l.name);
    out += padded(std::string(datums::kNames[i]), 6, false) + padded(number("%.3f", l.computed), 10, true);
    if (l.given) {
      // Computed minus given, so a plus means that the computed level is the higher: 3.250 against
      // 3.200 shows +0.050.
      out += padded(number("%.3f", *l.given), 10, true) + "  " + padded(l.source, 12, false) +
             padded(difference_text("%+.3f", l.computed - *l.given), 12, true);
    } else {
      // Fills the place of the given value, the gap, the source and the difference, 10 + 2 + 12 +
      // 12 = 36, so that the descriptions stay in line. A change to one of those widths must be
      // made here too.
      out += std::string(36, ' ');
    }
    out += "   " + std::string(datums::description(l.name)) + "\n";
  }
  std::string rules = "Highs and lows: every turn of the predicted tide; the higher high and lower low of each "
                      "tidal day of " + number("%.4f", datums::kTidalDayHours) +
                      " hours. MSL: the mean of the hourly heights. " + std::string(datums::kSpringNeapRule) + ".";
  // Added to the general rules, whereas JSON gives a subordinate station this rule in place of the
  // spring and neap one.
  if (job.details.offsets) rules += std::string(" ") + kSubordinateRule + ".";
  if (const std::string n = note(r.d.epoch); !n.empty()) rules += " Note: " + n + ".";
  out += "\n" + wrapped(rules, 100);
  return out;
}

// Kept apart from datums_csv so that one header can stand over the rows of several stations; each
// row repeats its station and epoch for that reason.
std::string datums_csv_header() {
  return cli::csv_line({"station", "datum", "computed", "given", "source", "difference", "units", "above", "epoch"});
}

std::string datums_csv(const Job& job) {
  const Table r = report_of(job);
  std::string out;
  for (const Line& l : r.lines) {
    const std::size_t i = static_cast<std::size_t>(l.name);
    // The nine fields follow the order of datums_csv_header. Given, source and difference are
    // empty together when no value is given, and "above" is empty for a range, which is a
    // difference of levels and has no zero.
    out += cli::csv_line({job.file, std::string(datums::kNames[i]), number("%.3f", l.computed),
                          l.given ? number("%.3f", *l.given) : std::string(), l.given ? l.source : std::string(),
                          l.given ? difference_text("%.3f", l.computed - *l.given) : std::string(), r.units,
                          datums::is_range(l.name) ? std::string() : r.zero, epoch_text(r.d.epoch)});
  }
  return out;
}

json datums_json(const Job& job) {
  const Table r = report_of(job);
  json j;
  // The station's datums with the computed ones it does not give.
  Job listed = job;
  // Changes the copy, so the job itself and the lines already built from it keep the originally
  // given datums.
  listed.details.datums = datum_list(job, job.epoch);
  listed.details.datums_epoch = epoch_text(job.epoch);
  j["station"] = station_json(listed, report_station(job));
  j["report"] = "datums";
  j["epoch"] = {{"first_year", r.d.epoch.first_year},
                {"last_year", r.d.epoch.last_year},
                {"years", r.d.epoch.years()},
                {"covers_nodal_cycle", r.d.epoch.covers_nodal_cycle()}};
  j["units"] = r.units;
  j["above"] = r.zero;
  j["highs"] = r.d.highs;
  j["lows"] = r.d.lows;
  j["tidal_days"] = r.d.tidal_days;
  j["tidal_day_hours"] = datums::kTidalDayHours;
  j["spring_neap_rule"] = job.details.offsets ? std::string(kSubordinateRule) : std::string(datums::kSpringNeapRule);
  j["subordinate"] = job.details.offsets.has_value();
  const std::string n = note(r.d.epoch);
  j["note"] = n.empty() ? json(nullptr) : json(n);
  json list = json::array();
  for (const Line& l : r.lines) {
    const std::size_t i = static_cast<std::size_t>(l.name);
    json e;
    e["name"] = datums::kNames[i];
    e["description"] = datums::description(l.name);
    e["kind"] = datums::is_range(l.name) ? "range" : "level";
    e["computed"] = rounded(l.computed, 4);
    e["given"] = l.given ? json(rounded(*l.given, 4)) : json(nullptr);
    e["source"] = l.given ? json(l.source) : json(nullptr);
    // Taken from the unrounded values, so it can differ from what the two rounded fields suggest:
    // 1.00004 and 0.99996 are both written as 1.0, with a difference of 0.0001.
    e["difference"] = l.given ? json(rounded(l.computed - *l.given, 4)) : json(nullptr);
    list.push_back(e);
  }
  j["datums"] = list;
  return j;
}

}  // namespace reports
