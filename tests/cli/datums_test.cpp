// The datums report on the command line (--datums): its forms, the values a
// source gives beside the computed ones, the note of a short epoch, the
// refusals, a TCD record's computed MLLW at its zero and a subordinate
// station's datums from its reference's moved by its offsets.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "cli/csv_json.h"

#include "tests/cli/cli_fixture.h"

namespace {

using cli_tests::CliTest;
using cli_tests::csv_rows;
using cli_tests::Output;

// The computed value of every datum of a --datums JSON document, and the
// document.
struct Datums {
  nlohmann::json doc;
  std::map<std::string, double> computed;
  double operator[](const std::string& name) const { return computed.at(name); }
};

class DatumsTest : public CliTest {
 protected:
  Datums datums_of(const std::string& args) const {
    const Output run = korvel(args + " --datums --format json");
    EXPECT_EQ(run.status, 0) << args << ": " << run.err;
    Datums d;
    if (run.status != 0) return d;
    d.doc = nlohmann::json::parse(run.out).at(0);
    for (const auto& e : d.doc["datums"]) d.computed[e["name"]] = e["computed"];
    return d;
  }
};

TEST_F(DatumsTest, EveryDatumInEachFormInOrderAndConsistent) {
  const Datums d = datums_of("BOSTON.TD4");
  ASSERT_EQ(d.computed.size(), 17u);
  const char* order[] = {"MHHW", "MHW", "DTL", "MTL", "MSL", "MLW", "MLLW", "GT", "MN",
                         "DHQ",  "DLQ", "HAT", "LAT", "MHWS", "MHWN", "MLWN", "MLWS"};
  for (size_t i = 0; i < 17; ++i) EXPECT_EQ(d.doc["datums"][i]["name"], order[i]);
  EXPECT_EQ(d.doc["report"], "datums");
  EXPECT_EQ(d.doc["units"], "ft");
  EXPECT_EQ(d.doc["above"], "MLLW");
  EXPECT_EQ(d.doc["epoch"]["first_year"], 1983);
  EXPECT_EQ(d.doc["epoch"]["last_year"], 2001);
  EXPECT_TRUE(d.doc["epoch"]["covers_nodal_cycle"]);
  EXPECT_TRUE(d.doc["note"].is_null());
  // The levels in their order, the ranges their differences.
  EXPECT_GT(d["HAT"], d["MHHW"]);
  EXPECT_GT(d["MHHW"], d["MHW"]);
  EXPECT_GT(d["MHW"], d["MTL"]);
  EXPECT_GT(d["MTL"], d["MLW"]);
  EXPECT_GT(d["MLW"], d["MLLW"]);
  EXPECT_GT(d["MLLW"], d["LAT"]);
  EXPECT_NEAR(d["GT"], d["MHHW"] - d["MLLW"], 2e-4);
  EXPECT_NEAR(d["MN"], d["MHW"] - d["MLW"], 2e-4);
  EXPECT_NEAR(d["DHQ"], d["MHHW"] - d["MHW"], 2e-4);
  EXPECT_NEAR(d["DLQ"], d["MLW"] - d["MLLW"], 2e-4);
  EXPECT_NEAR(d["DTL"], (d["MHHW"] + d["MLLW"]) / 2, 2e-4);
  EXPECT_NEAR(d["MTL"], (d["MHW"] + d["MLW"]) / 2, 2e-4);
  EXPECT_GT(d["MHWS"], d["MHWN"]);
  EXPECT_LT(d["MLWS"], d["MLWN"]);
  // Boston's file: its MSL is the mean level of its constants, MLLW its zero.
  EXPECT_NEAR(d["MLLW"], 0, 0.1);
  EXPECT_EQ(d.doc["datums"][4]["source"], "station file");
  EXPECT_NEAR(d.doc["datums"][4]["difference"].get<double>(), d["MSL"] - d.doc["datums"][4]["given"].get<double>(), 1e-4);

  const Output csv = korvel("BOSTON.TD4 --datums --format csv");
  ASSERT_EQ(csv.status, 0) << csv.err;
  const auto rows = csv_rows(csv.out);
  ASSERT_EQ(rows.size(), 18u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"station", "datum", "computed", "given", "source", "difference", "units",
                                               "above", "epoch"}));
  for (size_t i = 1; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i][1], order[i - 1]);
    EXPECT_NEAR(std::stod(rows[i][2]), d[order[i - 1]], 6e-4);
    EXPECT_EQ(rows[i][8], "1983-2001");
  }

  const Output text = korvel("BOSTON.TD4 --datums");
  ASSERT_EQ(text.status, 0) << text.err;
  for (const char* name : order) EXPECT_NE(text.out.find(std::string("\n") + name + " "), std::string::npos) << name;
  EXPECT_NE(text.out.find("(springs)"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("higher high and lower low of each"), std::string::npos);

  // The station object lists the given datums, then the computed levels
  // it does not give, with their source and epoch.
  const nlohmann::json& listed = d.doc["station"]["datums"];
  ASSERT_EQ(listed.size(), 2u + 11u);
  EXPECT_EQ(listed[0]["name"], "MLLW");
  EXPECT_EQ(listed[1]["name"], "MSL");
  EXPECT_EQ(listed[2], (nlohmann::json{{"name", "MHHW"}, {"value", d["MHHW"]}, {"source", "computed"}, {"epoch", "1983-2001"}}));

  // --metric: the same datums in metres.
  const Datums metres = datums_of("BOSTON.TD4 --metric");
  EXPECT_EQ(metres.doc["units"], "m");
  EXPECT_NEAR(metres["MHHW"], d["MHHW"] * 0.3048, 2e-4);
  EXPECT_NEAR(metres["GT"], d["GT"] * 0.3048, 2e-4);
}

