// --find, --near and --import: the catalogue is read once, the command runs
// on it, and its result is written as a table, CSV or JSON.
#include "cli/catalog_commands.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ostream>

#include "catalog/record_station.h"
#include "catalog/ranking.h"
#include "cli/csv_json.h"
#include "cli/station_object.h"
#include "queries/catalogue.h"

namespace cli {

namespace {

namespace fs = std::filesystem;
using catalog::Catalog;
using catalog::Record;

// --near lists this many records without --count.
constexpr int kNearCount = 10;

// Puts one blank between words, so --find boston harbor and --find "boston harbor" give the same
// search text. The separator depends on s being empty, which keeps a blank from leading the
// result; an empty list gives an empty string.
std::string joined(const std::vector<std::string>& words) {
  std::string s;
  for (const std::string& w : words) s += (s.empty() ? "" : " ") + w;
  return s;
}

// A table with a heading row: columns as wide as their widest entry,
// numbers to the right, the last column unpadded.
struct Column {
  std::string heading;
  bool right = false;
};
// Works in two passes: the first finds each column's width over the heading and all rows, the
// second writes the lines. Cells are read by column number without a check, so each row must hold
// at least as many cells as there are columns. With no rows the result is the heading line alone.
std::string text_table(const std::vector<Column>& columns, const std::vector<std::vector<std::string>>& rows) {
  std::vector<size_t> width(columns.size());
  for (size_t c = 0; c < columns.size(); ++c) width[c] = columns[c].heading.size();
  for (const auto& row : rows)
    for (size_t c = 0; c < columns.size(); ++c) width[c] = std::max(width[c], row[c].size());
  auto line = [&](const std::vector<std::string>& cells) {
    std::string s;
    for (size_t c = 0; c < columns.size(); ++c) {
      const std::string& cell = cells[c];
      // The subtraction is unsigned, so min keeps a cell wider than its column from wrapping round
      // to a huge pad. A width of 8 and a cell of 5 characters give 3 blanks.
      const std::string pad(width[c] - std::min(width[c], cell.size()), ' ');
      // The last column gets no gap after it, and padding only when it is right-aligned. Blanks
      // left at the end by empty last cells are then stripped, so no line ends in a blank.
      if (c + 1 == columns.size()) {
        s += columns[c].right ? pad + cell : cell;
      } else {
        s += (columns[c].right ? pad + cell : cell + pad) + "  ";
      }
    }
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s + "\n";
  };
  std::vector<std::string> headings;
  for (const Column& c : columns) headings.push_back(c.heading);
  std::string out = line(headings);
  for (const auto& row : rows) out += line(row);
  return out;
}

std::string type_word(const Record& r) { return r.subordinate ? "subordinate" : "reference"; }


// The fields shared by the listings, in their order.
std::vector<std::string> csv_fields(const Catalog& c, const Record& r) {
  // A negative reference means that the record has none. The test must come before
  // c.record(r.reference), which would otherwise be asked for a negative index; both reference
  // fields then stay empty, so that the line keeps its number of fields.
  const bool ref = r.reference >= 0;
  return {std::to_string(r.index),
          r.name,
          type_word(r),
          std::string(catalog::kind_name(r.kind)),
          r.has_position ? number("%.5f", r.latitude) : "",
          r.has_position ? number("%.5f", r.longitude) : "",
          r.level_units,
          r.time_zone,
          std::to_string(r.constants.size()),
          ref ? std::to_string(r.reference) : "",
          ref ? c.record(r.reference).name : ""};
}
// These names stand in the order in which csv_fields returns its values. A field added, moved or
// removed in one must be changed in the other, since nothing checks that they agree.
const std::vector<std::string> kCsvHeadings = {"index", "name", "type", "kind", "latitude", "longitude",
                                               "units", "time_zone", "constituents", "reference_index",
                                               "reference_name"};
// With the world catalogue in the catalogue, every record also says where
// it comes from and under which licence.
const std::vector<std::string> kCsvWorldHeadings = {"source", "id", "license", "commercial_use", "attribution"};
// Same order as kCsvWorldHeadings, one value for each of its five names.
std::vector<std::string> csv_world_fields(const Record& r) {
  return {r.source_key, r.id, reports::record_license(r), r.commercial_use ? "yes" : "no", reports::record_attribution(r)};
}
// The choice depends on the catalogue and not on a record, as it does in csv_row. Every line of
// one output therefore has as many fields as its header, also for records that are not from the
// world catalogue.
std::vector<std::string> csv_headings(const Catalog& c) {
  std::vector<std::string> headings = kCsvHeadings;
  if (c.has_world_records()) headings.insert(headings.end(), kCsvWorldHeadings.begin(), kCsvWorldHeadings.end());
  return headings;
}
std::vector<std::string> csv_row(const Catalog& c, const Record& r) {
  std::vector<std::string> fields = csv_fields(c, r);
  if (c.has_world_records())
    for (std::string& f : csv_world_fields(r)) fields.push_back(std::move(f));
  return fields;
}

// The station object of a record, and what the lists add to it: its index
// (the command line's short form), whether it is a reference or subordinate
// record, its constituents, its reference's index, and the database's own
// name of its chart datum.
json json_record(const Catalog& c, const Record& r) {
  // The shared station object comes first and the list's own fields are set on it afterwards. As
  // the JSON type keeps insertion order, keys that are new here follow the station's.
  json j = station_object(catalog::record_details(c, r));
  j["index"] = r.index;
  j["type"] = type_word(r);
  j["constituents"] = r.constants.size();
  if (r.reference >= 0) {
    // Indexing a missing key creates it as null, so this test covers both an absent and a null
    // reference. The object is filled with id and name before the index is added; a reference that
    // station_object did write keeps its content and just gains the index.
    if (j["reference"].is_null()) j["reference"] = {{"id", c.record(r.reference).id}, {"name", c.record(r.reference).name}};
    j["reference"]["index"] = r.reference;
  }
  if (!r.chart_datum.empty()) j["chart_datum"] = r.chart_datum;
  return j;
}

// Headings in the order of text_cells. NAME has to stay last: text_table leaves the last column
// unpadded, so one long name does not widen the other rows.
const std::vector<Column> kTextColumns = {{"INDEX", true},  {"TYPE"},      {"KIND"},  {"LATITUDE", true},
                                          {"LONGITUDE", true}, {"UNITS"}, {"CONST", true}, {"TIME ZONE"},
                                          {"NAME"}};
// With the world catalogue in the catalogue the table shows each record's
// source and licence before its name.
std::vector<Column> text_columns(const Catalog& c) {
  std::vector<Column> columns = kTextColumns;
  // Inserting before end() - 1 puts SOURCE and LICENCE between TIME ZONE and NAME. text_cells
  // pushes its cells in the same order and adds the name after them.
  if (c.has_world_records()) columns.insert(columns.end() - 1, {{"SOURCE"}, {"LICENCE"}});
  return columns;
}
std::vector<std::string> text_cells(const Catalog& c, const Record& r) {
  std::string name = r.name;
  // The reference's index is appended to the name instead of having a column of its own, and it
  // can be given to --import as it stands. A record with reference 74 ends in "[reference station
  // 74]".
  if (r.reference >= 0) name += "  [reference station " + std::to_string(r.reference) + "]";
  std::vector<std::string> cells = {std::to_string(r.index),
                                    r.subordinate ? "sub" : "ref",
                                    std::string(catalog::kind_name(r.kind)),
                                    r.has_position ? number("%.4f", r.latitude) : "-",
                                    r.has_position ? number("%.4f", r.longitude) : "-",
                                    r.level_units,
                                    r.subordinate ? "-" : std::to_string(r.constants.size()),
                                    r.time_zone};
  // With the world catalogue in the search, each row says its source and licence.
  if (c.has_world_records()) {
    // An empty licence becomes "-" before the non-commercial note is added, so a record with
    // neither a licence nor commercial use reads as a dash followed by the note in brackets.
    std::string license = reports::record_license(r);
    if (license.empty()) license = "-";
    if (!r.commercial_use) license += " (" + std::string(catalog::kNonCommercialNote) + ")";
    cells.push_back(r.source_key);
    cells.push_back(license);
  }
  cells.push_back(name);
  return cells;
}

// "A", "A or B", "A, B or C".
std::string or_list(const std::vector<std::string>& names) {
  std::string out;
  // The first name is tested before the last, so a single name gets no " or ". For A, B and C the
  // separators are nothing, ", " and " or ", which gives "A, B or C".
  for (size_t i = 0; i < names.size(); ++i)
    out += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
  return out;
}

// The hint of a failed import, after its message.
std::string import_hint(const Catalog& c, const Record& r, catalog::ImportError::Reason why) {
  using Reason = catalog::ImportError::Reason;
  // An empty string means that there is no hint, and run then leaves out the second error line.
  // The reasons without a case of their own end there through the default.
  switch (why) {
    case Reason::Subordinate:
      // A subordinate record can lack a reference index, and then there is no other record to
      // suggest. Otherwise the hint spells out a command that can be typed as it is, with the
      // reference's index and name.
      if (r.reference >= 0) {
        const Record& ref = c.record(r.reference);
        return "import its reference station instead: korvel --import " + std::to_string(ref.index) + "  (" + ref.name + ")";
      }
      return "";
    case Reason::Exists: return "--replace replaces it, --as BASE gives another name";
    default: return "";
  }
}

}  // namespace

// Splits at the first comma and reads both halves with the same lambda, which differs only in its
// letters and its limit. "42.35N,71.05W" gives 42.35 and -71.05. A second comma lands in the
// longitude half, where it stops the number early, so "42.35,-71.05,3" is refused.
std::optional<std::pair<double, double>> parse_position(std::string_view text) {
  const size_t comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  // One coordinate, with an optional hemisphere letter after it.
  auto coordinate = [](std::string_view s, char positive, char negative, double limit) -> std::optional<double> {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    double sign = 1;
    if (!s.empty()) {
      // The cast to unsigned char is needed because toupper is undefined for negative values,
      // which a plain char can hold for bytes outside ASCII.
      const char h = static_cast<char>(std::toupper(static_cast<unsigned char>(s.back())));
      if (h == positive || h == negative) {
        sign = h == negative ? -1 : 1;
        s.remove_suffix(1);
        // A letter already gives the direction, so a sign as well is refused: "-71.05W" is no
        // position, while "71.05W" and "-71.05" both mean the same longitude.
        if (!s.empty() && (s.front() == '-' || s.front() == '+')) return std::nullopt;
      }
    }
    // from_chars reads a leading minus but not a plus, so the plus is taken off first.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The number must use up the whole text, so "42.35x" fails. from_chars also accepts words such
    // as "inf" and "nan"; isfinite has to turn these away here, because a NaN would pass the limit
    // test below, where every comparison with it is false.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    v *= sign;
    // The limits themselves are allowed: 90 and 180 pass, 90.01 as a latitude does not.
    if (std::fabs(v) > limit) return std::nullopt;
    return v;
  };
  const auto lat = coordinate(text.substr(0, comma), 'N', 'S', 90);
  const auto lon = coordinate(text.substr(comma + 1), 'E', 'W', 180);
  if (!lat || !lon) return std::nullopt;
  return std::make_pair(*lat, *lon);
}

// Writes the records in the order of indexes, which run has already ranked. Each index must be
// valid for c. With no indexes, CSV gives its header and JSON an empty array, while the table
// would be a bare heading, which run avoids printing.
std::string records_output(const Catalog& c, std::span<const int> indexes, Format format) {
  switch (format) {
    case Format::Csv: {
      std::string out = csv_line(csv_headings(c));
      for (int i : indexes) out += csv_line(csv_row(c, c.record(i)));
      return out;
    }
    case Format::Json: {
      json j = json::array();
      for (int i : indexes) j.push_back(json_record(c, c.record(i)));
      return json_document(j);
    }
    default: break;  // the table
  }
  std::vector<std::vector<std::string>> rows;
  for (int i : indexes) rows.push_back(text_cells(c, c.record(i)));
  return text_table(text_columns(c), rows);
}

// Adds the two distances to the same rows that records_output writes, keeping the order of nearby.
// In CSV they follow the other columns, so those keep their positions; in the table they come
// first, because the unpadded name must stay last.
std::string nearby_output(const Catalog& c, std::span<const catalog::Nearby> nearby, Format format) {
  switch (format) {
    case Format::Csv: {
      std::vector<std::string> headings = csv_headings(c);
      headings.push_back("distance_km");
      headings.push_back("distance_nmi");
      std::string out = csv_line(headings);
      for (const catalog::Nearby& n : nearby) {
        std::vector<std::string> fields = csv_row(c, c.record(n.index));
        // CSV and JSON carry three decimals and the table one, so 1.23456 km is 1.235 there and
        // 1.2 in the table.
        fields.push_back(number("%.3f", n.km));
        fields.push_back(number("%.3f", n.nautical_miles));
        out += csv_line(fields);
      }
      return out;
    }
    case Format::Json: {
      json j = json::array();
      for (const catalog::Nearby& n : nearby) {
        json r = json_record(c, c.record(n.index));
        r["distance_km"] = rounded(n.km, 3);
        r["distance_nmi"] = rounded(n.nautical_miles, 3);
        j.push_back(r);
      }
      return json_document(j);
    }
    default: break;  // the table
  }
  // Built from text_columns, so the source and licence columns appear here under the same
  // condition as in --find. Each row below puts its two distances before the cells of text_cells
  // to match.
  std::vector<Column> columns = {{"KM", true}, {"NMI", true}};
  for (const Column& column : text_columns(c)) columns.push_back(column);
  std::vector<std::vector<std::string>> rows;
  for (const catalog::Nearby& n : nearby) {
    std::vector<std::string> row = {number("%.1f", n.km), number("%.1f", n.nautical_miles)};
    for (std::string& cell : text_cells(c, c.record(n.index))) row.push_back(std::move(cell));
    rows.push_back(std::move(row));
  }
  return text_table(columns, rows);
}

std::string import_output(const Catalog& c, const Record& r, const catalog::ImportResult& result, Format format) {
  const catalog::Conversion& conv = result.conversion;
  const Station& st = conv.station;
  // Normalising drops a leading "./", so a path such as ./BOSTON.TD4 is shown as BOSTON.TD4.
  const std::string file = result.station_file.lexically_normal().string();
  const std::string list = result.station_list.lexically_normal().string();
  switch (format) {
    case Format::Csv: {
      std::string out = csv_line({"index", "name", "file", "kind", "units", "tzone_hours_west", "kept", "total", "dropped",
                                  "largest_dropped", "largest_dropped_amplitude"});
      // front() is undefined on an empty vector, so both fields about the largest dropped
      // constituent are left empty in that case. The first entry is taken as the largest, which
      // relies on conv.dropped arriving sorted by falling amplitude.
      const bool any = !conv.dropped.empty();
      out += csv_line({std::to_string(r.index), r.name, file, std::string(catalog::kind_name(r.kind)), st.UNITS,
                       number("%.2f", st.TZONE), std::to_string(conv.kept), std::to_string(conv.total),
                       std::to_string(conv.dropped.size()), any ? conv.dropped.front().name : "",
                       any ? number("%.4f", conv.dropped.front().amplitude) : ""});
      return out;
    }
    case Format::Json: {
      json j;
      j["index"] = r.index;
      j["name"] = r.name;
      j["file"] = file;
      j["station_list"] = list;
      j["replaced"] = result.replaced;
      j["listed"] = result.listed;
      j["kind"] = catalog::kind_name(r.kind);
      j["units"] = st.UNITS;
      j["tzone_hours_west"] = st.TZONE;
      j["kept"] = conv.kept;
      j["total"] = conv.total;
      // Set to an array before the loop, so that an import which dropped nothing writes [] and the
      // key is present either way.
      j["dropped"] = json::array();
      for (const catalog::DroppedConstituent& d : conv.dropped)
        j["dropped"].push_back({{"name", d.name}, {"amplitude", rounded(d.amplitude, 4)}, {"units", conv.units_label},
                                {"reason", d.reason}});
      j["remarks"] = conv.remarks;
      // The comparison is optional. Without one the JSON has no "approximation" key at all, and
      // the text report has no matching line.
      if (const auto& check = conv.approximation) {
        j["approximation"] = {{"year", check->year},
                              {"events", check->events},
                              {"median_minutes", rounded(check->median_minutes, 2)},
                              {"largest_minutes", rounded(check->largest_minutes, 2)},
                              {"largest_height", rounded(check->largest_height, 3)}};
      }
      // These three fields come from the same station object as the listings use, so both describe
      // a record alike. The object is const, so indexing cannot add a missing key: station_object
      // must supply id, source and license.
      const json station = station_object(catalog::record_details(c, r));
      for (const char* field : {"id", "source", "license"}) j[field] = station[field];
      return json_document(j);
    }
    default: break;  // the table
  }
  std::string out = "Record " + std::to_string(r.index) + ": " + r.name + " (" +
                    std::string(catalog::kind_name(r.kind)) + ", " + r.level_units + ")\n";
  out += (result.replaced ? "Replaced " : "Wrote ") + file + ": " + st.UNITS + ", time zone " +
         number("%+.2f", st.TZONE) + ", " + std::to_string(conv.kept) + " of " + std::to_string(conv.total) +
         " constituents\n";
  out += result.listed ? "Added it to " + list + "\n" : "Already listed in " + list + "\n";
  // A record without a world identifier gets neither a source nor an attribution line.
  if (!r.world_id.empty()) {
    out += "Source: #" + r.world_id + ", " + catalog::license_text(catalog::license_of(r)) + "\n";
    if (!r.attribution.empty()) out += "Attribution: " + r.attribution + "\n";
  }
  for (const std::string& remark : conv.remarks) out += "Note: " + remark + "\n";
  if (const auto& check = conv.approximation) {
    out += "Against the offset method over " + std::to_string(check->year) + " (" + std::to_string(check->events) +
           " highs and lows): times differ by a median of " + number("%.1f", check->median_minutes) +
           " min, at most " + number("%.1f", check->largest_minutes) + " min; heights by at most " +
           number("%.2f", check->largest_height) + " " + conv.units_label + "\n";
  }
  // Returns early so that no empty table follows. This one sentence then closes the report.
  if (conv.dropped.empty()) return out + "No constituent dropped.\n";
  out += "Dropped " + std::to_string(conv.dropped.size()) + " constituents, largest first:\n";
  std::vector<std::vector<std::string>> rows;
  // The two leading blanks are part of the cell and of the NAME heading, which indents the whole
  // table, as text_table has no indent of its own.
  for (const catalog::DroppedConstituent& d : conv.dropped)
    rows.push_back({"  " + d.name, number("%.4f", d.amplitude), conv.units_label, d.reason});
  return out + text_table({{"  NAME"}, {"AMPLITUDE", true}, {"UNITS"}, {"WHY"}}, rows);
}

std::string CatalogCommands::examples() const {
  return "  korvel --find boston harbor         stations whose names hold both words\n"
         "  korvel --near 42.35,-71.05          the stations nearest to a position\n"
         "  korvel --import 74 --as BOSTON      write record 74 as BOSTON.TD4\n"
         "  korvel --import '#ticon/brest-822-fra-uhslc_fd'   a world station by its identifier\n"
         "Without --catalog the TCD files are those of HFILE_PATH (files or folders separated\n"
         "by colons), else those of /usr/share/xtide (Debian package xtide-data), followed by\n"
         "the installed world catalogue (world.tidebase). A missing or unreadable catalogue\n"
         "file is a usage error.\n";
}

void CatalogCommands::add_options(CLI::App& app) {
  // Takes one word or more, so a name of several words needs no quotes; run joins them again. The
  // same holds for --import, while --near takes a single word.
  CLI::Option* find = app.add_option("--find", find_words_, "Records whose names hold all the WORDS, in any order")
                          ->type_name("WORDS")
                          ->expected(1, -1);
  CLI::Option* near = app.add_option("--near", near_, "Records nearest to LAT,LON (42.35,-71.05 or 42.35N,71.05W)")
                          ->type_name("LAT,LON");
  CLI::Option* import = app.add_option("--import", import_words_,
                                       "Write a harmonic station as a station file in the current folder "
                                       "and add it to STALIST.T&C")
                            ->type_name("NAME-OR-INDEX")
                            ->expected(1, -1);
  // CLI11 records an exclusion on both options, so these three pairs are enough to let at most one
  // of the commands through, in whichever order they are typed.
  find->excludes(near)->excludes(import);
  near->excludes(import);
  // The check ignores case, so kind_ may hold "Tide" or "TIDE" as typed; run lowers it before
  // comparing.
  app.add_option("--kind", kind_, "With --find or --near: only tide or only current stations")
      ->type_name("tide|current")
      ->check(CLI::IsMember({"tide", "current"}, CLI::ignore_case));
  app.add_flag("--harmonic", harmonic_, "With --find or --near: only reference stations (harmonic constants)");
  app.add_option("--as", as_, "With --import: the station file's base name (up to 8 characters)")
      ->type_name("BASE")
      ->needs(import)
      ->check(CLI::Validator(
          [](std::string& s) {
            // A CLI11 validator returns an empty string for a good value and the error message for
            // a bad one, so a bad base name is refused during parsing, before a catalogue is
            // opened.
            return catalog::usable_base_name(s) ? std::string()
                                                : "a base name has 1 to 8 characters, no blank and none of /\\\"*?<>|:";
          },
          ""));
  app.add_flag("--replace", replace_, "With --import: replace a station file of the same name")->needs(import);
  // The parser owns the options and these are plain pointers to them. selected and run read them,
  // so add_options must have been called first and the parser must still exist.
  find_option_ = find;
  near_option_ = near;
  import_option_ = import;
}

bool CatalogCommands::selected() const {
  return find_option_->count() > 0 || near_option_->count() > 0 || import_option_->count() > 0;
}

// Goes from usage checks to opening the catalogue and then to the one selected command. Results go
// to out and messages to err, so piped CSV or JSON stays free of messages. The first check catches
// "--near 21.3 -157.8", where the second number arrived as a station name, and answers with the
// form --near=21.3,-157.8.
int CatalogCommands::run(const Shared& shared, std::ostream& out, std::ostream& err) {
  // "--near 21.3 -157.8": the longitude came as a word of its own.
  if (near_option_->count() > 0 && shared.station.size() == 1 &&
      shared.station.front().find_first_not_of("+-.0123456789NSEWnsew") == std::string::npos)
    throw UsageError("--near takes the position as one word LAT,LON: --near=" + near_ + "," + shared.station.front());
  if (!shared.station.empty()) throw UsageError("a station file name does not go with --find, --near or --import");
  if (shared.format != Format::Text && shared.format != Format::Csv && shared.format != Format::Json)
    throw UsageError(std::string("--format ") + format_name(shared.format) + " does not go with --find, --near or --import");
  if (shared.count && near_option_->count() == 0) throw UsageError("--count goes with --near (or --at and --every)");
  if (shared.metric && import_option_->count() == 0) throw UsageError("--metric goes with --import (or a report)");
  if (shared.feet && import_option_->count() == 0) throw UsageError("--feet goes with --import (or a report)");
  if (harmonic_ && import_option_->count() > 0) throw UsageError("--harmonic goes with --find or --near");
  // Parsed before the catalogue is opened, so a mistyped position fails without the cost of
  // reading it. Later a filled position also serves as the sign that --near was given.
  std::optional<std::pair<double, double>> position;
  if (near_option_->count() > 0) {
    position = parse_position(near_);
    if (!position) throw UsageError("--near: \"" + near_ + "\" is not a position LAT,LON in degrees");
  }

  catalog::Catalog c;
  try {
    c = reports::open_catalogue(catalog::catalogue_files(shared.catalog, hfile_path_, catalog::kStandardFolder, world_database_));
  } catch (const catalog::CatalogError& e) {
    // An unreadable catalogue is reported here and returned as status 2, the status of a usage
    // error, not as the status 1 of a search that finds nothing.
    err << "korvel: " << e.what() << "\n";
    return kStatusUsage;
  }
  const catalog::Scope scope = harmonic_ ? catalog::Scope::Harmonic : catalog::Scope::All;
  // An empty kind_ means that --kind was not given. The parser has let through only tide and
  // current, so whatever is not "tide" must be current.
  const catalog::KindFilter kinds = kind_.empty()                                 ? catalog::KindFilter::Any
                                    : CLI::detail::to_lower(kind_) == "tide" ? catalog::KindFilter::Tide
                                                                             : catalog::KindFilter::Current;
  if (!kind_.empty() && import_option_->count() > 0) throw UsageError("--kind goes with --find or --near");

  if (find_option_->count() > 0) {
    const std::string words = joined(find_words_);
    // The search picks the records and the ranking then orders them by the same words, so the
    // output shows them in ranked order.
    const std::vector<int> found = catalog::rank_by_name(c, catalog::find_by_name(c, words, scope, kinds), words);
    // An empty list for programs (CSV's header, JSON's []); no table for people.
    if (!found.empty() || shared.format != Format::Text) out << records_output(c, found, shared.format);
    // Tested after the output: a program that asked for JSON gets a valid [] on out and still sees
    // status 1, with the message and any similar names on err.
    if (found.empty()) {
      err << "korvel: no station name holds \"" << words << "\"\n";
      const std::vector<std::string> near = catalog::nearest_names(c, words);
      if (!near.empty()) err << "korvel: did you mean " << or_list(near) << "?\n";
      return kStatusFailure;
    }
    return kStatusOk;
  }
  if (position) {
    // Without --count the list is limited to kNearCount, which is 10.
    out << nearby_output(c, catalog::nearest(c, position->first, position->second, shared.count.value_or(kNearCount), scope, kinds), shared.format);
    return kStatusOk;
  }

  // --import: a record index, an exact name, or words that fit one name.
  const std::string wanted = joined(import_words_);
  // With bare_index a plain number such as 74 is taken as a record index. A match ends in one of
  // three ways, tested in this order: a problem with its message, several candidates with a
  // negative index, or one record.
  const catalog::RecordMatch match = catalog::match_record(c, wanted, {.bare_index = true, .prefer_harmonic = true});
  if (!match.problem.empty()) {
    err << "korvel: " << match.problem << "\n";
    return kStatusFailure;
  }
  if (match.index < 0) {
    // Nothing is imported while several names fit. Each candidate is listed on a line of its own,
    // so that the command can be repeated with an exact name or index.
    err << "korvel: \"" << wanted << "\" fits " << match.candidates.size()
        << " stations; give the whole name or the record index:\n";
    for (const std::string& line : catalog::candidate_lines(c, match.candidates)) err << "korvel:   " << line << "\n";
    return kStatusFailure;
  }
  const int index = match.index;

  const Record& record = c.record(index);
  catalog::ImportOptions options;
  options.base = as_;
  options.metric = shared.metric;
  options.feet = shared.feet;
  options.replace = replace_;
  try {
    // The "." makes the current folder the target. A refused import throws, so the report is
    // written only after import_station has returned.
    const catalog::ImportResult result = catalog::import_station(c, record, options, ".");
    out << import_output(c, record, result, shared.format);
    return kStatusOk;
  } catch (const catalog::ImportError& e) {
    err << "korvel: " << e.what() << "\n";
    const std::string hint = import_hint(c, record, e.reason);
    if (!hint.empty()) err << "korvel: " << hint << "\n";
    return kStatusFailure;
  }
}

}  // namespace cli
