// The world catalogue: the TideBase file the build writes from the pinned
// open tide database, checked against the format's tables and against counts
// read from the package itself (tests/data/world/counts.json, made by
// tools/fixtures/world_counts.mjs); the catalogue's reading of it; and the
// command line on it beside the TCD file.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "catalog/search.h"
#include "catalog/sqlite.h"
#include "tests/catalog/catalog_fixture.h"
#include "tests/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using catalog::sql::Database;
using catalog::sql::Statement;
using testing_support::TempFolder;

const fs::path kWorld = KORVEL_WORLD_DATABASE;

class WorldCatalogTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kWorld)) GTEST_SKIP() << "needs " << kWorld << " (setup.sh installs tools/world, the build makes it)";
  }
  static const nlohmann::json& counts() {
    static const nlohmann::json j = nlohmann::json::parse(catalog_tests::read_text(fs::path(KORVEL_TEST_DATA) / "world/counts.json"));
    return j;
  }
  static const catalog::Catalog& world() {
    static const catalog::Catalog c = catalog::Catalog::load({kWorld});
    return c;
  }
  static long long count(const Database& db, const std::string& sql) {
    Statement q(db, sql);
    EXPECT_TRUE(q.step()) << sql;
    return q.integer(0);
  }
};

// A column as PRAGMA table_info gives it: name, declared type, NOT NULL,
// place in the primary key.
struct Column {
  std::string name, type;
  bool not_null;
  int pk;
  bool operator==(const Column&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Column& c) {
  return os << c.name << " " << c.type << (c.not_null ? " NOT NULL" : "") << " pk" << c.pk;
}

TEST_F(WorldCatalogTest, TheFileHasEveryTableAndColumnOfTheTideBaseFormat) {
  // The tables of the TideBase format, 1.0, column by column.
  const std::map<std::string, std::vector<Column>> format = {
      // (A WITHOUT ROWID table's key columns are NOT NULL.)
      {"metadata", {{"key", "TEXT", true, 1}, {"value", "TEXT", true, 0}}},
      {"constituents", {{"name", "TEXT", true, 1}, {"description", "TEXT", false, 0}, {"speed", "REAL", true, 0}}},
      {"sources", {{"id", "INTEGER", false, 1}, {"name", "TEXT", true, 0}, {"url", "TEXT", true, 0}}},
      {"stations",
       {{"id", "INTEGER", false, 1}, {"station_id", "TEXT", true, 0}, {"name", "TEXT", true, 0},
        {"type", "TEXT", true, 0}, {"latitude", "REAL", true, 0}, {"longitude", "REAL", true, 0},
        {"continent", "TEXT", true, 0}, {"country", "TEXT", true, 0}, {"region", "TEXT", false, 0},
        {"timezone", "TEXT", true, 0}, {"disclaimers", "TEXT", false, 0}, {"source_id", "INTEGER", true, 0},
        {"source_station_id", "TEXT", true, 0}, {"license", "TEXT", true, 0}, {"commercial_use", "INTEGER", true, 0},
        {"license_url", "TEXT", true, 0}, {"license_notes", "TEXT", false, 0}, {"epoch_start", "TEXT", false, 0},
        {"epoch_end", "TEXT", false, 0}}},
      {"station_constituents",
       {{"station_id", "INTEGER", true, 1}, {"constituent", "TEXT", true, 2}, {"amplitude", "REAL", true, 0},
        {"phase", "REAL", true, 0}}},
      {"station_offsets",
       {{"station_id", "INTEGER", false, 1}, {"reference_id", "INTEGER", true, 0}, {"height_type", "TEXT", true, 0},
        {"height_high", "REAL", true, 0}, {"height_low", "REAL", true, 0}, {"time_high", "INTEGER", true, 0},
        {"time_low", "INTEGER", true, 0}}},
      {"station_datums", {{"station_id", "INTEGER", true, 1}, {"datum", "TEXT", true, 2}, {"value", "REAL", true, 0}}},
      {"equilibrium_arguments",
       {{"constituent", "TEXT", true, 1}, {"year", "INTEGER", true, 2}, {"value", "REAL", true, 0}}},
      {"node_factors", {{"constituent", "TEXT", true, 1}, {"year", "INTEGER", true, 2}, {"value", "REAL", true, 0}}},
  };
  Database db(kWorld, Database::Mode::ReadOnly);
  for (const auto& [table, columns] : format) {
    std::vector<Column> found;
    Statement q(db, "SELECT name, type, \"notnull\", pk FROM pragma_table_info(?) ORDER BY cid");
    q.bind(1, table);
    while (q.step()) found.push_back({q.text(0), q.text(1), q.integer(2) != 0, static_cast<int>(q.integer(3))});
    // The format's columns first and in its order; extra columns after them.
    ASSERT_GE(found.size(), columns.size()) << table;
    found.resize(columns.size());
    EXPECT_EQ(found, columns) << table;
  }
  for (const char* index : {"idx_stations_type", "idx_stations_country", "idx_stations_continent",
                            "idx_station_offsets_reference"})
    EXPECT_EQ(count(db, std::string("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = '") + index + "'"), 1)
        << index;

  // The required metadata, and the values that follow from the tables.
  std::map<std::string, std::string> meta;
  Statement m(db, "SELECT key, value FROM metadata");
  while (m.step()) meta[m.text(0)] = m.text(1);
  for (const char* key : {"generator", "generated_at", "station_count", "constituent_count", "start_year", "end_year"})
    EXPECT_TRUE(meta.count(key)) << key;
  EXPECT_EQ(meta["station_count"], std::to_string(count(db, "SELECT count(*) FROM stations")));
  EXPECT_EQ(meta["constituent_count"], std::to_string(count(db, "SELECT count(*) FROM constituents")));
  const long long years = std::stoll(meta["end_year"]) - std::stoll(meta["start_year"]) + 1;
  EXPECT_EQ(count(db, "SELECT count(*) FROM equilibrium_arguments"), years * count(db, "SELECT count(*) FROM constituents"));
  EXPECT_EQ(count(db, "SELECT count(*) FROM node_factors"), years * count(db, "SELECT count(*) FROM constituents"));

  // What the format requires of the contents: the principal constituents,
  // ids "source/id", phases in [0, 360), references that are reference
  // stations, and every constituent a station names defined.
  EXPECT_EQ(count(db, "SELECT count(*) FROM constituents WHERE name IN ('M2','S2','N2','K2','K1','O1','P1','Q1')"), 8);
  EXPECT_EQ(count(db, "SELECT count(*) FROM station_constituents WHERE phase < 0 OR phase >= 360"), 0);
  EXPECT_EQ(count(db, "SELECT count(*) FROM equilibrium_arguments WHERE value < 0 OR value >= 360"), 0);
  EXPECT_EQ(count(db, "SELECT count(*) FROM station_constituents WHERE constituent NOT IN (SELECT name FROM constituents)"), 0);
  EXPECT_EQ(count(db, "SELECT count(*) FROM station_constituents c JOIN stations s ON s.id = c.station_id "
                      "WHERE s.type != 'reference'"), 0);
  EXPECT_EQ(count(db, "SELECT count(*) FROM station_offsets o JOIN stations s ON s.id = o.reference_id "
                      "WHERE s.type != 'reference'"), 0);
  Statement foreign_keys(db, "PRAGMA foreign_key_check");
  EXPECT_FALSE(foreign_keys.step()) << "a row of " << foreign_keys.text(0) << " refers to nothing";
  Statement integrity(db, "PRAGMA integrity_check");
  ASSERT_TRUE(integrity.step());
  EXPECT_EQ(integrity.text(0), "ok");
}

TEST_F(WorldCatalogTest, CountsEqualThoseOfThePinnedPackage) {
  Database db(kWorld, Database::Mode::ReadOnly);
  const nlohmann::json& c = counts();
  EXPECT_EQ(count(db, "SELECT count(*) FROM stations"), c["stations"].get<long long>());
  for (const auto& [key, n] : c["by_kind_and_type"].items()) {
    const std::string kind = key.substr(0, key.find(' ')), type = key.substr(key.find(' ') + 1);
    EXPECT_EQ(count(db, "SELECT count(*) FROM stations WHERE kind = '" + kind + "' AND type = '" + type + "'"),
              n.get<long long>())
        << key;
  }
  // Every harmonic constant: those of the engine's table, and the others
  // kept in the catalogue's own table.
  EXPECT_EQ(count(db, "SELECT count(*) FROM station_constituents") +
                count(db, "SELECT count(*) FROM korvel_other_constituents"),
            c["constants"].get<long long>());
  // Every datum that is a height; ranges and intervals are left out.
  const std::set<std::string> not_heights = {"GT", "MN", "DHQ", "DLQ", "HWI", "LWI", "CRD_OFFSET"};
  for (const auto& [datum, n] : c["datums"].items())
    EXPECT_EQ(count(db, "SELECT count(*) FROM station_datums WHERE datum = '" + datum + "'"),
              not_heights.count(datum) ? 0 : n.get<long long>())
        << datum;
  // Heights above the chart datum: the package gives them above the
  // station's zero.
  for (const nlohmann::json& e : c["examples"]) {
    const double zero = e["datums"][e["chart_datum"].get<std::string>()];
    for (const auto& [datum, value] : e["datums"].items()) {
      if (not_heights.count(datum)) continue;
      Statement q(db, "SELECT d.value FROM station_datums d JOIN stations s ON s.id = d.station_id "
                      "WHERE s.station_id = ? AND d.datum = ?");
      q.bind(1, e["id"].get<std::string>()).bind(2, datum);
      ASSERT_TRUE(q.step()) << e["id"] << " " << datum;
      EXPECT_NEAR(q.real(0), value.get<double>() - zero, 1e-9) << e["id"] << " " << datum;
    }
  }
}

TEST_F(WorldCatalogTest, RecordsCarryUnitsSourceLicenceAndDatums) {
  const catalog::Catalog& w = world();
  ASSERT_EQ(w.records().size(), counts()["stations"].get<size_t>());
  const int brest = w.find_id("ticon/brest-822-fra-uhslc_fd");
  ASSERT_GE(brest, 0);
  const catalog::Record& r = w.record(brest);
  EXPECT_EQ(r.name, "Brest");
  EXPECT_EQ(r.level_units, "meters");
  EXPECT_EQ(r.kind, catalog::Kind::Tide);
  EXPECT_EQ(r.source_key, "ticon");
  EXPECT_EQ(r.license, "CC BY 4.0");
  EXPECT_TRUE(r.commercial_use);
  EXPECT_NE(r.attribution.find("TICON-4"), std::string::npos);
  EXPECT_EQ(r.time_zone, "Europe/Paris");
  EXPECT_EQ(r.zone_offset, 0);  // phases referred to UTC
  EXPECT_EQ(r.constants.size(), 50u);
  // Z0: the mean sea level above the chart datum (LAT), 4.205 - 0.424 m.
  EXPECT_EQ(r.chart_datum, "LAT");
  EXPECT_NEAR(r.datum_offset, 4.205 - 0.424, 1e-6);
  // The package's first constituent of Brest, M2, as stored.
  const nlohmann::json& m2 = counts()["examples"][0]["first_constituent"];
  const auto m2_constant = std::find_if(r.constants.begin(), r.constants.end(), [&](const catalog::Constant& k) {
    return w.constituents(r)[static_cast<size_t>(k.constituent)].name == "M2";
  });
  ASSERT_NE(m2_constant, r.constants.end());
  EXPECT_NEAR(m2_constant->amplitude, m2["amplitude"].get<double>(), 1e-9);
  EXPECT_NEAR(m2_constant->epoch, m2["phase"].get<double>(), 1e-9);

  // A licence that rules out commercial use says so; a current is in knots
  // with its directions; a subordinate names its reference.
  const auto non_commercial = std::find_if(w.records().begin(), w.records().end(),
                                           [](const catalog::Record& x) { return !x.commercial_use; });
  ASSERT_NE(non_commercial, w.records().end());
  EXPECT_EQ(non_commercial->license, "CC BY-NC 4.0");
  EXPECT_EQ(non_commercial->restriction, "non-commercial use only");
  const catalog::Record& current = w.record(w.find_id("noaa/ACT1616"));
  EXPECT_EQ(current.level_units, "knots");
  EXPECT_EQ(current.flood_direction, 37);
  EXPECT_EQ(current.ebb_direction, 217);
  const catalog::Record& sub = w.record(w.find_id("noaa/1610367"));
  EXPECT_TRUE(sub.subordinate);
  ASSERT_GE(sub.reference, 0);
  EXPECT_EQ(w.record(sub.reference).world_id, "noaa/1612340");
}

TEST_F(WorldCatalogTest, NearBrestListsBrestFirstWithSourceAndLicence) {
  TempFolder folder;
  const catalog_tests::Run text = catalog_tests::run_korvel("--near 48.38,-4.49", folder.path());
  ASSERT_EQ(text.status, 0) << text.err;
  const std::vector<std::string> lines = catalog_tests::lines_of(text.out);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_NE(lines[0].find("SOURCE  LICENCE"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("ticon   CC BY 4.0"), std::string::npos) << lines[1];
  EXPECT_EQ(lines[1].substr(lines[1].size() - 5), "Brest") << lines[1];

  const catalog_tests::Run json = catalog_tests::run_korvel("--near 48.38,-4.49 --count 1 --format json", folder.path());
  ASSERT_EQ(json.status, 0) << json.err;
  const nlohmann::json j = nlohmann::json::parse(json.out);
  ASSERT_EQ(j.size(), 1u);
  EXPECT_EQ(j[0]["name"], "Brest");
  EXPECT_EQ(j[0]["source"], "ticon");
  EXPECT_EQ(j[0]["id"], "ticon/brest-822-fra-uhslc_fd");
  EXPECT_EQ(j[0]["license"]["name"], "CC BY 4.0");
  EXPECT_EQ(j[0]["license"]["commercial_use"], true);
  EXPECT_NE(j[0]["license"]["attribution"].get<std::string>().find("https://doi.org/10.17882/109129"), std::string::npos);
  EXPECT_EQ(j[0]["datums"][0], (nlohmann::json{{"name", "LAT"}, {"value", 0.0}, {"source", "database"}}));
  EXPECT_EQ(catalog_tests::files_in(folder.path()), std::vector<std::string>{});
}

TEST_F(WorldCatalogTest, ANoaaStationInBothIsListedOnceFromTheTcdFileAndReachableByItsPrefix) {
  SKIP_WITHOUT_DEBIAN_FILE();
  TempFolder folder;
  const catalog_tests::Run both = catalog_tests::run_korvel("--find bar harbor --harmonic --format json", folder.path());
  ASSERT_EQ(both.status, 0) << both.err;
  const nlohmann::json j = nlohmann::json::parse(both.out);
  ASSERT_EQ(j.size(), 1u) << both.out;
  EXPECT_EQ(j[0]["index"], 38);  // the TCD file's record, as without the world catalogue
  EXPECT_EQ(j[0]["source"], "tcd");

  // The world's record, by its own prefix, in metres.
  const catalog_tests::Run by_id = catalog_tests::run_korvel("--import '#noaa/8413320' --as BARWORLD", folder.path());
  ASSERT_EQ(by_id.status, 0) << by_id.err;
  EXPECT_NE(by_id.out.find("Bar Harbor (tide, meters)"), std::string::npos) << by_id.out;
  EXPECT_NE(by_id.out.find("Wrote BARWORLD.TD4: METRIC"), std::string::npos) << by_id.out;
  EXPECT_NE(by_id.out.find("Source: #noaa/8413320, public domain"), std::string::npos) << by_id.out;
  const std::vector<std::string> file = catalog_tests::lines_of(catalog_tests::read_text(folder.path() / "BARWORLD.TD4"));
  ASSERT_GE(file.size(), 3u);
  EXPECT_EQ(file[1], "\"NOAA 8413320; Z0 = MSL ABOVE MLLW; PUBLIC DOMAIN\"");
  EXPECT_NE(file[2].find("#NOAA/8413320"), std::string::npos) << file[2];

  // With --catalog naming the world database, the world's record is found
  // by its name.
  const catalog_tests::Run world_only = catalog_tests::run_korvel(
      "--find bar harbor --harmonic --format json --catalog '" + kWorld.string() + "'", folder.path());
  ASSERT_EQ(world_only.status, 0) << world_only.err;
  const nlohmann::json w = nlohmann::json::parse(world_only.out);
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w[0]["id"], "noaa/8413320");

  const catalog_tests::Run unknown = catalog_tests::run_korvel("--import '#noaa/0000000'", folder.path());
  EXPECT_EQ(unknown.status, 1);
  EXPECT_NE(unknown.err.find("no station #noaa/0000000"), std::string::npos) << unknown.err;
}

// The notes line holds the datum that reading the file back gives its
// heights: an id too long to leave room for it is cut short, not the datum
// left out (the licence after it is what falls away).
TEST_F(WorldCatalogTest, AnImportWhoseIdLeavesNoRoomKeepsItsDatumInTheNotes) {
  TempFolder folder;
  const std::string world = " --catalog '" + kWorld.string() + "'";
  const std::string id = "'#ticon/abercorn_creek_at_mouth_near_savannah_ga-2198820-usa-usgs'";
  const catalog_tests::Run import = catalog_tests::run_korvel("--import " + id + " --as ABERCORN" + world, folder.path());
  ASSERT_EQ(import.status, 0) << import.err;
  const auto lines = catalog_tests::lines_of(catalog_tests::read_text(folder.path() / "ABERCORN.TD4"));
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[1], "\"TICON ABERCORN_CREEK_AT_MOUTH_NEAR_SAVANNAH_GA-2198820-USA-; Z0 = MSL ABOVE MLLW\"");
  EXPECT_NE(lines[2].find("#TICON/ABERCORN_CREEK_AT_MOUTH_NEAR_SAVANNAH_GA-2198820-USA-USGS"), std::string::npos);
  const std::string days = " --highs-lows --from 2027-01-01 --to 2027-01-03 --format csv" + world;
  const catalog_tests::Run record = catalog_tests::run_korvel(id + days, folder.path());
  const catalog_tests::Run file = catalog_tests::run_korvel("ABERCORN.TD4" + days, folder.path());
  ASSERT_EQ(record.status, 0) << record.err;
  ASSERT_EQ(file.status, 0) << file.err;
  const auto from_record = catalog_tests::lines_of(record.out), from_file = catalog_tests::lines_of(file.out);
  ASSERT_EQ(from_file.size(), from_record.size());
  ASSERT_GT(from_file.size(), 4u);
  for (size_t i = 1; i < from_file.size(); ++i) {
    EXPECT_EQ(from_file[i].substr(from_file[i].find(',')), from_record[i].substr(from_record[i].find(',')));
    EXPECT_EQ(from_file[i].substr(from_file[i].rfind(',')), ",MLLW");
  }
}

