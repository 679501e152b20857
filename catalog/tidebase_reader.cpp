// TideBase stations to records: metres (knots for currents), phases referred
// to UTC, Z0 the mean sea level above the chart datum (the mean flow of a
// current).
#include "catalog/tidebase_reader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <future>
#include <limits>
#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>

#include "catalog/sqlite.h"
#include "catalog/text.h"

namespace catalog {

namespace fs = std::filesystem;

namespace {

using sql::Database;
using sql::Statement;

// Whether the file has a table, and that table a column.
bool has_table(const Database& db, const char* table) {
  Statement q(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
  q.bind(1, table);
  return q.step();
}
bool has_column(const Database& db, const std::string& table, const char* column) {
  Statement q(db, "SELECT 1 FROM pragma_table_info(?) WHERE name = ?");
  q.bind(1, table).bind(2, column);
  return q.step();
}

// The source's short key of a world identifier: the text before its first
// "/" ("noaa/8413320"), else before its first "-" ("chs-active-pass").
std::string source_key_of(const std::string& id) {
  size_t end = id.find('/');
  if (end == std::string::npos) end = id.find('-');
  std::string key = id.substr(0, end);
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

// The file opened read-only and read through the memory map (no copy of
// every page into the cache).
Database open_mapped(const fs::path& file) {
  Database db(file, Database::Mode::ReadOnly);
  db.execute("PRAGMA mmap_size = 1073741824");
  return db;
}

// A harmonic constant as read: the station's row id, the constituent's
// number in the file's table, amplitude and phase.
struct ConstantRow {
  long long station;
  int number;
  double amplitude, phase;
};
using ConstituentNumbers = std::map<std::string, int, std::less<>>;

// A value of a station that is not what its field holds: the station's row
// id, the field ("phase of M2", "latitude") and what is wrong ("holds 'abc',
// not a number"). The first one found refuses the file.
struct Damage {
  long long station = 0;
  std::string field, problem;
};

// What a column holds, for a message.
std::string shown(const Statement& q, int i) { return q.is_null(i) ? "nothing" : "'" + q.text(i) + "'"; }

// Whether a column holds a finite number; NULL only where optional.
bool sound_number(const Statement& q, int i, bool optional = false) {
  if (q.is_null(i)) return optional;
  return q.is_number(i) && std::isfinite(q.real(i));
}
std::string not_a_number(const Statement& q, int i) { return "holds " + shown(q, i) + ", not a number"; }

// The rows of a constants table in its key order (station, then constituent
// name), amplitudes above 0 only; a value that is not a number stops the
// reading with its damage.
struct ConstantRows {
  std::vector<ConstantRow> rows;
  std::optional<Damage> damage;
};
ConstantRows constant_rows(const fs::path& file, long long first, long long end, const std::vector<Constituent>& table,
                           const ConstituentNumbers& numbers) {
  ConstantRows out;
  const Database db = open_mapped(file);
  Statement q(db, "SELECT station_id, constituent, amplitude, phase FROM station_constituents "
                  "WHERE station_id >= ? AND station_id < ?");
  q.bind(1, first).bind(2, end);
  // A station's constituents come in name order, as the table's do: the one
  // after the last found is the likely next.
  size_t next = 0;
  const auto number_of = [&](std::string_view wanted) -> int {
    if (next < table.size() && table[next].name == wanted) return static_cast<int>(next++);
    const auto c = numbers.find(wanted);
    if (c == numbers.end()) return -1;
    next = static_cast<size_t>(c->second) + 1;
    return c->second;
  };
  while (q.step()) {
    for (int i : {2, 3}) {
      if (!sound_number(q, i)) {
        out.damage = Damage{q.integer(0), std::string(i == 2 ? "amplitude" : "phase") + " of " + q.text(1),
                            not_a_number(q, i)};
        return out;
      }
    }
    const int number = number_of(q.text_view(1));
    if (number >= 0 && q.real(2) > 0) out.rows.push_back({q.integer(0), number, q.real(2), q.real(3)});
  }
  return out;
}

}  // namespace

std::string short_license(std::string_view type) {
  std::string lower(type);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower.rfind("cc-", 0) != 0) return std::string(type);
  // cc-PART-PART-VERSION: "CC", the parts joined by "-", the version.
  std::vector<std::string> parts;
  size_t start = 3;
  while (start <= lower.size()) {
    const size_t dash = lower.find('-', start);
    parts.push_back(lower.substr(start, dash == std::string::npos ? std::string::npos : dash - start));
    if (dash == std::string::npos) break;
    start = dash + 1;
  }
  std::string version;
  if (parts.size() > 1 && !parts.back().empty() && std::isdigit(static_cast<unsigned char>(parts.back()[0]))) {
    version = parts.back();
    parts.pop_back();
  }
  std::string out = "CC";
  for (size_t i = 0; i < parts.size(); ++i) {
    std::string p = parts[i];
    for (char& c : p) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    out += (i == 0 ? " " : "-") + p;
  }
  if (!version.empty()) out += " " + version;
  return out;
}

TcdReader::Contents TidebaseReader::read(const fs::path& file) {
  const std::string name = file.string();
  if (!fs::is_regular_file(file)) throw CatalogError(name + ": not a file", {name});
  if (!is_tidebase_file(file)) throw CatalogError(name + ": not a TideBase file (no SQLite header)", {name});
  TcdReader::Contents out;
  try {
    if (const std::string problem = sql::length_problem(file); !problem.empty())
      throw CatalogError(name + ": " + problem, {name});
    const Database db = open_mapped(file);
    for (const char* table : {"metadata", "constituents", "stations", "station_constituents", "station_offsets",
                              "station_datums"}) {
      if (!has_table(db, table))
        throw CatalogError(name + ": not a TideBase file (an SQLite file without the table \"" + table + "\")", {name});
    }
    const bool extended = has_column(db, "stations", "kind");
    const bool other_table = has_table(db, "korvel_other_constituents");
    const bool places = has_column(db, "stations", "country") && has_column(db, "stations", "region");

    // The constituents: the file's table, then the names the engine could
    // not define, whose speed is unknown.
    ConstituentNumbers constituent_number;
    {
      Statement q(db, "SELECT name, speed FROM constituents ORDER BY name");
      while (q.step()) {
        if (!sound_number(q, 1))
          throw CatalogError(name + ": damaged constituent table: the speed of " + q.text(0) + " " + not_a_number(q, 1),
                             {name});
        constituent_number[q.text(0)] = static_cast<int>(out.constituents.size());
        out.constituents.push_back({q.text(0), q.real(1)});
      }
    }
    // The tables of constants and datums are read on connections of their
    // own while this one reads the stations: the constants in parts by
    // station, the others (with their names) and the datums whole.
    long long last_station = 0;
    {
      Statement q(db, "SELECT max(id) FROM stations");
      if (q.step()) last_station = q.integer(0);
    }
    constexpr long long kParts = 4;
    std::vector<std::future<ConstantRows>> constants;
    for (long long part = 0; part < kParts; ++part) {
      const long long first = last_station * part / kParts + 1, end = last_station * (part + 1) / kParts + 1;
      constants.push_back(std::async(std::launch::async, [&, first, end] {
        return constant_rows(file, first, end, out.constituents, constituent_number);
      }));
    }
    struct NamedRow {
      long long station;
      std::string name;
      double value, phase;
    };
    struct NamedRows {
      std::vector<NamedRow> rows;
      std::optional<Damage> damage;
    };
    std::future<NamedRows> others = std::async(std::launch::async, [&] {
      NamedRows rows;
      if (!other_table) return rows;
      const Database own = open_mapped(file);
      Statement q(own, "SELECT station_id, constituent, amplitude, phase FROM korvel_other_constituents");
      while (q.step()) {
        for (int i : {2, 3}) {
          if (!sound_number(q, i)) {
            rows.damage = Damage{q.integer(0), std::string(i == 2 ? "amplitude" : "phase") + " of " + q.text(1),
                                not_a_number(q, i)};
            return rows;
          }
        }
        if (q.real(2) > 0) rows.rows.push_back({q.integer(0), q.text(1), q.real(2), q.real(3)});
      }
      return rows;
    });
    std::future<NamedRows> datums = std::async(std::launch::async, [&] {
      NamedRows rows;
      const Database own = open_mapped(file);
      Statement q(own, "SELECT station_id, datum, value FROM station_datums");
      while (q.step()) {
        if (!sound_number(q, 2)) {
          rows.damage = Damage{q.integer(0), "datum " + q.text(1), not_a_number(q, 2)};
          return rows;
        }
        rows.rows.push_back({q.integer(0), q.text(1), q.real(2), 0});
      }
      return rows;
    });

    std::unordered_map<long long, int> record_of;  // stations.id to record number
    {
      const std::string columns =
          "s.id, s.station_id, s.name, s.type, s.latitude, s.longitude, s.timezone, s.source_station_id, "
          "s.license, s.commercial_use, s.license_url, src.name, " +
          std::string(extended ? "s.kind, s.units, s.attribution, s.chart_datum, s.flood_direction, s.ebb_direction, "
                                 "s.mean_flow"
                               : "'tide', 'meters', NULL, NULL, NULL, NULL, NULL") +
          std::string(places ? ", s.country, s.region" : ", NULL, NULL");
      {
        Statement n(db, "SELECT count(*) FROM stations");
        if (n.step()) out.records.reserve(static_cast<size_t>(n.integer(0)));
      }
      Statement q(db, "SELECT " + columns + " FROM stations s LEFT JOIN sources src ON src.id = s.source_id ORDER BY s.id");
      while (q.step()) {
        // A station's values that are not what their fields hold refuse the
        // file, naming the station and the field.
        const auto refuse = [&](const std::string& field, const std::string& problem) {
          throw CatalogError(name + ": damaged station " + q.text(1) + " (" + q.text(2) + "): " + field + " " + problem,
                             {name});
        };
        const auto number_at = [&](int i, const char* field, bool optional = false) {
          if (!sound_number(q, i, optional)) refuse(field, not_a_number(q, i));
        };
        const auto one_of = [&](int i, const char* field, std::initializer_list<std::string_view> allowed) {
          const std::string_view v = q.is_null(i) ? std::string_view() : q.text_view(i);
          if (q.is_null(i) || std::find(allowed.begin(), allowed.end(), v) == allowed.end()) {
            std::string words;
            for (const std::string_view a : allowed) words += std::string(words.empty() ? "" : " or ") + std::string(a);
            refuse(field, "holds " + shown(q, i) + ", not " + words);
          }
        };
        one_of(3, "type", {"reference", "subordinate"});
        number_at(4, "latitude");
        number_at(5, "longitude");
        if (std::fabs(q.real(4)) > 90) refuse("latitude", "holds " + shown(q, 4) + ", beyond 90 degrees");
        if (std::fabs(q.real(5)) > 360) refuse("longitude", "holds " + shown(q, 5) + ", beyond 360 degrees");
        number_at(9, "commercial_use");
        one_of(12, "kind", {"tide", "current"});
        one_of(13, "units", {q.text_view(12) == "current" ? "knots" : "meters"});
        number_at(16, "flood_direction", true);
        number_at(17, "ebb_direction", true);
        number_at(18, "mean_flow", true);
        Record r;
        const int number = static_cast<int>(out.records.size());
        r.index = r.file_record = number;
        record_of[q.integer(0)] = number;
        r.world_id = q.text(1);
        r.source_key = source_key_of(r.world_id);
        r.name = q.text(2);
        r.subordinate = q.text(3) == "subordinate";
        set_position(r, q.real(4), q.real(5));
        r.time_zone = q.text(6);
        r.station_id_context = r.source_key;
        for (char& c : r.station_id_context) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        r.station_id = q.text(7);
        r.license = short_license(q.text(8));
        r.commercial_use = q.integer(9) != 0;
        r.license_url = q.text(10);
        r.source = q.text(11);
        r.legalese = r.license;
        if (!r.commercial_use) r.restriction = "non-commercial use only";
        const bool current = q.text(12) == "current";
        r.level_units = current ? "knots" : "meters";
        r.kind = kind_of_units(r.level_units);
        r.attribution = q.text(14);
        r.chart_datum = q.text(15);
        if (!q.is_null(16)) r.flood_direction = static_cast<int>(std::lround(q.real(16)));
        if (!q.is_null(17)) r.ebb_direction = static_cast<int>(std::lround(q.real(17)));
        if (current && !q.is_null(18)) r.datum_offset = q.real(18);
        r.country_code = q.text(19);
        r.region = q.text(20);
        r.search_key = fold_for_search(r.name);
        out.records.push_back(std::move(r));
      }
    }
    const auto record_for = [&](long long id) -> Record* {
      const auto it = record_of.find(id);
      return it == record_of.end() ? nullptr : &out.records[static_cast<size_t>(it->second)];
    };
    // A damaged value found by another reading, named by its station.
    const auto refuse = [&](const std::optional<Damage>& damage) {
      if (!damage) return;
      const Record* r = record_for(damage->station);
      const std::string station = r ? r->world_id + " (" + r->name + ")" : "of row " + std::to_string(damage->station);
      throw CatalogError(name + ": damaged station " + station + ": " + damage->field + " " + damage->problem, {name});
    };
    const auto add_constants = [&](const std::vector<ConstantRow>& rows) {
      long long last_id = -1;
      Record* r = nullptr;
      for (const ConstantRow& row : rows) {
        if (row.station != last_id) {
          r = record_for(last_id = row.station);
          if (r && r->constants.empty()) r->constants.reserve(64);
        }
        if (r) r->constants.push_back({row.number, row.amplitude, row.phase});
      }
    };
    for (auto& part : constants) {
      const ConstantRows got = part.get();
      refuse(got.damage);
      add_constants(got.rows);
    }
    const NamedRows other_rows = others.get(), datum_rows = datums.get();
    refuse(other_rows.damage);
    refuse(datum_rows.damage);
    {
      std::vector<ConstantRow> rows;
      for (const NamedRow& row : other_rows.rows) {
        // The names the engine could not define, whose speed is unknown.
        auto [it, added] = constituent_number.try_emplace(row.name, static_cast<int>(out.constituents.size()));
        if (added) out.constituents.push_back({row.name, std::numeric_limits<double>::quiet_NaN()});
        rows.push_back({row.station, it->second, row.value, row.phase});
      }
      add_constants(rows);
    }
    for (const NamedRow& row : datum_rows.rows) {
      Record* r = record_for(row.station);
      if (!r || r->kind != Kind::Tide) continue;
      r->datums.push_back({row.name, row.value});
      if (row.name == "MSL") r->datum_offset = row.value;
    }
    // Highest first.
    for (Record& r : out.records)
      std::stable_sort(r.datums.begin(), r.datums.end(), [](const Datum& a, const Datum& b) { return a.height > b.height; });
    // A subordinate's reference and differences: a tide's time offsets and
    // height ratios or additions (metres); a current's times of maximum
    // flood and ebb and of the slacks, and its speed ratios.
    const auto reference_of = [&](Statement& q) -> Record* {
      Record* r = record_for(q.integer(0));
      const auto ref = record_of.find(q.integer(1));
      if (!r || ref == record_of.end()) return nullptr;
      r->reference = ref->second;
      return r;
    };
    {
      Statement q(db, "SELECT station_id, reference_id, height_type, height_high, height_low, time_high, time_low "
                      "FROM station_offsets");
      while (q.step()) {
        for (const auto& [i, field] : {std::pair{3, "height_high"}, {4, "height_low"}, {5, "time_high"}, {6, "time_low"}})
          if (!sound_number(q, i)) refuse(Damage{q.integer(0), field, not_a_number(q, i)});
        if (q.text_view(2) != "ratio" && q.text_view(2) != "fixed")
          refuse(Damage{q.integer(0), "height_type", "holds " + shown(q, 2) + ", not ratio or fixed"});
        Record* r = reference_of(q);
        if (!r) continue;
        SubordinateOffsets o;
        o.high_minutes = static_cast<double>(q.integer(5));
        o.low_minutes = static_cast<double>(q.integer(6));
        if (q.text_view(2) == "ratio") {
          o.high_ratio = q.real(3);
          o.low_ratio = q.real(4);
        } else {
          o.high_add = q.real(3);
          o.low_add = q.real(4);
        }
        r->offsets = o;
      }
    }
    if (has_table(db, "korvel_current_offsets")) {
      Statement q(db, "SELECT station_id, reference_id, slack_before_flood, slack_before_ebb, flood_time, ebb_time, "
                      "flood_speed_ratio, ebb_speed_ratio FROM korvel_current_offsets");
      const auto optional = [&](int i) { return q.is_null(i) ? std::nullopt : std::optional<double>(q.real(i)); };
      while (q.step()) {
        for (const auto& [i, field] : {std::pair{2, "slack_before_flood"}, {3, "slack_before_ebb"}, {4, "flood_time"},
                                       {5, "ebb_time"}, {6, "flood_speed_ratio"}, {7, "ebb_speed_ratio"}})
          if (!sound_number(q, i, true)) refuse(Damage{q.integer(0), field, not_a_number(q, i)});
        Record* r = reference_of(q);
        if (!r) continue;
        SubordinateOffsets o;
        o.slack_flood_minutes = optional(2);
        o.slack_ebb_minutes = optional(3);
        o.high_minutes = optional(4).value_or(0);
        o.low_minutes = optional(5).value_or(0);
        o.high_ratio = optional(6).value_or(1);
        o.low_ratio = optional(7).value_or(1);
        r->offsets = o;
      }
    }
  } catch (const sql::Error& e) {
    const std::string what = e.what();
    if (what.find("not a database") != std::string::npos || what.find("malformed") != std::string::npos)
      throw CatalogError(name + ": damaged SQLite file (" + what + ")", {name});
    throw CatalogError(name + ": cannot be read as a TideBase file (" + what + ")", {name});
  }
  return out;
}

}  // namespace catalog