TEST_F(DatumsTest, ShortEpochGivesEveryDatumWithItsNote) {
  const Datums year = datums_of("BOSTON.TD4 --epoch 2027-2027");
  ASSERT_EQ(year.computed.size(), 17u);
  EXPECT_FALSE(year.doc["epoch"]["covers_nodal_cycle"]);
  EXPECT_EQ(year.doc["epoch"]["years"], 1);
  EXPECT_NE(year.doc["note"].get<std::string>().find("does not cover the nodal cycle"), std::string::npos);
  const Output text = korvel("BOSTON.TD4 --datums --epoch 2020-2024");
  EXPECT_NE(text.out.find("Note: an epoch of 5 years does not cover the nodal"), std::string::npos) << text.out;
  // 1983-2001 written out is the default.
  EXPECT_EQ(korvel("BOSTON.TD4 --datums --epoch 1983-2001").out, korvel("BOSTON.TD4 --datums").out);
}

TEST_F(DatumsTest, RefusesWhatHasNoDatums) {
  const struct {
    const char* args;
    const char* message;
  } kCases[] = {
      {"CHSHRBRC.CR4 --datums", "a current station has no tidal datums"},
      {"BOSTON.TD4 --datums --epoch 2001-1983", "the first not after the last"},
      {"BOSTON.TD4 --datums --epoch 1983-", "not a span of whole years"},
      {"BOSTON.TD4 --datums --epoch 1900-2100", "at most 100 years"},
      {"BOSTON.TD4 --highs-lows --epoch 1983-2001", "--epoch goes with --datums"},
      {"BOSTON.TD4 --datums --format ics", "--datums is a table"},
      {"BOSTON.TD4 --datums --from 2027-01-01", "it takes no --from or --to"},
      {"BOSTON.TD4 --datums --datum MSL", "it takes no --datum"},
  };
  for (const auto& c : kCases) {
    const Output run = korvel(c.args);
    EXPECT_NE(run.status, 0) << c.args;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.args << ": " << run.err;
    EXPECT_TRUE(run.out.empty()) << c.args;
  }
}

// MLLW is a TCD record's zero: the computed MLLW lies within a few
// centimetres of it (at Anchorage, whose shallow-water tide the constants
// follow less closely, within 15).
TEST_F(DatumsTest, TcdRecordsComputedMllwIsNearItsZero) {
  SKIP_WITHOUT_DEBIAN_FILE();
  const struct {
    const char* key;
    double feet;
  } kRecords[] = {{"'#74'", 0.1},  {"'#38'", 0.1},  {"'#30'", 0.1},  {"'#665'", 0.1},  {"'#448'", 0.1},
                  {"'#635'", 0.1}, {"'#526'", 0.1}, {"'#787'", 0.15}, {"'#899'", 0.5}};
  for (const auto& r : kRecords) {
    const Datums d = datums_of(r.key);
    EXPECT_EQ(d.doc["above"], "MLLW") << r.key;
    EXPECT_NEAR(d["MLLW"], 0.0, r.feet) << r.key;
  }
}

// A subordinate station's highs are its reference's times its ratio (0.26
// at Cotuit Highlands, no additions), and so are their means.
TEST_F(DatumsTest, SubordinateDatumsAreItsReferencesMovedByItsOffsets) {
  SKIP_WITHOUT_DEBIAN_FILE();
  const Datums sub = datums_of("'#2168'");
  const Datums ref = datums_of("'#74'");
  ASSERT_EQ(sub.doc["station"]["reference"]["name"], ref.doc["station"]["name"]);
  EXPECT_TRUE(sub.doc["subordinate"]);
  for (const char* name : {"MHW", "MLW", "HAT", "LAT", "MHWS", "MLWN", "MN"})
    EXPECT_NEAR(sub[name], ref[name] * 0.26, 2e-4) << name;
  // The tidal days group the moved extremes a little differently.
  for (const char* name : {"MHHW", "MLLW"}) EXPECT_NEAR(sub[name], ref[name] * 0.26, 0.01) << name;
  // The mean of the curve, half a cosine from each extreme to the next.
  EXPECT_NEAR(sub["MSL"], sub["MTL"], 0.01);
  EXPECT_NEAR(sub["MSL"], ref["MSL"] * 0.26, 0.05);
}

}  // namespace