TEST_F(WorldCatalogTest, ImportsAreInMetresUnlessFeetAndCarryTheirLicence) {
  TempFolder folder;
  const std::string world = " --catalog '" + kWorld.string() + "'";
  const catalog_tests::Run metres = catalog_tests::run_korvel("--import '#ticon/brest-822-fra-uhslc_fd'" + world, folder.path());
  ASSERT_EQ(metres.status, 0) << metres.err;
  const catalog_tests::Run feet =
      catalog_tests::run_korvel("--import '#ticon/brest-822-fra-uhslc_fd' --as BRESTFT --feet" + world, folder.path());
  ASSERT_EQ(feet.status, 0) << feet.err;
  const auto m = catalog_tests::lines_of(catalog_tests::read_text(folder.path() / "BREST.TD4"));
  const auto f = catalog_tests::lines_of(catalog_tests::read_text(folder.path() / "BRESTFT.TD4"));
  ASSERT_GE(m.size(), 6u);
  ASSERT_GE(f.size(), 6u);
  EXPECT_EQ(m[1], "\"TICON BREST-822-FRA-UHSLC_FD; Z0 = MSL ABOVE LAT; CC BY 4.0; TICON-4\"");
  EXPECT_EQ(m[3].substr(0, 6), "METRIC");
  EXPECT_EQ(f[3].substr(0, 7), "ENGLISH");
  EXPECT_EQ(m[4], "Z0        3.7810");
  EXPECT_EQ(f[4], "Z0       12.4049");  // 3.781 m in feet

  const catalog_tests::Run both = catalog_tests::run_korvel("--import brest --feet --metric" + world, folder.path());
  EXPECT_EQ(both.status, 2);
  const catalog_tests::Run current = catalog_tests::run_korvel("--import '#noaa/ACT1616' --feet" + world, folder.path());
  EXPECT_EQ(current.status, 1);
  EXPECT_NE(current.err.find("has no feet form"), std::string::npos) << current.err;
}

