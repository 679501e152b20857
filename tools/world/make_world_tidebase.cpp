// make_world_tidebase STATIONS.json OUTPUT.tidebase
//
// Writes the world catalogue: the stations that dump_stations.mjs took from
// the open tide database, as a TideBase file (SQLite). Tide stations follow
// the TideBase tables; what those do not hold yet (current stations, the
// licence's attribution, the chart datum, constituents the engine cannot
// define) goes into extra columns of `stations` and extra tables whose names
// begin with `korvel_`, which a TideBase reader ignores. The equilibrium
// arguments and node factors come from the engine's own astronomy.
//
// The file is written beside OUTPUT and renamed into place: a failed run
// leaves no file, or the old one. Exit status 0 done, 1 a failure, 2 usage.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "catalog/constituent_match.h"
#include "catalog/sqlite.h"
#include "engine/evaluation.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using catalog::sql::Database;
using catalog::sql::Statement;

// EQARG and SPEED come out of the engine in radians and radians per hour; the tables written here
// hold degrees.
constexpr double kRadToDeg = 57.29577951308232;
// The years of the equilibrium-argument and node-factor tables.
constexpr int kFirstYear = 1900, kLastYear = 2100;

// The TideBase tables, then the extra columns and tables of this catalogue.
constexpr const char* kSchema = R"sql(
CREATE TABLE metadata (
  key   TEXT PRIMARY KEY,
  value TEXT NOT NULL
) WITHOUT ROWID;

CREATE TABLE constituents (
  name        TEXT PRIMARY KEY,
  description TEXT,
  speed       REAL NOT NULL
) WITHOUT ROWID;

CREATE TABLE sources (
  id   INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  url  TEXT NOT NULL,
  UNIQUE(name, url)
);

CREATE TABLE stations (
  id                     INTEGER PRIMARY KEY,
  station_id             TEXT NOT NULL UNIQUE,
  name                   TEXT NOT NULL,
  type                   TEXT NOT NULL CHECK (type IN ('reference', 'subordinate')),
  latitude               REAL NOT NULL,
  longitude              REAL NOT NULL,
  continent              TEXT NOT NULL,
  country                TEXT NOT NULL,
  region                 TEXT,
  timezone               TEXT NOT NULL,
  disclaimers            TEXT,
  source_id              INTEGER NOT NULL REFERENCES sources(id),
  source_station_id      TEXT NOT NULL,
  license                TEXT NOT NULL,
  commercial_use INTEGER NOT NULL DEFAULT 0,
  license_url            TEXT NOT NULL,
  license_notes          TEXT,
  epoch_start            TEXT,
  epoch_end              TEXT,
  -- Extra columns of this catalogue.
  kind                   TEXT NOT NULL DEFAULT 'tide' CHECK (kind IN ('tide', 'current')),
  units                  TEXT NOT NULL DEFAULT 'meters' CHECK (units IN ('meters', 'knots')),
  attribution            TEXT,
  chart_datum            TEXT,
  flood_direction        REAL,
  ebb_direction          REAL,
  mean_flow              REAL,
  tide_reference         TEXT
);

CREATE INDEX idx_stations_type ON stations(type);
CREATE INDEX idx_stations_country ON stations(country);
CREATE INDEX idx_stations_continent ON stations(continent);

CREATE TABLE station_constituents (
  station_id  INTEGER NOT NULL REFERENCES stations(id),
  constituent TEXT NOT NULL REFERENCES constituents(name),
  amplitude   REAL NOT NULL,
  phase       REAL NOT NULL,
  PRIMARY KEY (station_id, constituent)
) WITHOUT ROWID;

CREATE TABLE station_offsets (
  station_id   INTEGER PRIMARY KEY REFERENCES stations(id),
  reference_id INTEGER NOT NULL REFERENCES stations(id),
  height_type  TEXT NOT NULL CHECK (height_type IN ('ratio', 'fixed')),
  height_high  REAL NOT NULL,
  height_low   REAL NOT NULL,
  time_high    INTEGER NOT NULL,
  time_low     INTEGER NOT NULL
);

CREATE INDEX idx_station_offsets_reference ON station_offsets(reference_id);

CREATE TABLE station_datums (
  station_id INTEGER NOT NULL REFERENCES stations(id),
  datum TEXT NOT NULL,
  value      REAL NOT NULL,
  PRIMARY KEY (station_id, datum)
) WITHOUT ROWID;

