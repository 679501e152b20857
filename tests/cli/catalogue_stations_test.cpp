// Reports at catalogue records named on the command line: predicted in
// memory, in the station's own zone, with its datum and its whole name; the
// printed layouts in parts where a zone's offset changes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <regex>
#include <set>

#include "tests/cli/cli_fixture.h"

namespace {

using cli_tests::CliTest;
using cli_tests::csv_rows;
using cli_tests::Output;

class CatalogueStationTest : public CliTest {
 protected:
  void SetUp() override { SKIP_WITHOUT_DEBIAN_FILE(); }

  std::set<std::string> files_here() const {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder.path()))
      if (e.path().filename().string()[0] != '.') names.insert(e.path().filename().string());
    return names;
  }
};

// Days since 1970-01-01 of a Gregorian date.
long long days_of(int y, int m, int d) {
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
}

// Seconds since 1970 of an ISO 8601 time with its offset.
long long instant_of(const std::string& iso) {
  const cli_tests::IsoTime t = cli_tests::parse_iso(iso);
  return days_of(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second - t.offset_minutes * 60LL;
}

TEST_F(CatalogueStationTest, RecordIsPredictedInMemoryLikeItsImportedFileInItsOwnZone) {
  const std::set<std::string> before = files_here();
  const Output record = korvel("\"Bar Harbor\" --highs-lows --from 2027-07-01 --to 2027-07-07 --format csv");
  ASSERT_EQ(record.status, 0) << record.err;
  EXPECT_EQ(files_here(), before) << "nothing written";

  ASSERT_EQ(korvel("--import '#38'").status, 0);
  const Output file = korvel("BARHARBO --highs-lows --from 2027-07-01 --to 2027-07-07 --format csv");
  ASSERT_EQ(file.status, 0) << file.err;
  const auto a = csv_rows(record.out), b = csv_rows(file.out);
  ASSERT_EQ(a.size(), b.size());
  ASSERT_GT(a.size(), 20u);
  EXPECT_EQ(a[0], (std::vector<std::string>{"station", "time", "kind", "value", "units", "datum"}));
  for (size_t i = 1; i < a.size(); ++i) {
    // The record's name holds commas: its quoted field splits in three.
    ASSERT_EQ(a[i].size(), 8u) << record.out;
    EXPECT_EQ(a[i][0] + "," + a[i][1] + "," + a[i][2], "\"Bar Harbor, Frenchman Bay, Maine\"");
    EXPECT_EQ(b[i][0], "BARHARBO.TD4");
    for (size_t k = 1; k < 6; ++k) EXPECT_EQ(a[i][k + 2], b[i][k]) << "row " << i << " field " << k;
    EXPECT_EQ(a[i][3].substr(19), "-04:00") << "daylight time in July";
  }
  // --standard-time gives the station's standard time as before.
  const auto standard =
      csv_rows(korvel("'#38' --highs-lows --from 2027-07-01 --to 2027-07-01 --format csv --standard-time").out);
  ASSERT_GT(standard.size(), 1u);
  EXPECT_EQ(standard[1][3].substr(19), "-05:00");
  EXPECT_EQ(instant_of(standard[1][3]), instant_of(a[1][3]));
}

TEST_F(CatalogueStationTest, SeveralStationsEachInTheirOwnZoneAndJsonAlwaysAnArray) {
  const Output run = korvel("'#38' '#13' BOSTON.TD4 --at 2027-07-04T12:00 --format json");
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json j = nlohmann::json::parse(run.out);
  ASSERT_TRUE(j.is_array());
  ASSERT_EQ(j.size(), 3u);
  EXPECT_EQ(j[0]["station"]["name"], "Bar Harbor, Frenchman Bay, Maine");
  EXPECT_EQ(j[0]["station"]["key"], "#tcd/8413320");
  EXPECT_EQ(j[0]["station"]["id"], "tcd/8413320");
  EXPECT_EQ(j[0]["station"]["time_zone"]["name"], "America/New_York");
  EXPECT_EQ(j[0]["station"]["datum"], "MLLW");
  EXPECT_EQ(j[0]["rows"][0]["time"], "2027-07-04T12:00:00-04:00");
  EXPECT_EQ(j[1]["station"]["time_zone"]["name"], "Pacific/Honolulu");
  EXPECT_EQ(j[1]["rows"][0]["time"], "2027-07-04T12:00:00-10:00");
  // A bundled file: the zone the list beside the bundled files gives it.
  EXPECT_EQ(j[2]["station"]["time_zone"]["name"], "America/New_York");
  EXPECT_EQ(j[2]["station"]["time_zone"]["source"], "zone list");
  EXPECT_EQ(j[2]["rows"][0]["time"], "2027-07-04T12:00:00-04:00");
  EXPECT_EQ(j[2]["station"]["datum"], "MLLW") << "from its notes, Z0 = MSL ABOVE MLLW";

  const nlohmann::json one = nlohmann::json::parse(korvel("'#4' --now --format json", "KORVEL_NOW=2027-07-04T16:00:00Z").out);
  ASSERT_TRUE(one.is_array());
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0]["station"]["kind"], "current");
  EXPECT_TRUE(one[0]["station"]["flood_direction"].is_number());
  EXPECT_TRUE(one[0]["station"]["ebb_direction"].is_number());
  EXPECT_EQ(one[0]["rows"][0]["time"], "2027-07-04T12:00:00-04:00");
}

