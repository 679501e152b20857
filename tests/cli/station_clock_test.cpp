// The station's own clock on every surface: a file's zone (the bundled
// list, DEFAULT.TD4 as menu G writes it), text in civil time with the
// menu's own header lines, print as the menu prints, and the default range
// starting on the station's date.
#include <gtest/gtest.h>

#include "tests/cli/cli_fixture.h"

namespace {

using cli_tests::CliTest;

// Menu G on BOSTON.TD4 (two opening screens and the notes, G, Enter keeps
// the offered name, Q): DEFAULT.TD4 without the zone field.
void write_default(const testing_support::TempFolder& folder) {
  folder.write("keys.txt", "xxxG\n\nQ\n");
  const cli_tests::Output run =
      catalog_tests::run_korvel("BOSTON.TD4", folder.path(), cli_tests::kToday + " KORVEL_SCRIPT=keys.txt");
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_NE(folder.read("DEFAULT.TD4").find("ENGLISH  0   0   0 \r\n"), std::string::npos) << "no zone field";
}

const std::string kSummerNow = "KORVEL_NOW=2027-07-15T18:00:00Z";

TEST_F(CliTest, DefaultStationOfMenuGTellsBostonsClock) {
  write_default(folder);
  const cli_tests::Output def = korvel("--now", kSummerNow);
  const cli_tests::Output boston = korvel("boston --now", kSummerNow);
  ASSERT_EQ(def.status, 0) << def.err;
  ASSERT_EQ(boston.status, 0) << boston.err;
  std::string expected = boston.out;
  expected.replace(expected.find("(BOSTON.TD4)"), 12, "(DEFAULT.TD4)");
  EXPECT_EQ(def.out, expected);
  EXPECT_NE(def.out.find("2027-07-15T14:00:00-04:00"), std::string::npos) << def.out;

  const cli_tests::Output json = korvel("DEFAULT.TD4 --now --format json", kSummerNow);
  EXPECT_NE(json.out.find("\"source\": \"named file\""), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"name\": \"America/New_York\""), std::string::npos) << json.out;
  const cli_tests::Output events = korvel("DEFAULT.TD4 --events --from 2027-07-15 --to 2027-07-15");
  EXPECT_NE(events.out.find("times America/New_York (zone of BOSTON.TD4 by its name line)"), std::string::npos)
      << events.out;
}

TEST_F(CliTest, DefaultStationWithoutItsNamedFileTakesTheLongitudesStandardTime) {
  write_default(folder);
  std::filesystem::remove(folder.path() / "BOSTON.TD4");
  // Another name line than the bundled BOSTON.TD4's: the longitude tells.
  std::string text = folder.read("DEFAULT.TD4");
  text.replace(0, 7, "\"BOSTOX");
  folder.write("DEFAULT.TD4", text);
  const cli_tests::Output json = korvel("--now --format json", kSummerNow);
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_NE(json.out.find("\"source\": \"longitude\""), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"time\": \"2027-07-15T13:00:00-05:00\""), std::string::npos) << json.out;
  const cli_tests::Output text_now = korvel("DEFAULT.TD4 --highs-lows --from 2027-07-15 --to 2027-07-15");
  EXPECT_NE(text_now.out.find("TIMES UTC-05:00 (STANDARD TIME OF ITS LONGITUDE)."), std::string::npos) << text_now.out;
  EXPECT_EQ(text_now.out.find("+00:00"), std::string::npos);
}

TEST_F(CliTest, TextIsCivilTimeWithTheMenusHeadersPrintStaysTheMenus) {
  const std::string july = "BOSTON.TD4 --highs-lows --from 2027-07-15 --to 2027-07-15";
  const cli_tests::Output text = korvel(july);
  const cli_tests::Output print = korvel(july + " --format print");
  const cli_tests::Output dst = korvel(july + " --dst --format print");
  ASSERT_EQ(text.status, 0) << text.err;
  // Text: the menu's daylight-saving header and times (EDT), as --dst prints.
  EXPECT_NE(text.out.find("LOCAL DAYLIGHT SAVING TIME - SUBTRACT ONE HOUR FOR STANDARD TIME."), std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find(" 2027/07/15 TH     0338   0.6     0953   8.5"), std::string::npos) << text.out;
  EXPECT_NE(dst.out.find(" 2027/07/15 TH     0338   0.6     0953   8.5"), std::string::npos) << dst.out;
  // Print: the menu's standard time.
  EXPECT_NE(print.out.find(" 2027/07/15 TH     0238   0.6     0853   8.5"), std::string::npos) << print.out;
  EXPECT_EQ(print.out.find("DAYLIGHT SAVING TIME - SUBTRACT"), std::string::npos);
  // A range across the change of offset is told in parts.
  const cli_tests::Output across = korvel("BOSTON.TD4 --highs-lows --from 2027-03-13 --to 2027-03-15");
  EXPECT_NE(across.out.find("LOCAL STANDARD TIME"), std::string::npos) << across.out;
  EXPECT_NE(across.out.find("LOCAL DAYLIGHT SAVING TIME"), std::string::npos) << across.out;
}

TEST_F(CliTest, TodayIsTheStationsDate) {
  // 00:30 UTC on the 16th is 20:30 on the 15th in Boston: this evening's
  // tides are today's.
  const std::string env = "KORVEL_NOW=2027-07-16T00:30:00Z KORVEL_TODAY=";
  const cli_tests::Output csv =
      catalog_tests::run_korvel("BOSTON.TD4 --highs-lows --format csv", folder.path(), env);
  ASSERT_EQ(csv.status, 0) << csv.err;
  const auto rows = cli_tests::csv_rows(csv.out);
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows[1][1].substr(0, 10), "2027-07-15") << csv.out;
  // In UTC the day is the 16th.
  const cli_tests::Output utc =
      catalog_tests::run_korvel("BOSTON.TD4 --highs-lows --format csv --utc", folder.path(), env);
  EXPECT_EQ(cli_tests::csv_rows(utc.out).at(1)[1].substr(0, 10), "2027-07-16") << utc.out;
  // KORVEL_TODAY names the station's date.
  const cli_tests::Output fixed = korvel("BOSTON.TD4 --highs-lows --format csv");
  EXPECT_EQ(cli_tests::csv_rows(fixed.out).at(1)[1].substr(0, 10), "2027-01-01") << fixed.out;
}

}  // namespace