CREATE TABLE equilibrium_arguments (
  constituent TEXT NOT NULL REFERENCES constituents(name),
  year        INTEGER NOT NULL,
  value       REAL NOT NULL,
  PRIMARY KEY (constituent, year)
) WITHOUT ROWID;

CREATE TABLE node_factors (
  constituent TEXT NOT NULL REFERENCES constituents(name),
  year        INTEGER NOT NULL,
  value       REAL NOT NULL,
  PRIMARY KEY (constituent, year)
) WITHOUT ROWID;

-- The differences of a subordinate current station to its reference
-- station: minutes and ratios; NULL where the source gives none.
CREATE TABLE korvel_current_offsets (
  station_id         INTEGER PRIMARY KEY REFERENCES stations(id),
  reference_id       INTEGER NOT NULL REFERENCES stations(id),
  slack_before_flood REAL,
  slack_before_ebb   REAL,
  flood_time         REAL,
  ebb_time           REAL,
  flood_speed_ratio  REAL,
  ebb_speed_ratio    REAL
);

-- Harmonic constants the engine cannot define yet (no speed, argument or
-- node factor for them), kept as the source gives them.
CREATE TABLE korvel_other_constituents (
  station_id  INTEGER NOT NULL REFERENCES stations(id),
  constituent TEXT NOT NULL,
  amplitude   REAL NOT NULL,
  phase       REAL NOT NULL,
  reason      TEXT NOT NULL,
  PRIMARY KEY (station_id, constituent)
) WITHOUT ROWID;
)sql";

// Datum keys of the source that are not heights (ranges, intervals, offsets
// between height systems), left out of station_datums.
const std::set<std::string> kNotHeights = {"GT", "MN", "DHQ", "DLQ", "HWI", "LWI", "CRD_OFFSET"};

// Brings an angle into 0 <= a < 360. fmod keeps the sign of its argument, so -30 stays -30 and
// gains 360 to give 330. A tiny negative such as -1e-20 rounds to exactly 360 when 360 is added,
// which the last test turns into 0.
double degrees_0_360(double a) {
  a = std::fmod(a, 360);
  if (a < 0) a += 360;
  if (a >= 360) a = 0;
  return a;
}

