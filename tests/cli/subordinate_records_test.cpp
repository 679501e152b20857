// Subordinate records of the catalogue predicted by the offset method: their
// highs and lows (maximum floods and ebbs) against predictions made by an
// independent implementation of the method on an independent predictor's
// reference extremes (the same constants as the reference record), and
// against a peer's predictions; values between the extremes interpolated.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/cli/cli_fixture.h"

namespace {

using cli_tests::CliTest;
using cli_tests::Output;

struct Event {
  long long instant = 0;
  double value = 0;
  bool high = false;
};

// The highs and lows of a fixture (utc_time,value,kind; "#" lines are notes).
std::vector<Event> fixture_events(const std::string& name) {
  std::ifstream in(std::string(KORVEL_TEST_DATA) + "/subordinate/" + name + ".csv");
  EXPECT_TRUE(in) << name;
  std::vector<Event> events;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#' || line.rfind("utc_time", 0) == 0) continue;
    const size_t a = line.find(','), b = line.find(',', a + 1);
    const std::string kind = line.substr(b + 1);
    if (kind != "high" && kind != "low") continue;
    events.push_back({cli_tests::instant_of(cli_tests::parse_iso(line.substr(0, a - 1) + "+00:00")),
                      std::stod(line.substr(a + 1, b - a - 1)), kind == "high"});
  }
  return events;
}

class SubordinateRecordTest : public CliTest {
 protected:
  void SetUp() override { SKIP_WITHOUT_DEBIAN_FILE(); }

  // The record's highs and lows over the range, in UTC.
  std::vector<Event> predicted(const std::string& key, const std::string& to) const {
    const Output run = korvel("'" + key + "' --highs-lows --from 2027-01-01 --to " + to + " --utc --format json");
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<Event> events;
    const nlohmann::json doc = nlohmann::json::parse(run.out);
    for (const auto& row : doc.at(0)["rows"]) {
      const std::string kind = row["kind"];
      events.push_back({cli_tests::instant_of(cli_tests::parse_iso(row["time"])), row["value"].get<double>(),
                        kind == "high" || kind == "flood"});
    }
    return events;
  }
};

TEST_F(SubordinateRecordTest, HighsAndLowsAreThoseOfTheOffsetMethod) {
  struct Case {
    const char* key;
    const char* fixture;
    const char* to;
    double minutes;  // every event within this
    double value;    // feet or knots
    const char* what;
  };
  // The first three reference predictions agree with the program's to
  // seconds: the offset method's events must too (a minute, more for a few
  // events where the curve is flat). The peer's reference predictions are
  // its own and differ by up to about two minutes and a tenth of a foot.
  const Case cases[] = {
      {"#2036", "KAUMALAPAU-2027", "2027-12-31", 1, 0.01, "tide, additive"},
      {"#2168", "COTUIT-HIGHLANDS-2027", "2027-12-31", 1, 0.01, "tide, ratio, offsets over an hour"},
      {"#4713", "BODIE-PEA-ISLAND-2027", "2027-12-31", 1, 0.01, "current, ratios"},
      {"#2062", "SOUTHWEST-HARBOR-2027", "2027-12-31", 3, 0.15, "tide, ratio (peer)"},
      {"#2061", "WINTER-HARBOR-2027", "2027-12-31", 3, 0.15, "tide, ratio (peer)"},
      {"#4806", "THE-TEE-COOPER-RIVER-2027H1", "2027-06-30", 3, 0.05, "current, ratios (peer)"},
  };
  for (const Case& c : cases) {
    const std::vector<Event> expected = fixture_events(c.fixture);
    const std::vector<Event> ours = predicted(c.key, c.to);
    ASSERT_GT(expected.size(), 600u) << c.fixture;
    size_t beyond_a_minute = 0, compared = 0;
    const long long last = ours.empty() ? 0 : ours.back().instant;
    for (const Event& e : expected) {
      if (e.instant > last) break;
      ++compared;
      const Event* nearest = nullptr;
      for (const Event& o : ours)
        if (o.high == e.high && (!nearest || std::llabs(o.instant - e.instant) < std::llabs(nearest->instant - e.instant)))
          nearest = &o;
      ASSERT_NE(nearest, nullptr) << c.key;
      const double minutes = static_cast<double>(std::llabs(nearest->instant - e.instant)) / 60.0;
      beyond_a_minute += minutes > 1;
      EXPECT_LE(minutes, c.minutes < 3 ? 3 : c.minutes) << c.key << " " << c.what << " at " << e.instant;
      EXPECT_NEAR(nearest->value, e.value, c.value) << c.key << " " << c.what << " at " << e.instant;
    }
    EXPECT_GT(compared, 600u) << c.key;
    if (c.minutes < 3) {
      EXPECT_LE(beyond_a_minute, compared / 100) << c.key << ": flat extremes only";
    }
    // The program may find a few more where the curve is flat.
    EXPECT_LE(ours.size(), compared + compared / 100 + 2) << c.key;
  }
}