TEST_F(WorldCatalogTest, ADamagedOrForeignSqliteFileIsAUsageErrorAndNothingIsWritten) {
  TempFolder folder;
  // Another program's SQLite file, the world file cut short, and one with
  // a page overwritten every megabyte.
  {
    Database other(folder.path() / "other.tidebase", Database::Mode::Create);
    other.execute("CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT); INSERT INTO notes (text) VALUES ('x');");
  }
  const std::string whole = catalog_tests::read_text(kWorld);
  {
    std::ofstream(folder.path() / "short.tidebase", std::ios::binary) << whole.substr(0, whole.size() / 3);
    std::string damaged = whole;
    for (size_t at = 1 << 20; at + 4096 < damaged.size(); at += 1 << 20)
      for (size_t i = at; i < at + 4096; ++i) damaged[i] = '\x5a';
    std::ofstream(folder.path() / "damaged.tidebase", std::ios::binary) << damaged;
  }
  struct Case {
    std::string file, message;
  };
  for (const Case& c : std::vector<Case>{{"other.tidebase", "not a TideBase file (an SQLite file without the table"},
                                         {"short.tidebase", "damaged SQLite file"},
                                         {"damaged.tidebase", "damaged SQLite file"}}) {
    const std::vector<std::string> before = catalog_tests::files_in(folder.path());
    const std::string bytes = catalog_tests::read_text(folder.path() / c.file);
    for (const std::string command : {"--near 48.38,-4.49", "--import brest"}) {
      const catalog_tests::Run run = catalog_tests::run_korvel(command + " --catalog " + c.file, folder.path());
      EXPECT_EQ(run.status, 2) << c.file << " " << command;
      EXPECT_EQ(run.out, "") << c.file;
      EXPECT_NE(run.err.find("korvel: " + c.file + ": " + c.message), std::string::npos) << c.file << ": " << run.err;
      EXPECT_EQ(catalog_tests::files_in(folder.path()), before) << c.file;
      EXPECT_EQ(catalog_tests::read_text(folder.path() / c.file), bytes) << c.file;
    }
  }
}

}  // namespace