// The datums from an independent predictor (tests/data/neaps/datums.json,
// made by tools/fixtures/make_datum_fixtures.mjs with @neaps/tide-predictor):
// its hourly series and its highs and lows over 1983-2001, the datums by
// their definitions computed there, about the constants' mean level. The
// same means within 5 mm at every station.
TEST_F(DatumsTest, IndependentPredictorGivesTheSameDatumsWithin5mm) {
  std::ifstream in(std::string(KORVEL_TEST_DATA) + "/neaps/datums.json");
  const nlohmann::json fixture = nlohmann::json::parse(in);
  ASSERT_GE(fixture["stations"].size(), 10u);
  for (const auto& s : fixture["stations"]) {
    const std::string id = s["id"];
    SCOPED_TRACE(id);
    const Datums d = datums_of("'#" + id + "'");
    ASSERT_EQ(d.doc["units"], "m");
    EXPECT_EQ(d.doc["station"]["time_zone"]["hours_west"].get<double>(), s["hours_west"].get<double>());
    const double mean_level = d.doc["station"]["reference_level"]["mean_level"];
    std::string line = id + ":";
    for (const auto& [name, value] : s["datums"].items()) {
      const double difference = d[name] - mean_level - value.get<double>();
      line += " " + name + " " + cli::number("%+.4f", difference);
      // The means within 5 mm (they agree to a millimetre). The highest and
      // lowest tide are single instants, one evaluation each, where the
      // predictors' node factors of Anchorage's many shallow-water
      // constituents part by some millimetres: within a centimetre.
      EXPECT_NEAR(difference, 0, name == "HAT" || name == "LAT" ? 0.01 : 0.005) << name;
    }
    std::printf("%s\n", line.c_str());
    // The predictor drops a turn closer to the last than a fraction of the
    // main period; otherwise the same turns.
    EXPECT_NEAR(d.doc["highs"].get<double>(), s["highs"].get<double>(), 5);
  }
}

// A computed datum asked for by --datum at a station whose source gives
// none of it: every height moves by the computed value and the rows name
// it; at a subordinate station too (its heights, made from its reference's
// by its offsets, each move by its own computed datum).
TEST_F(DatumsTest, ComputedDatumMovesEveryHeightAndIsNamed) {
  SKIP_WITHOUT_DEBIAN_FILE();
  const struct {
    const char* station;
    const char* datum;  // as typed
    const char* name;   // as named
  } kCases[] = {{"'#74'", "LAT", "LAT"}, {"BOSTON.TD4", "LAT", "LAT"}, {"'#2168'", "MHHW", "MHHW"},
                {"BOSTON.TD4", "mhws", "MHWS"}};
  const std::string range = " --highs-lows --from 2027-03-01 --to 2027-03-03 --format csv";
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.station) + " " + c.datum);
    const double offset = datums_of(c.station)[c.name];
    const Output own = korvel(c.station + range);
    const Output moved = korvel(c.station + range + " --datum " + c.datum);
    ASSERT_EQ(own.status, 0) << own.err;
    ASSERT_EQ(moved.status, 0) << moved.err;
    const auto a = csv_rows(own.out), b = csv_rows(moved.out);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_GT(a.size(), 5u);
    // Counted from the end: a record's whole name holds commas.
    const auto field = [](const std::vector<std::string>& row, size_t from_end) { return row[row.size() - from_end]; };
    for (size_t i = 1; i < a.size(); ++i) {
      EXPECT_EQ(field(a[i], 5), field(b[i], 5)) << "the same times";
      EXPECT_NEAR(std::stod(field(b[i], 3)), std::stod(field(a[i], 3)) - offset, 0.0015) << field(a[i], 5);
      EXPECT_EQ(field(b[i], 1), c.name);
    }
  }
  // JSON names it too; an unknown name lists the computed ones.
  const nlohmann::json j =
      nlohmann::json::parse(korvel("'#74' --highs-lows --from 2027-03-01 --to 2027-03-01 --format json --datum LAT").out);
  EXPECT_EQ(j[0]["station"]["datum"], "LAT");
  EXPECT_EQ(j[0]["station"]["datums"].back(),
            (nlohmann::json{{"name", "LAT"}, {"value", 0.0}, {"source", "computed"}, {"epoch", "1983-2001"}}));
  const Output unknown = korvel("BOSTON.TD4 --highs-lows --datum NAVD88");
  EXPECT_NE(unknown.status, 0);
  EXPECT_NE(unknown.err.find("the computed MHHW, MHW, DTL"), std::string::npos) << unknown.err;
}