// A missing key, a JSON null and a value of another type all count as none, so a number written as
// text is left out without an error. Required fields are read with at() instead, which throws.
std::optional<double> optional_number(const json& j, const char* key) {
  const auto it = j.find(key);
  if (it == j.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}
// The same rule for text. An empty string is still a value, not none.
std::optional<std::string> optional_text(const json& j, const char* key) {
  const auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// The scheme and host of a URL ("https://host/"), the whole text otherwise.
std::string site_of(const std::string& url) {
  // The search for the slash starts three characters on, past "://", so that it finds the end of
  // the host and not the slashes of the scheme. A URL that stops at the host gains a slash, to be
  // counted together with longer URLs of the same host.
  const size_t scheme = url.find("://");
  if (scheme == std::string::npos) return url;
  const size_t slash = url.find('/', scheme + 3);
  return slash == std::string::npos ? url + "/" : url.substr(0, slash + 1);
}

// V0 + u at 0 h UTC on 1 January and f at 0 h UTC on 1 July of a year, for
// the 64 constituents, in degrees and as factors. The engine takes its node
// terms fifteen days after the start of its interval, so the interval starts
// fifteen days early, and V0 is carried forward by the speeds.
struct YearTables {
  // Constituents are numbered from 1, so the arrays have one slot more than there are constituents
  // and slot 0 stays zero.
  std::array<double, sf::kAllConstituents + 1> argument{}, factor{};
};
// DATETOJD reads the calendar fields and puts the day number into the same record, so they must be
// set before the call.
double julian_day(int year, int month, int day) {
  DATEREC d;
  d.YR = static_cast<int16_t>(year);
  d.MO = static_cast<int16_t>(month);
  d.DA = static_cast<int16_t>(day);
  d.CAL = "GRG";
  DATETOJD(d);
  return d.JD;
}
// Runs one engine twice, for January and then for July. The order within each pass matters:
// ASTROEL sets the date, CONPREP prepares the constituents for it, and only then are the results
// read. The arguments are copied out before the second pass begins.
YearTables year_tables(int year) {
  constexpr double kLeadDays = 15;
  YearTables t;
  Engine e;
  LOADTBL(e);
  // Fifteen days before 1 January is 17 December of the year before, which puts the engine's node
  // terms on 1 January itself.
  ASTROEL(e, julian_day(year, 1, 1) - kLeadDays);
  // A station that lists one constituent beyond the 64 has them all prepared.
  Station every;
  every.EXTRA.push_back(static_cast<int16_t>(sf::kAllConstituents));
  CONPREP(e, every);
  // The argument belongs to 17 December and has to advance 15 * 24 = 360 hours to reach 1 January.
  // At 30 degrees an hour that is 10800 degrees, thirty full turns, so nothing changes; at 28.984
  // it is 10434.24, which adds 354.24 after whole turns are dropped.
  for (int k = 1; k <= sf::kAllConstituents; ++k)
    t.argument[static_cast<size_t>(k)] = degrees_0_360((e.EQARG[k] + e.SPEED[k] * kLeadDays * 24) * kRadToDeg);
  // The start is now 16 June, so the node terms fall on 1 July. The factors do not advance with
  // the constituent's speed, so they are taken as they are.
  ASTROEL(e, julian_day(year, 7, 1) - kLeadDays);
  CONPREP(e, every);
  for (int k = 1; k <= sf::kAllConstituents; ++k) t.factor[static_cast<size_t>(k)] = e.FNODE[k];
  return t;
}

// SOURCE_DATE_EPOCH, when set, replaces the clock, so that two runs on the same input can write
// the same generated_at. The text takes 20 characters and its terminator, within the 32 of the
// buffer.
std::string iso_now() {
  std::time_t now = std::time(nullptr);
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) now = static_cast<std::time_t>(std::atoll(epoch));
  char text[32];
  std::tm tm{};
  gmtime_r(&now, &tm);
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

// Fills a new file in one transaction. Row ids and sources are settled first, because station rows
// refer to them; the station loop then collects the constituents in use, and only after it can the
// constituent, yearly and metadata tables be written. An exception leaves the work uncommitted and
// passes to main, which removes the file.
void write(const json& document, const fs::path& file) {
  const json& stations = document.at("stations");
  // The statements below are declared after db, so they are destroyed before it, and the file is
  // done with when this function returns and main renames it.
  Database db(file, Database::Mode::Create);
  // Without a journal or syncing, a crash can leave a broken file. That is acceptable here because
  // the file is a temporary one that takes the output's name only after success. The single
  // transaction also spares a commit for each insert.
  db.execute("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN;");
  db.execute(kSchema);

  // Row ids in the order of the source.
  std::map<std::string, long long> row_of;
  // Numbering all stations before inserting them lets a subordinate name a reference station that
  // comes later in the data. The size is read before the entry is added, so the first station gets
  // 1. A repeated id keeps its first number, and its second insert then breaks the primary key.
  for (const json& s : stations) row_of.emplace(s.at("id").get<std::string>(), static_cast<long long>(row_of.size() + 1));

  std::map<std::pair<std::string, std::string>, long long> source_row;
  std::map<std::string, std::map<std::string, int>> urls_of_source;  // name: URL, stations
  // Counts the stations behind each URL of a source; a new entry starts at zero, so each URL in
  // the map has at least one station.
  for (const json& s : stations) ++urls_of_source[s.at("source").at("name")][s.at("source").at("url")];
  Statement add_source(db, "INSERT INTO sources (id, name, url) VALUES (?, ?, ?)");
  // A source's URL: its stations' one URL, else the site most of them name.
  std::map<std::string, std::string> url_of_source;
  // Gives each source name exactly one row, with ids from 1 in the order of the names.
  for (const auto& [name, urls] : urls_of_source) {
    std::string url = urls.begin()->first;
    if (urls.size() > 1) {
      // Stations of one source often differ in the page they name, so their counts are added up by
      // site. If two pages of one site have 2 and 3 stations and another site has 4, the first
      // site wins with 5.
      std::map<std::string, int> sites;
      for (const auto& [u, n] : urls) sites[site_of(u)] += n;
      // On a tie max_element returns the first of the largest, which in a map is the first site by
      // text order, so the choice does not depend on the order of the stations.
      url = std::max_element(sites.begin(), sites.end(), [](const auto& a, const auto& b) { return a.second < b.second; })->first;
    }
    url_of_source[name] = url;
    const long long id = static_cast<long long>(source_row.size() + 1);
    source_row[{name, url}] = id;
    add_source.bind(1, id).bind(2, name).bind(3, url).run();
  }

  // The bind numbers 1 to 27 below follow this column list; a column added here needs its
  // placeholder and its bind in the same position.
  Statement add_station(db, R"sql(INSERT INTO stations (id, station_id, name, type, latitude, longitude, continent,
      country, region, timezone, disclaimers, source_id, source_station_id, license, commercial_use, license_url,
      license_notes, epoch_start, epoch_end, kind, units, attribution, chart_datum, flood_direction, ebb_direction,
      mean_flow, tide_reference) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?))sql");
  Statement add_constant(db, "INSERT INTO station_constituents (station_id, constituent, amplitude, phase) VALUES (?, ?, ?, ?)");
  Statement add_other(db, "INSERT INTO korvel_other_constituents (station_id, constituent, amplitude, phase, reason) VALUES (?, ?, ?, ?, ?)");
  Statement add_offsets(db, R"sql(INSERT INTO station_offsets (station_id, reference_id, height_type, height_high,
      height_low, time_high, time_low) VALUES (?, ?, ?, ?, ?, ?, ?))sql");
  Statement add_current_offsets(db, R"sql(INSERT INTO korvel_current_offsets (station_id, reference_id,
      slack_before_flood, slack_before_ebb, flood_time, ebb_time, flood_speed_ratio, ebb_speed_ratio)
      VALUES (?, ?, ?, ?, ?, ?, ?, ?))sql");
  Statement add_datum(db, "INSERT INTO station_datums (station_id, datum, value) VALUES (?, ?, ?)");

  std::set<int> used;  // table constituents some station uses
  // Looks in the map of all stations, so the reference need not have been inserted yet. A
  // reference that is absent throws and ends the whole run, rather than leaving a subordinate
  // station that cannot be predicted.
  const auto reference_row = [&](const std::string& station, const std::string& reference) {
    const auto it = row_of.find(reference);
    if (it == row_of.end()) throw std::runtime_error(station + ": reference station " + reference + " is not in the data");
    return it->second;
  };
  for (const json& s : stations) {
    const std::string id = s.at("id");
    const long long row = row_of.at(id);
    // Any kind other than "current" is stored as a tide in meters.
    const bool current = s.at("kind") == "current";
    const json& source = s.at("source");
    const json& license = s.at("license");
    // An empty object to stand for an absent part: the optional_ lookups find nothing in it, so
    // the columns stay NULL. cur and epoch may refer to it, so it must live as long as they do.
    const json none = json::object();
    const json& cur = s.contains("current") ? s.at("current") : none;
    const json& epoch = s.contains("epoch") && s.at("epoch").is_object() ? s.at("epoch") : none;
    // The source row is looked up under the URL chosen for this name above, since the station's
    // own URL may differ from it and then has no row.
    const std::string source_name = source.at("name");
    // Fields read with at() are required, and a missing one stops the run: no latitude is a
    // failure, while no region only leaves a NULL. The split follows the NOT NULL columns of the
    // schema.
    add_station.bind(1, row)
        .bind(2, id)
        .bind(3, s.at("name").get<std::string>())
        .bind(4, s.at("type").get<std::string>())
        .bind(5, s.at("latitude").get<double>())
        .bind(6, s.at("longitude").get<double>())
        .bind(7, s.at("continent").get<std::string>())
        .bind(8, s.at("country_code").get<std::string>())
        .bind(9, optional_text(s, "region"))
        .bind(10, s.at("timezone").get<std::string>())
        .bind(11, optional_text(s, "disclaimers"))
        .bind(12, source_row.at({source_name, url_of_source.at(source_name)}))
        .bind(13, source.at("id").get<std::string>())
        .bind(14, license.at("type").get<std::string>())
        .bind(15, license.at("commercial_use").get<bool>() ? 1 : 0)
        .bind(16, license.at("url").get<std::string>())
        .bind(17, optional_text(license, "notes"))
        .bind(18, optional_text(epoch, "start"))
        .bind(19, optional_text(epoch, "end"))
        .bind(20, current ? "current" : "tide")
        .bind(21, current ? "knots" : "meters")
        .bind(22, optional_text(s, "attribution"))
        .bind(23, optional_text(s, "chart_datum"))
        .bind(24, optional_number(cur, "flood_direction"))
        .bind(25, optional_number(cur, "ebb_direction"))
        .bind(26, optional_number(cur, "mean_flow"))
        .bind(27, optional_text(cur, "tide_reference"))
        .run();

    // Constituents by the table's names, with the phase referred to the
    // table's constituent; an exact name wins over another spelling.
    if (s.contains("harmonic_constituents")) {
      struct Kept {
        std::string source_name;
        double amplitude, phase;
        bool exact;
      };
      // Keyed by constituent number, so a station has at most one entry for each, as the primary
      // key of station_constituents demands.
      std::map<int, Kept> kept;
      // other and other_values grow together: entry i of both describes the same constituent, so
      // each push to one needs a push to the other.
      std::vector<std::array<std::string, 2>> other;  // name, reason
      std::vector<std::pair<double, double>> other_values;
      // NOAA's stations follow NOAA's definitions, the other sources the IHO list's.
      const catalog::Convention convention =
          id.rfind("noaa/", 0) == 0 ? catalog::Convention::Noaa : catalog::Convention::Iho;
      for (const json& h : s.at("harmonic_constituents")) {
        const std::string name = h.at("name");
        const double amplitude = h.at("amplitude"), phase = h.at("phase");
        const catalog::ConstituentMatch t = catalog::match_constituent(name, std::nullopt, convention);
        // Number 0 means no match. The constituent is set aside with its reason instead of being
        // dropped.
        if (t.number == 0) {
          other.push_back({name, "not in the engine's constituent table"});
          other_values.emplace_back(amplitude, phase);
          continue;
        }
        const auto it = kept.find(t.number);
        // The newcomer loses when the kept entry has the exact name, or when neither has. So of
        // two other spellings the first stays, and an exact name, once kept, is not displaced.
        if (it != kept.end() && (it->second.exact || !t.exact)) {
          other.push_back({name, "same constituent as " + it->second.source_name + ", which is kept"});
          other_values.emplace_back(amplitude, phase);
          continue;
        }
        // Reached with an entry only when the newcomer is exact and the kept one is not. The old
        // entry must be saved before the assignment below overwrites it.
        if (it != kept.end()) {
          other.push_back({it->second.source_name, "same constituent as " + name + ", which is kept"});
          other_values.emplace_back(it->second.amplitude, it->second.phase);
        }
        // epoch_added shifts the phase from the source's definition to the table's: a phase of 350
        // with 20 added is 370, stored as 10.
        kept[t.number] = {name, amplitude, degrees_0_360(phase + t.epoch_added), t.exact};
      }
      // Only kept constituents enter used, so the constituents table lists just those that some
      // station has. The name comes from the number, not from the source's spelling, and so agrees
      // with the row written later.
      for (const auto& [number, k] : kept) {
        used.insert(number);
        add_constant.bind(1, row)
            .bind(2, sf::any_constituent_name(number))
            .bind(3, k.amplitude)
            .bind(4, k.phase)
            .run();
      }
      for (size_t i = 0; i < other.size(); ++i)
        add_other.bind(1, row)
            .bind(2, other[i][0])
            .bind(3, other_values[i].first)
            .bind(4, degrees_0_360(other_values[i].second))
            .bind(5, other[i][1])
            .run();
    }

    if (s.contains("offsets")) {
      const json& o = s.at("offsets");
      // The time columns are integers, so fractions are rounded, halves away from zero: 12.5
      // becomes 13 and -12.5 becomes -13.
      add_offsets.bind(1, row)
          .bind(2, reference_row(id, o.at("reference")))
          .bind(3, o.at("height").at("type").get<std::string>())
          .bind(4, o.at("height").at("high").get<double>())
          .bind(5, o.at("height").at("low").get<double>())
          .bind(6, std::llround(o.at("time").at("high").get<double>()))
          .bind(7, std::llround(o.at("time").at("low").get<double>()))
          .run();
    }
    // These differences sit inside the current object, apart from the tide offsets above. They
    // stay unrounded, and a missing one becomes NULL rather than 0, which would claim that there
    // is no difference.
    if (cur.contains("offsets")) {
      const json& o = cur.at("offsets");
      add_current_offsets.bind(1, row)
          .bind(2, reference_row(id, o.at("reference")))
          .bind(3, optional_number(o, "slack_before_flood"))
          .bind(4, optional_number(o, "slack_before_ebb"))
          .bind(5, optional_number(o, "flood_time"))
          .bind(6, optional_number(o, "ebb_time"))
          .bind(7, optional_number(o, "flood_speed_ratio"))
          .bind(8, optional_number(o, "ebb_speed_ratio"))
          .run();
    }

    // Heights above the chart datum (the source gives them above the
    // station's zero and names the chart datum among them).
    if (s.contains("datums") && s.at("datums").is_object()) {
      const json& datums = s.at("datums");
      // Zero stays 0 when no chart datum is named or it has no number among the datums; the
      // heights then remain above the station's own zero.
      double zero = 0;
      const std::optional<std::string> chart = optional_text(s, "chart_datum");
      if (chart && datums.contains(*chart) && datums.at(*chart).is_number()) zero = datums.at(*chart);
      // With a chart datum at 1.2, a level at 4.0 is stored as 2.8 and the chart datum itself as
      // 0. Ranges and intervals are skipped because they do not depend on the zero, and
      // subtracting it would spoil them.
      for (const auto& [name, value] : datums.items()) {
        if (!value.is_number() || kNotHeights.count(name)) continue;
        add_datum.bind(1, row).bind(2, name).bind(3, value.get<double>() - zero).run();
      }
    }
  }

  // These rows come after the station_constituents rows that refer to them, because used is
  // complete only now. Immediate foreign-key checks would refuse that order.
  Statement add_constituent(db, "INSERT INTO constituents (name, description, speed) VALUES (?, NULL, ?)");
  for (int k : used) add_constituent.bind(1, sf::any_constituent_name(k)).bind(2, catalog::constituent_speed(k)).run();
  Statement add_argument(db, "INSERT INTO equilibrium_arguments (constituent, year, value) VALUES (?, ?, ?)");
  Statement add_factor(db, "INSERT INTO node_factors (constituent, year, value) VALUES (?, ?, ?)");
  // Both end years are included, which makes 201 years: with 37 constituents in use, each of the
  // two tables gets 201 * 37 = 7437 rows.
  for (int year = kFirstYear; year <= kLastYear; ++year) {
    // The numbers in used index these arrays directly, so they must lie between 1 and
    // kAllConstituents.
    const YearTables t = year_tables(year);
    for (int k : used) {
      const std::string_view name = sf::any_constituent_name(k);
      add_argument.bind(1, name).bind(2, year).bind(3, t.argument[static_cast<size_t>(k)]).run();
      add_factor.bind(1, name).bind(2, year).bind(3, t.factor[static_cast<size_t>(k)]).run();
    }
  }

  Statement add_meta(db, "INSERT INTO metadata (key, value) VALUES (?, ?)");
  // Built last because constituent_count needs the finished set.
  const std::vector<std::pair<std::string, std::string>> meta = {
      {"generator", "korvel make_world_tidebase"},
      {"generated_at", iso_now()},
      {"station_count", std::to_string(stations.size())},
      {"constituent_count", std::to_string(used.size())},
      {"start_year", std::to_string(kFirstYear)},
      {"end_year", std::to_string(kLastYear)},
      {"source_package", document.at("package").get<std::string>() + " " + document.at("version").get<std::string>()},
      {"korvel_extensions", "stations.kind units attribution chart_datum flood_direction ebb_direction mean_flow "
                            "tide_reference; korvel_current_offsets; korvel_other_constituents"},
  };
  for (const auto& [key, value] : meta) add_meta.bind(1, key).bind(2, value).run();
  // Nothing counts as written until here; an exception anywhere above skips it.
  db.execute("COMMIT;");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_world_tidebase STATIONS.json OUTPUT.tidebase\n";
    return 2;
  }
  const fs::path input = argv[1], output = argv[2];
  // The suffix keeps the temporary file in the output's own folder, so the rename stays within one
  // file system.
  const fs::path temporary = output.string() + ".tmp";
  try {
    std::ifstream in(input);
    if (!in) throw std::runtime_error("cannot read " + input.string());
    const json document = json::parse(in);
    std::error_code ec;
    // Clears what an interrupted run may have left. The error_code form does not throw, and a file
    // that is not there is no error.
    fs::remove(temporary, ec);
    write(document, temporary);
    // Runs only after write has returned, so the output's name goes from the old file straight to
    // a complete new one.
    fs::rename(temporary, output);
  } catch (const std::exception& e) {
    // Removes the partial file without throwing from inside the handler; the old output has not
    // been touched. JSON errors arrive here too, as they derive from std::exception.
    std::error_code ec;
    fs::remove(temporary, ec);
    std::cerr << "make_world_tidebase: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