TEST_F(CatalogueStationTest, ImportedFileRecordsItsZoneAndDatum) {
  ASSERT_EQ(korvel("--import '#38'").status, 0);
  const std::vector<std::string> lines = cli_tests::lines_of(folder.read("BARHARBO.TD4"));
  ASSERT_GT(lines.size(), 3u);
  EXPECT_EQ(lines[1], "\"NOS 8413320; Z0 = MSL ABOVE MLLW; CO-OPS METADATA API; PUBLIC DOMAIN\"");
  EXPECT_EQ(lines[2].rfind("\"TZ=AMERICA/NEW_YORK; BAR HARBOR, FRENCHMAN BAY, MAINE; ", 0), 0u) << lines[2];
  const Output now = korvel("BARHARBO --now", "KORVEL_NOW=2027-07-04T15:00:00Z");
  EXPECT_NE(now.out.find("now         2027-07-04T11:00:00-04:00"), std::string::npos) << now.out;
}

TEST_F(CatalogueStationTest, DatumMovesEveryHeightByItsOffsetAndNothingElse) {
  const std::string args = "'#38' --highs-lows --from 2027-01-01 --to 2027-01-03 --format json";
  const nlohmann::json mllw = nlohmann::json::parse(korvel(args).out)[0];
  const nlohmann::json msl = nlohmann::json::parse(korvel(args + " --datum msl").out)[0];
  double z0 = 0;
  for (const auto& d : mllw["station"]["datums"])
    if (d["name"] == "MSL") z0 = d["value"].get<double>();
  EXPECT_GT(z0, 5);
  EXPECT_EQ(msl["station"]["datum"], "MSL");
  ASSERT_EQ(mllw["rows"].size(), msl["rows"].size());
  ASSERT_GT(mllw["rows"].size(), 8u);
  for (size_t i = 0; i < mllw["rows"].size(); ++i) {
    EXPECT_EQ(mllw["rows"][i]["time"], msl["rows"][i]["time"]);
    EXPECT_EQ(mllw["rows"][i]["kind"], msl["rows"][i]["kind"]);
    EXPECT_NEAR(mllw["rows"][i]["value"].get<double>() - z0, msl["rows"][i]["value"].get<double>(), 0.0011);
  }
  const Output unknown = korvel("'#38' --highs-lows --datum NAVD88");
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("NAVD88: the station has no such datum; it has MLLW, MSL"), std::string::npos)
      << unknown.err;
  EXPECT_EQ(unknown.out, "");
}

TEST_F(CatalogueStationTest, NamesThatFitSeveralOrNoneAreFailuresWithTheirReasons) {
  struct Case {
    const char* args;
    const char* message;
  };
  const Case cases[] = {
      {"narrows --now", "\"narrows\" fits "},
      {"narrows --now", "korvel:   #tcd/SEA0103_8  Wrangell Narrows"},
      {"zzyzx --now", "zzyzx: neither a station file"},
      {"'#99999' --now", "there is no record #99999"},
      {"NOSUCH.TD4 --now", "NOSUCH.TD4: no such station file"},
  };
  for (const Case& c : cases) {
    const Output run = korvel(c.args);
    EXPECT_EQ(run.status, 1) << c.args;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.args << "\n" << run.err;
    EXPECT_EQ(run.out, "") << c.args;
  }
}