namespace {

TEST_F(WorldCatalogTest, ReportsOfWorldStationsCarryLicenceOffsetsAndUnits) {
  TempFolder folder;
  const std::string range = " --from 2027-01-01 --to 2027-01-01";
  // A TICON station predicted from its record: its licence and attribution
  // in the JSON, its datums above its chart datum, metres unless --feet.
  const catalog_tests::Run json =
      catalog_tests::run_korvel("'#ticon/brest-822-fra-uhslc_fd' --highs-lows --format json" + range, folder.path());
  ASSERT_EQ(json.status, 0) << json.err;
  const nlohmann::json station = nlohmann::json::parse(json.out)[0]["station"];
  EXPECT_EQ(station["id"], "ticon/brest-822-fra-uhslc_fd");
  EXPECT_EQ(station["license"]["name"], "CC BY 4.0");
  EXPECT_NE(station["license"]["attribution"].get<std::string>().find("TICON-4"), std::string::npos);
  EXPECT_EQ(station["units"], "m");
  EXPECT_EQ(station["datum"], "LAT");
  const catalog_tests::Run metres =
      catalog_tests::run_korvel("'#ticon/brest-822-fra-uhslc_fd' --highs-lows --format csv" + range, folder.path());
  const catalog_tests::Run feet =
      catalog_tests::run_korvel("'#ticon/brest-822-fra-uhslc_fd' --highs-lows --feet --format csv" + range, folder.path());
  const catalog_tests::Run msl =
      catalog_tests::run_korvel("'#ticon/brest-822-fra-uhslc_fd' --highs-lows --datum MSL --format csv" + range, folder.path());
  ASSERT_EQ(feet.status, 0) << feet.err;
  ASSERT_EQ(msl.status, 0) << msl.err;
  const auto value_of = [](const std::string& csv) {
    const std::vector<std::string> lines = catalog_tests::lines_of(csv);
    const std::string& row = lines.at(1);
    const size_t end = row.rfind(',', row.rfind(',') - 1), start = row.rfind(',', end - 1);
    return std::stod(row.substr(start + 1, end - start - 1));
  };
  EXPECT_NEAR(value_of(feet.out), value_of(metres.out) / 0.3048, 0.002);
  EXPECT_NEAR(value_of(msl.out), value_of(metres.out) - (4.205 - 0.424), 0.002);  // MSL above LAT
  EXPECT_NE(feet.out.find(",ft,LAT"), std::string::npos) << feet.out;

  // A non-commercial licence says so.
  const catalog_tests::Run nc = catalog_tests::run_korvel("'Morlaix Vigicrues' --now --format json", folder.path());
  ASSERT_EQ(nc.status, 0) << nc.err;
  const nlohmann::json nc_license = nlohmann::json::parse(nc.out)[0]["station"]["license"];
  EXPECT_EQ(nc_license["name"], "CC BY-NC 4.0");
  EXPECT_EQ(nc_license["commercial_use"], false);
  EXPECT_EQ(nc_license["note"], "non-commercial use only");

  // Subordinates, tide and current, with their differences from the file.
  struct Case {
    std::string id, reference;
    double high_minutes, low_minutes, high_ratio, low_ratio;
  };
  for (const Case& c : {Case{"#noaa/1610367", "#noaa/1612340", -16, -11, 0.77, 0.77},
                        Case{"#noaa/ACT0091", "#noaa/EPT0003@11", 0, 0, 1.2, 1.2}}) {
    const catalog_tests::Run sub = catalog_tests::run_korvel("'" + c.id + "' --highs-lows --format json" + range, folder.path());
    ASSERT_EQ(sub.status, 0) << c.id << ": " << sub.err;
    const nlohmann::json sub_station = nlohmann::json::parse(sub.out)[0]["station"];
    EXPECT_EQ(sub_station["reference"]["id"], c.reference.substr(1)) << c.id;
    const nlohmann::json& s = sub_station["offsets"];
    EXPECT_DOUBLE_EQ(s["high_minutes"].get<double>(), c.high_minutes) << c.id;
    EXPECT_DOUBLE_EQ(s["low_minutes"].get<double>(), c.low_minutes) << c.id;
    EXPECT_NEAR(s["high_ratio"].get<double>(), c.high_ratio, 1e-6) << c.id;
    EXPECT_NEAR(s["low_ratio"].get<double>(), c.low_ratio, 1e-6) << c.id;
  }
  EXPECT_EQ(catalog_tests::files_in(folder.path()), std::vector<std::string>{});
}

}  // namespace