TEST_F(SubordinateRecordTest, ValuesBetweenExtremesAreInterpolatedAndMarked) {
  const Output run = korvel("'#2168' --hourly --from 2027-01-01 --to 2027-01-02 --utc --format json");
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json j = nlohmann::json::parse(run.out).at(0);
  EXPECT_EQ(j["station"]["subordinate"], true);
  EXPECT_EQ(j["station"]["reference"]["id"], "tcd/8443970");
  EXPECT_EQ(j["station"]["offsets"]["high_ratio"], 0.26);
  EXPECT_EQ(j["station"]["datum"], "MLLW") << "its reference's";
  const std::vector<Event> extremes = predicted("#2168", "2027-01-02");
  ASSERT_EQ(j["rows"].size(), 48u);
  for (const auto& row : j["rows"]) {
    EXPECT_EQ(row["interpolated"], true);
    const long long t = cli_tests::instant_of(cli_tests::parse_iso(row["time"]));
    // Between the extremes around it.
    for (size_t i = 1; i < extremes.size(); ++i) {
      if (extremes[i - 1].instant <= t && t <= extremes[i].instant) {
        const double lo = std::min(extremes[i - 1].value, extremes[i].value) - 0.001;
        const double hi = std::max(extremes[i - 1].value, extremes[i].value) + 0.001;
        EXPECT_GE(row["value"].get<double>(), lo) << row["time"];
        EXPECT_LE(row["value"].get<double>(), hi) << row["time"];
      }
    }
  }
  // At an extreme's own time the value is the extreme's.
  const std::string at = "2027-01-01T12:09";
  const Output given = korvel("'#2168' --at " + at + " --utc --format json");
  const double value = nlohmann::json::parse(given.out).at(0)["rows"][0]["value"].get<double>();
  EXPECT_NEAR(value, 2.526, 0.02);
}

TEST_F(SubordinateRecordTest, ReportsThatNeedConstantsAreRefusedWithTheWayOut) {
  for (const char* args : {"'#2062' --highs-lows", "'#2062' --factors --format csv", "'#2062' --extremes --format csv"}) {
    const Output run = korvel(args);
    EXPECT_EQ(run.status, 2) << args;
    EXPECT_NE(run.err.find("is a subordinate station, predicted from Bar Harbor, Frenchman Bay, Maine"),
              std::string::npos)
        << args << "\n" << run.err;
    EXPECT_EQ(run.out, "");
  }
  const Output now = korvel("'#4806' --now", "KORVEL_NOW=2027-01-01T12:00:00Z");
  EXPECT_EQ(now.status, 0) << now.err;
  EXPECT_EQ(now.out.rfind("The Tee, 0.4 mile southwest of, Cooper River, Charleston Harbor, South Carolina Current (#tcd/ACT6876_1-sub)\n", 0),
            0u)
      << now.out;
}