TEST_F(CatalogueStationTest, NowWithoutAStationIsTheDefaultStation) {
  std::filesystem::copy_file(folder.path() / "BOSTON.TD4", folder.path() / "DEFAULT.TD4");
  const Output run = korvel("--now", "KORVEL_NOW=2027-07-04T16:00:00Z");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.rfind("BOSTON, BOSTON HARBOR, MASSACHUSETTS (DEFAULT.TD4)\n", 0), 0u) << run.out;
}

// A week across the change to daylight time, as text in New York's civil
// time: two parts, each with its header lines and offset, and every time
// printed is the instant of the CSV row of that extreme at that offset.
TEST_F(CliTest, DaylightChangeWithinTheRangeGivesTextInPartsEachWithItsHeader) {
  const std::string args = "BOSTON.TD4 --highs-lows --from 2027-03-10 --to 2027-03-20 --tz America/New_York";
  const Output text = korvel(args);
  ASSERT_EQ(text.status, 0) << text.err;
  const std::vector<std::string> lines = cli_tests::lines_of(text.out);
  std::vector<std::pair<size_t, int>> headers;  // line, offset in minutes
  const std::regex header(R"(CIVIL TIME OF AMERICA/NEW_YORK, UTC([+-])(\d\d):(\d\d)\.)");
  for (size_t i = 0; i < lines.size(); ++i) {
    std::smatch m;
    if (std::regex_match(lines[i], m, header))
      headers.push_back({i, (m[1] == "-" ? -1 : 1) * (std::stoi(m[2]) * 60 + std::stoi(m[3]))});
  }
  ASSERT_EQ(headers.size(), 2u) << text.out;
  EXPECT_EQ(headers[0].second, -300);
  EXPECT_EQ(headers[1].second, -240);
  size_t titles = 0;
  for (const std::string& l : lines) titles += l.find("HIGHS AND LOWS IN FEET") != std::string::npos;
  EXPECT_EQ(titles, 2u);

  // The instants of the rows, to the minute as the table rounds them.
  const auto rows = csv_rows(korvel(args + " --format csv").out);
  std::vector<long long> instants;
  for (size_t i = 1; i < rows.size(); ++i) instants.push_back(instant_of(rows[i][1]));
  const std::regex day(R"( (\d{4})/(\d\d)/(\d\d) \w\w +(.*))");
  const std::regex entry(R"((\d\d)(\d\d) +-?\d+\.\d)");
  size_t printed = 0, matched = 0;
  for (size_t p = 0; p < headers.size(); ++p) {
    const size_t end = p + 1 < headers.size() ? headers[p + 1].first : lines.size();
    for (size_t i = headers[p].first; i < end; ++i) {
      std::smatch d;
      if (!std::regex_match(lines[i], d, day)) continue;
      const std::string rest = d[4];
      for (std::sregex_iterator it(rest.begin(), rest.end(), entry), stop; it != stop; ++it) {
        const long long at = days_of(std::stoi(d[1]), std::stoi(d[2]), std::stoi(d[3])) * 86400 +
                             std::stoi((*it)[1]) * 3600 + std::stoi((*it)[2]) * 60 - headers[p].second * 60LL;
        ++printed;
        for (long long t : instants) matched += std::llabs(t - at) <= 60;
      }
    }
  }
  EXPECT_GT(printed, 40u);
  // Each part ends with the first extreme after it, which the next part
  // begins with: all printed times are instants of the rows.
  EXPECT_EQ(matched, printed);
}

}  // namespace

