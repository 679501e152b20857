// The station's own clock on every surface: a file's zone (the bundled
// list, DEFAULT.TD4 as menu G writes it), text in civil time with the
// menu's own header lines, print as the menu prints, and the default range
// starting on the station's date.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <ctime>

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

// One high water of a July day at four stations (a bundled file, DEFAULT.TD4
// as menu G writes it, a TCD record, a world record), told by every surface
// of the command line: the same instant and value, in the station's civil
// time with the same offset (text and the month calendar to their minute).
TEST_F(CliTest, OneHighWaterHasOneTimeAndValueOnEverySurface) {
  write_default(folder);
  struct Case {
    std::string station, offset;
    bool needs_tcd;
  };
  for (const Case& c : {Case{"BOSTON.TD4", "-04:00", false}, Case{"DEFAULT.TD4", "-04:00", false},
                        Case{"'#74'", "-04:00", true}, Case{"'#ticon/brest-822-fra-uhslc_fd'", "+02:00", false}}) {
    if (c.needs_tcd && !catalog_tests::have_debian_file()) continue;
    SCOPED_TRACE(c.station);
    const std::string day = " --from 2027-07-15 --to 2027-07-15";
    // The first high of the day, by the CSV (its last five fields: time,
    // kind, value, units, datum; a station's name may hold commas).
    const cli_tests::Output csv = korvel(c.station + " --highs-lows" + day + " --format csv");
    ASSERT_EQ(csv.status, 0) << csv.err;
    std::string time, value;
    for (const auto& f : cli_tests::csv_rows(csv.out))
      if (f.size() >= 6 && f[f.size() - 4] == "high") {
        time = f[f.size() - 5];
        value = f[f.size() - 3];
        break;
      }
    ASSERT_FALSE(time.empty()) << csv.out;
    EXPECT_EQ(time.substr(19), c.offset) << time;
    const cli_tests::IsoTime t = cli_tests::parse_iso(time);
    const double v = std::stod(value);

    // JSON: the same row.
    const nlohmann::json json = nlohmann::json::parse(korvel(c.station + " --highs-lows" + day + " --format json").out);
    bool found = false;
    for (const auto& row : json.at(0).at("rows"))
      if (row["kind"] == "high" && row["time"] == time) found = std::abs(row["value"].get<double>() - v) < 5e-4;
    EXPECT_TRUE(found) << "json";

    // --events: the same instant with its offset.
    const cli_tests::Output events = korvel(c.station + " --events" + day);
    EXPECT_NE(events.out.find(time.substr(11) + "  High tide "), std::string::npos) << events.out;

    // --now an hour before it: it is the next high, with its value.
    char now[48];
    const std::time_t before = static_cast<std::time_t>(cli_tests::instant_of(t) - 3600);
    std::strftime(now, sizeof now, "KORVEL_NOW=%Y-%m-%dT%H:%M:%SZ", std::gmtime(&before));
    const nlohmann::json next = nlohmann::json::parse(korvel(c.station + " --now --format json", now).out);
    found = false;
    for (const auto& row : next.at(0).at("rows"))
      if (row["kind"] == "high" && row["time"] == time) found = std::abs(row["value"].get<double>() - v) < 5e-4;
    EXPECT_TRUE(found) << next.dump();

    // iCalendar: its UTC instant.
    char utc[48];
    const std::time_t at = static_cast<std::time_t>(cli_tests::instant_of(t));
    std::strftime(utc, sizeof utc, "DTSTART:%Y%m%dT%H%M%SZ", std::gmtime(&at));
    EXPECT_NE(korvel(c.station + " --events" + day + " --format ics").out.find(utc), std::string::npos) << utc;

    // The month calendar and text: the civil time to the minute (the menu's
    // tables round), the value to its decimals.
    const int minutes = t.hour * 60 + t.minute + (t.second >= 30 ? 1 : 0);
    char hhmm[24];
    std::snprintf(hhmm, sizeof hhmm, "%02d%02d", minutes / 60, minutes % 60);
    char month_cell[48];
    std::snprintf(month_cell, sizeof month_cell, "H%s %4.1f", hhmm, v);
    EXPECT_NE(korvel(c.station + " --month 2027-07").out.find(month_cell), std::string::npos) << month_cell;
    const cli_tests::Output text = korvel(c.station + " --highs-lows" + day);
    EXPECT_NE(text.out.find(std::string(" ") + hhmm + " "), std::string::npos) << hhmm << "\n" << text.out;
  }
}

}  // namespace