namespace {

// A station whose numbers are not numbers, or whose type, kind or units the
// catalogue does not know, refuses the file with a message that names the
// station and the field (as a damaged file is refused), instead of being read
// as 0, as no position or as a tide in metres.
TEST_F(WorldCatalogTest, DamagedValuesOfAStationRefuseTheFileNamingStationAndField) {
  TempFolder folder;
  struct Case {
    std::string sql, message;
  };
  const std::string brest = "(SELECT id FROM stations WHERE station_id = 'ticon/brest-822-fra-uhslc_fd')";
  const std::string named = "damaged station ticon/brest-822-fra-uhslc_fd (Brest): ";
  const std::vector<Case> cases = {
      {"UPDATE station_constituents SET phase = 'abc' WHERE constituent = 'M2' AND station_id = " + brest,
       named + "phase of M2 holds 'abc', not a number"},
      {"UPDATE station_constituents SET amplitude = '' WHERE constituent = 'S2' AND station_id = " + brest,
       named + "amplitude of S2 holds '', not a number"},
      {"UPDATE stations SET latitude = 'north' WHERE id = " + brest, named + "latitude holds 'north', not a number"},
      {"UPDATE stations SET longitude = '' WHERE id = " + brest, named + "longitude holds '', not a number"},
      {"UPDATE stations SET longitude = 400 WHERE id = " + brest, named + "longitude holds '400.0', beyond 360 degrees"},
      {"UPDATE stations SET kind = 'lava' WHERE id = " + brest, named + "kind holds 'lava', not tide or current"},
      {"UPDATE stations SET units = 'parsecs' WHERE id = " + brest, named + "units holds 'parsecs', not meters"},
      {"UPDATE stations SET units = 'knots' WHERE id = " + brest, named + "units holds 'knots', not meters"},
      {"UPDATE stations SET type = 'harmonic' WHERE id = " + brest,
       named + "type holds 'harmonic', not reference or subordinate"},
      {"UPDATE station_datums SET value = 'high' WHERE datum = 'MSL' AND station_id = " + brest,
       named + "datum MSL holds 'high', not a number"},
      {"UPDATE station_offsets SET time_high = 'soon' WHERE station_id = (SELECT min(station_id) FROM station_offsets)",
       "damaged station noaa/1610367 (Nonopapa): time_high holds 'soon', not a number"},
      {"UPDATE station_offsets SET height_type = 'both' WHERE station_id = (SELECT min(station_id) FROM station_offsets)",
       "damaged station noaa/1610367 (Nonopapa): height_type holds 'both', not ratio or fixed"},
      {"UPDATE korvel_current_offsets SET flood_time = 'x' WHERE station_id = (SELECT min(station_id) FROM "
       "korvel_current_offsets)",
       "damaged station noaa/ACT0091 (Eastport): flood_time holds 'x', not a number"},
      {"UPDATE constituents SET speed = 'fast' WHERE name = 'M2'",
       "damaged constituent table: the speed of M2 holds 'fast', not a number"},
  };
  for (const Case& c : cases) {
    const fs::path file = folder.path() / "world.tidebase";
    fs::copy_file(kWorld, file, fs::copy_options::overwrite_existing);
    {
      Database db(file, Database::Mode::Create);
      db.execute("PRAGMA ignore_check_constraints = ON; " + c.sql);
    }
    const std::vector<std::string> before = catalog_tests::files_in(folder.path());
    // A catalogue command's usage error, a report's failure to find its station.
    for (const auto& [command, status] : {std::pair{"--near 48.38,-4.49", 2}, {"'#ticon/brest-822-fra-uhslc_fd' --now", 1}}) {
      const catalog_tests::Run run = catalog_tests::run_korvel(command + std::string(" --catalog world.tidebase"), folder.path());
      EXPECT_EQ(run.status, status) << c.sql << " " << command << "\n" << run.err;
      EXPECT_EQ(run.out, "") << c.sql;
      EXPECT_NE(run.err.find("world.tidebase: " + c.message), std::string::npos) << c.sql << ": " << run.err;
      EXPECT_EQ(catalog_tests::files_in(folder.path()), before) << c.sql;
    }
  }
}

}  // namespace