namespace {

// The small traps a newcomer meets, each with its message and status.
TEST_F(CliTest, TrapsGetTheirOwnMessages) {
  folder.write("BOSTON.CSV", "");
  struct Case {
    const char* args;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {"BOSTON.TD4 --highs-low", 2, "did you mean --highs-lows?"},
      {"BOSTON.TD4 --hourlly", 2, "did you mean --hourly?"},
      {"BOSTON.TD4 --highs-lows --from 27-01-01", 2, "--from 27-01-01: not a date YYYY-MM-DD"},
      {"--near 21.3 -157.8", 2, "--near=21.3,-157.8"},
      {"BOSTON.TD4 --highs-lows --out /no/such/folder/x.csv", 1, "/no/such/folder/x.csv: cannot be written (no folder"},
      {"--find zzzz", 1, "korvel: no station name holds \"zzzz\""},
  };
  for (const Case& c : cases) {
    const Output run = korvel(c.args);
    EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.args << "\n" << run.err;
    EXPECT_EQ(run.out, "") << c.args << ": nothing before the message";
  }
  // A picture's bytes are not written onto a terminal (script gives the
  // program one); into a pipe they are.
  const std::string in_terminal = "cd '" + folder.path().string() + "' && script -qec \"'" + KORVEL_BINARY +
                                  "' BOSTON.TD4 --plot --format png\" /dev/null > tty.txt 2>&1";
  if (std::system("command -v script > /dev/null") == 0) {
    EXPECT_NE(std::system(in_terminal.c_str()), 0);
    EXPECT_NE(folder.read("tty.txt").find("--format png is binary: give --out FILE"), std::string::npos)
        << folder.read("tty.txt");
  }
  EXPECT_EQ(korvel("BOSTON.TD4 --plot --format png").out.substr(1, 3), "PNG") << "into a file";

  // Dates as words and days from today (KORVEL_TODAY is 2027-01-01), and a
  // year of the first century written with four digits (Julian 0027-01-01,
  // whose ISO time is Gregorian 0026-12-30).
  struct Day {
    const char* from;
    const char* first;
  };
  for (const Day& d : {Day{"today", "2027-01-01"}, Day{"tomorrow", "2027-01-02"}, Day{"+31", "2027-02-01"},
                       Day{"0027-01-01", "0026-12-30"}}) {
    const Output run = korvel(std::string("BOSTON.TD4 --hourly --format csv --from ") + d.from + " --to " + d.from);
    ASSERT_EQ(run.status, 0) << d.from << run.err;
    EXPECT_EQ(cli_tests::csv_rows(run.out).at(1).at(1).substr(0, 10), d.first) << d.from;
  }
}

}  // namespace

namespace {

TEST_F(CatalogueStationTest, SearchByKindAndImportsOfLikeNamesGetBaseNamesNotTaken) {
  const Output tides = korvel("--find narrows washington --kind tide --format csv");
  const Output currents = korvel("--find narrows washington --kind current --format csv");
  const Output all = korvel("--find narrows washington --format csv");
  ASSERT_EQ(tides.status, 0) << tides.err;
  const auto t = cli_tests::lines_of(tides.out), c = cli_tests::lines_of(currents.out), a = cli_tests::lines_of(all.out);
  EXPECT_EQ(t.size() - 1 + c.size() - 1, a.size() - 1) << "every one a tide or a current";
  for (size_t i = 1; i < t.size(); ++i) EXPECT_NE(t[i].find(",tide,"), std::string::npos) << t[i];
  for (size_t i = 1; i < c.size(); ++i) EXPECT_NE(c[i].find(",current,"), std::string::npos) << c[i];
  // --near counts the stations of the kind asked for.
  EXPECT_EQ(cli_tests::lines_of(korvel("--near 47.27,-122.55 --count 4 --kind tide --format csv").out).size(), 5u);

  // Depth layers of one current station share the first 40 letters of
  // their names: each import gets a base name of its own and says so.
  ASSERT_EQ(korvel("--import '#1367'").status, 0);
  // The file's reports name the station by its whole name, kept in its comments line.
  const Output now = korvel("THENARRO --now", "KORVEL_NOW=2027-07-04T16:00:00Z");
  EXPECT_EQ(now.out.rfind("THE NARROWS, 0.3 MILES NORTH OF BRIDGE (DEPTH 140.9FT), PUGET SOUND, WASHINGTON CURRENT "
                          "(THENARRO.CR4)\n", 0),
            0u)
      << now.out;
  const Output second = korvel("--import '#1368'");
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_NE(second.out.find("Wrote THENARR2.CR4"), std::string::npos) << second.out;
  EXPECT_NE(second.out.find("Note: THENARRO.CR4 holds another station: the file is THENARR2.CR4"), std::string::npos);
  const Output again = korvel("--import '#1367'");
  EXPECT_EQ(again.status, 1) << "the same station's file is there";
  EXPECT_NE(again.err.find("THENARRO.CR4 already exists"), std::string::npos);
}

}  // namespace
