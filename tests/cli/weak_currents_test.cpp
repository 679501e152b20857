// A current that weakens and strengthens again without turning: a min ebb
// (a maximum of the curve while it ebbs) or a min flood, told with its
// speed, never as a flood with a negative speed; at a subordinate current
// moved by the offsets of its own direction.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "catalog/offset_method.h"
#include "tests/cli/cli_fixture.h"

namespace {

using cli_tests::CliTest;
using cli_tests::csv_rows;

class WeakCurrents : public CliTest {
 protected:
  void SetUp() override { SKIP_WITHOUT_DEBIAN_FILE(); }
};

// Admiralty Inlet (off Bush Point), 68.4 ft, over six months: eight ebbs
// that weaken to a minimum and strengthen again.
TEST_F(WeakCurrents, AdmiraltyInletsWeakEbbsAreMinEbbsWithTheirSpeeds) {
  const std::string range = " --highs-lows --from 2027-01-01 --to 2027-06-30 --utc";
  const cli_tests::Output json = korvel("'#1578'" + range + " --format json");
  ASSERT_EQ(json.status, 0) << json.err;
  int min_ebbs = 0;
  const nlohmann::json doc = nlohmann::json::parse(json.out);
  for (const auto& row : doc.at(0).at("rows")) {
    const double v = row["value"].get<double>();
    const std::string kind = row["kind"], time = row["time"];
    if (kind == "min_ebb") {
      ++min_ebbs;
      EXPECT_GE(v, 0) << time;
    }
    if (kind == "flood") {
      EXPECT_GT(v, 0) << time << ": a flood with a negative speed";
    }
    if (kind == "ebb") {
      EXPECT_LT(v, 0) << time;
    }
    EXPECT_NE(kind, "min_flood") << time;
  }
  EXPECT_EQ(min_ebbs, 8);
  // The one of 29 March at the same instant in every form.
  const cli_tests::Output csv = korvel("'#1578' --highs-lows --from 2027-03-29 --to 2027-03-29 --utc --format csv");
  EXPECT_NE(csv.out.find("2027-03-29T15:36:04+00:00,min_ebb,0.130,kn"), std::string::npos) << csv.out;
  const cli_tests::Output events = korvel("'#1578' --events --from 2027-03-29 --to 2027-03-29 --utc");
  EXPECT_NE(events.out.find("15:36:04+00:00  Min ebb 0.13 kn"), std::string::npos) << events.out;
  const cli_tests::Output day = korvel("'#1578' --highs-lows --from 2027-03-29 --to 2027-03-29 --utc --format json");
  bool found = false;
  const nlohmann::json day_doc = nlohmann::json::parse(day.out);
  for (const auto& row : day_doc.at(0).at("rows"))
    if (row["kind"] == "min_ebb") {
      found = true;
      EXPECT_EQ(row["time"], "2027-03-29T15:36:04+00:00");
      EXPECT_DOUBLE_EQ(row["value"].get<double>(), 0.13);
    }
  EXPECT_TRUE(found) << day.out;
  const cli_tests::Output ics = korvel("'#1578' --events --from 2027-03-29 --to 2027-03-29 --format ics");
  EXPECT_NE(ics.out.find("SUMMARY:Min ebb 0.1 kn"), std::string::npos) << ics.out;
  const cli_tests::Output svg = korvel("'#1578' --plot --from 2027-03-29 --to 2027-03-29 --utc --format svg");
  EXPECT_NE(svg.out.find("Min ebb 0.13 kn"), std::string::npos);
  const cli_tests::Output month = korvel("'#1578' --month 2027-03 --utc");
  EXPECT_NE(month.out.find("|e1536  0.1"), std::string::npos) << month.out;
  EXPECT_NE(month.out.find("f e their minima"), std::string::npos);
}

TEST_F(WeakCurrents, ACurrentThatAlwaysTurnsHasNone) {
  const cli_tests::Output csv = korvel("CHSHRBRC.CR4 --highs-lows --from 2027-01-01 --to 2027-06-30 --format csv");
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(csv.out.find("min_"), std::string::npos);
  EXPECT_GT(csv_rows(csv.out).size(), 600u);
}

// At a subordinate current a min ebb moves by the ebb's offsets and a min
// flood by the flood's.
TEST(OffsetMethod, MinimaMoveByTheOffsetsOfTheirDirection) {
  catalog::SubordinateOffsets o;
  o.high_minutes = 10;
  o.low_minutes = -20;
  o.high_ratio = 2;
  o.low_ratio = 0.5;
  const std::vector<catalog::Event> reference = {{0, catalog::EventKind::MinFlood, 0.4},
                                                 {36000, catalog::EventKind::MinEbb, -0.2}};
  const std::vector<catalog::Event> sub = catalog::offset_events(reference, o);
  ASSERT_EQ(sub.size(), 2u);
  EXPECT_EQ(sub[0].kind, catalog::EventKind::MinFlood);
  EXPECT_DOUBLE_EQ(sub[0].instant, 600);
  EXPECT_DOUBLE_EQ(sub[0].value, 0.8);
  EXPECT_EQ(sub[1].kind, catalog::EventKind::MinEbb);
  EXPECT_DOUBLE_EQ(sub[1].instant, 36000 - 1200);
  EXPECT_DOUBLE_EQ(sub[1].value, -0.1);
}

}  // namespace