// The value now at a subordinate current has its next slack water, the
// first of the events after now, in its place among the next extremes, as a
// reference current has.
TEST_F(SubordinateRecordTest, NowAtASubordinateCurrentHasItsNextSlack) {
  const Output now = korvel("'#5078' --now --format json", "KORVEL_NOW=2027-01-01T12:00:00Z");
  ASSERT_EQ(now.status, 0) << now.err;
  const nlohmann::json rows = nlohmann::json::parse(now.out).at(0)["rows"];
  ASSERT_EQ(rows.size(), 4u) << rows.dump();
  EXPECT_EQ(rows[1]["kind"], "ebb");
  EXPECT_EQ(rows[2]["kind"], "slack_before_flood");
  EXPECT_EQ(rows[3]["kind"], "flood");
  const Output events = korvel("'#5078' --events --from 2027-01-01 --to 2027-01-01 --format json");
  ASSERT_EQ(events.status, 0) << events.err;
  const long long after = cli_tests::instant_of(cli_tests::parse_iso("2027-01-01T12:00:00+00:00"));
  std::string first_slack;
  const nlohmann::json listed = nlohmann::json::parse(events.out);
  for (const auto& e : listed.at(0)["rows"]) {
    const std::string kind = e["kind"];
    if (kind.starts_with("slack") && cli_tests::instant_of(cli_tests::parse_iso(e["time"])) > after) {
      first_slack = e["time"].get<std::string>();
      break;
    }
  }
  EXPECT_EQ(rows[2]["time"], first_slack);
  // A subordinate tide station has no slack.
  const Output tide = korvel("'#2168' --now --format json", "KORVEL_NOW=2027-01-01T12:00:00Z");
  const nlohmann::json tide_rows = nlohmann::json::parse(tide.out).at(0)["rows"];
  for (const auto& r : tide_rows)
    EXPECT_FALSE(r["kind"].get<std::string>().starts_with("slack")) << tide.out;
}

}  // namespace

namespace {

// Each record imported as a harmonic station file: its highs and lows, as
// the menu's table gives them (the command line's rows are the table's),
// stay within the differences from the offset method that the import's
// report states.
TEST_F(SubordinateRecordTest, ImportsStayWithinTheDifferencesTheirReportsState) {
  for (const char* key : {"#2062", "#2036", "#2168", "#4713", "#4806"}) {
    const Output import = korvel(std::string("--import '") + key + "' --format json");
    ASSERT_EQ(import.status, 0) << key << import.err;
    const nlohmann::json report = nlohmann::json::parse(import.out);
    const nlohmann::json& check = report["approximation"];
    ASSERT_TRUE(check.is_object()) << import.out;
    const std::string file = std::filesystem::path(report["file"].get<std::string>()).filename().string();
    const Output rows = korvel(file + " --highs-lows --from 2027-03-01 --to 2027-03-31 --utc --format json");
    ASSERT_EQ(rows.status, 0) << rows.err;
    const nlohmann::json doc = nlohmann::json::parse(rows.out);
    const std::vector<Event> method = predicted(key, "2027-03-31");
    size_t compared = 0;
    for (const auto& row : doc.at(0)["rows"]) {
      const std::string kind = row["kind"];
      const Event e{cli_tests::instant_of(cli_tests::parse_iso(row["time"])), row["value"].get<double>(),
                    kind == "high" || kind == "flood"};
      const Event* nearest = nullptr;
      for (const Event& m : method)
        if (m.high == e.high && (!nearest || std::llabs(m.instant - e.instant) < std::llabs(nearest->instant - e.instant)))
          nearest = &m;
      ASSERT_NE(nearest, nullptr);
      if (std::llabs(nearest->instant - e.instant) > 6 * 3600) continue;  // an extra turn of a flat curve
      ++compared;
      EXPECT_LE(static_cast<double>(std::llabs(nearest->instant - e.instant)) / 60.0,
                check["largest_minutes"].get<double>() + 1.0)
          << key << " " << row["time"];
      EXPECT_LE(std::fabs(nearest->value - e.value), check["largest_height"].get<double>() + 0.01) << key;
    }
    EXPECT_GT(compared, 100u) << key;
  }
}

}  // namespace
