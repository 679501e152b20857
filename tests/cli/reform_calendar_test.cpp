// Across the calendar reform: the month calendar in the program's own
// calendar (Julian before 1582-10-15, October 1582 with its 21 days, each
// weekday in its column), the ISO 8601 times of csv and json proleptic
// Gregorian, the text forms Julian.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/cli/cli_fixture.h"

namespace {

using cli_tests::CliTest;
using cli_tests::lines_of;

TEST_F(CliTest, October1582HasItsTwentyOneDaysInTheirWeekdays) {
  const cli_tests::Output month = korvel("BOSTON.TD4 --month 1582-10");
  ASSERT_EQ(month.status, 0) << month.err;
  const std::vector<std::string> lines = lines_of(month.out);
  // The first week: Monday the 1st (Julian) to Thursday the 4th, then
  // Friday the 15th and Saturday the 16th (Gregorian).
  ASSERT_GT(lines.size(), 6u);
  EXPECT_EQ(lines[5], "|          |1         |2         |3         |4         |15        |16        |");
  EXPECT_EQ(month.out.find("|5 "), std::string::npos);
  EXPECT_EQ(month.out.find("|14 "), std::string::npos);
  EXPECT_NE(month.out.find("|31        |"), std::string::npos);
  // The tides of a box are those of its day: Thursday the 4th as --events
  // tells it, and the day after it (Friday the 15th).
  const cli_tests::Output events = korvel("BOSTON.TD4 --events --from 1582-10-04 --to 1582-10-04");
  EXPECT_NE(events.out.find("1582-10-04 Thu"), std::string::npos) << events.out;
  EXPECT_NE(events.out.find("00:17"), std::string::npos) << events.out;
  EXPECT_EQ(lines[6].substr(44, 11), "|H0017 11.1");
  EXPECT_EQ(lines[6].substr(55, 11), "|H0110 10.7");
  // A Julian month keeps its Julian weekdays: 1 March 1500 was a Sunday
  // (its proleptic Gregorian date, 10 March, a Wednesday).
  const cli_tests::Output march = korvel("BOSTON.TD4 --month 1500-03");
  EXPECT_EQ(lines_of(march.out).at(5).substr(0, 12), "|1         |");
  EXPECT_NE(korvel("BOSTON.TD4 --events --from 1500-03-01 --to 1500-03-01").out.find("1500-03-01 Sun"), std::string::npos);
}

TEST_F(CliTest, IsoTimesAreGregorianTextKeepsTheJulianDate) {
  const std::string day = "BOSTON.TD4 --highs-lows --from 1582-10-01 --to 1582-10-01";
  const cli_tests::Output csv = korvel(day + " --format csv");
  ASSERT_EQ(csv.status, 0) << csv.err;
  const auto rows = cli_tests::csv_rows(csv.out);
  ASSERT_GE(rows.size(), 2u);
  // Julian 1 October 1582 is Gregorian 11 October.
  EXPECT_EQ(rows[1][1].substr(0, 10), "1582-10-11") << csv.out;
  const nlohmann::json j = nlohmann::json::parse(korvel(day + " --format json").out).at(0);
  EXPECT_EQ(j["rows"][0]["time"].get<std::string>().substr(0, 10), "1582-10-11");
  EXPECT_EQ(j["range"]["from"], "1582-10-01");
  EXPECT_EQ(j["range"]["calendar"], "julian");
  const cli_tests::Output text = korvel("BOSTON.TD4 --events --from 1582-10-01 --to 1582-10-01");
  EXPECT_NE(text.out.find("1582-10-01 Mon"), std::string::npos) << text.out;
}

}  // namespace
