// CSV and JSON rows agree with the printed reports: every printed line has
// one row at the printed minute with the printed value; JSON parses and
// holds the station, the range, the settings and the rows. The rows are
// evaluated on tables renewed every day at a fixed hour and their extremes
// refined to the second; the menu's printed tables renew theirs every 30
// days from the start of the range and print the finder's times: the two
// agree within a minute and two hundredths of a foot or knot.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <regex>

#include "tests/cli/cli_fixture.h"

namespace {

using cli_tests::CliTest;
using cli_tests::csv_rows;
using cli_tests::lines_of;
using cli_tests::parse_iso;

// One printed line's date, minute of the day and numbers.
struct Printed {
  int year, month, day;
  double minute;  // of the day
  std::vector<double> numbers;
};

// The lines of printed output that match the pattern: groups 1-3 the date,
// 4 the hours and minutes (HHMM, or HHMM.MM), then the numbers.
std::vector<Printed> printed_lines(const std::string& printed, const std::string& pattern) {
  std::vector<Printed> out;
  const std::regex re(pattern);
  for (const std::string& line : lines_of(printed)) {
    std::smatch m;
    if (!std::regex_match(line, m, re)) continue;
    Printed p{std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), 0, {}};
    const std::string hhmm = m[4];
    p.minute = std::stoi(hhmm.substr(0, 2)) * 60 + std::stod(hhmm.substr(2));
    for (size_t g = 5; g < m.size(); ++g) p.numbers.push_back(std::stod(m[g]));
    out.push_back(p);
  }
  return out;
}

// The printed values' rounding and the menu's tables' drift: 25 days from
// their date they are up to 0.015 ft off the tables of the day.
constexpr double kValueTolerance = 0.005 + 0.015;

// A row's time agrees with a printed date and minute when it rounds to it:
// the minutes of the day within half a minute (and the rounding's hair),
// or for an extreme within a minute.
void expect_same_time(const std::string& iso, const Printed& p, const std::string& what, double within = 0.51) {
  const cli_tests::IsoTime t = parse_iso(iso);
  double minutes = t.minutes();
  int day = t.day;
  // 23:59:45 prints as the next day's 0000.
  if (minutes > 24 * 60 - within && p.minute < 1) {
    minutes -= 24 * 60;
    ++day;
  }
  EXPECT_EQ(t.year * 10000 + t.month * 100 + day, p.year * 10000 + p.month * 100 + p.day) << what << " " << iso;
  EXPECT_NEAR(minutes, p.minute, within) << what << " " << iso;
}

class RowsAgree : public CliTest, public testing::WithParamInterface<const char*> {};

TEST_P(RowsAgree, HighsAndLowsAsCsvAndJsonMatchTheTable) {
  const std::string station = GetParam();
  const std::string range = " --highs-lows --from 2027-01-01 --to 2027-01-31";
  const cli_tests::Output print = korvel(station + range + " --one-per-line --format print");
  const std::vector<Printed> table = printed_lines(print.out, R"( (\d{4})/(\d\d)/(\d\d) (\d{4}) +(-?\d+\.\d\d))");
  ASSERT_GT(table.size(), 100u) << print.out;

  const cli_tests::Output csv = korvel(station + range + " --format csv");
  ASSERT_EQ(csv.status, 0) << csv.err;
  const auto rows = csv_rows(csv.out);
  ASSERT_EQ(rows.size(), table.size() + 1);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"station", "time", "kind", "value", "units", "datum"}));
  const bool tide = station == "BOSTON.TD4";
  for (size_t i = 0; i < table.size(); ++i) {
    const auto& r = rows[i + 1];
    ASSERT_EQ(r.size(), 6u);
    EXPECT_EQ(r[0], station);
    EXPECT_EQ(r[5], tide ? "MLLW" : "") << "the datum its notes name";
    expect_same_time(r[1], table[i], "row " + std::to_string(i), 1.0);
    EXPECT_NEAR(std::stod(r[3]), table[i].numbers[0], kValueTolerance) << r[1];
    EXPECT_EQ(r[4], tide ? "ft" : "kn");
    // Highs and lows take turns.
    const bool maximum = r[2] == (tide ? "high" : "flood");
    EXPECT_TRUE(maximum || r[2] == (tide ? "low" : "ebb")) << r[2];
    if (i > 0) {
      EXPECT_NE(r[2], rows[i][2]) << r[1];
    }
  }

  const cli_tests::Output json = korvel(station + range + " --format json");
  ASSERT_EQ(json.status, 0) << json.err;
  const nlohmann::json j = nlohmann::json::parse(json.out).at(0);
  ASSERT_EQ(j["rows"].size(), table.size());
  for (size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(j["rows"][i]["time"], rows[i + 1][1]);
    EXPECT_EQ(j["rows"][i]["kind"], rows[i + 1][2]);
    EXPECT_NEAR(j["rows"][i]["value"].get<double>(), std::stod(rows[i + 1][3]), 1e-9);
  }
  const nlohmann::json& st = j["station"];
  EXPECT_EQ(st["file"], station);
  EXPECT_EQ(st["kind"], tide ? "tide" : "current");
  EXPECT_EQ(st["units"], tide ? "ft" : "kn");
  EXPECT_NEAR(st["latitude"].get<double>(), tide ? 42 + 21.2 / 60 : 32 + 45.4 / 60, 1e-4);
  EXPECT_NEAR(st["longitude"].get<double>(), tide ? -(71 + 3.0 / 60) : -(79 + 52.2 / 60), 1e-4);
  EXPECT_EQ(st["time_zone"]["hours_west"], 5.0);
  EXPECT_EQ(st["time_zone"]["utc_offset"], "-05:00");
  EXPECT_TRUE(st["reference_level"].is_object());
  EXPECT_EQ(st["name"], tide ? "BOSTON, BOSTON HARBOR, MASSACHUSETTS" : "CHARLESTON HBR (OFF FT SUMTER) CURRENT");
  EXPECT_EQ(j["report"], "highs-lows");
  EXPECT_EQ(j["range"]["from"], "2027-01-01");
  EXPECT_EQ(j["range"]["to"], "2027-01-31");
  EXPECT_EQ(j["range"]["start"], "2027-01-01T00:00:00-05:00");
  EXPECT_EQ(j["range"]["end"], "2027-02-01T00:00:00-05:00");
  EXPECT_EQ(j["settings"]["daylight_time"], false);
  EXPECT_EQ(j["settings"]["metric"], false);
  EXPECT_EQ(j["range"]["calendar"], "gregorian");
}

TEST_P(RowsAgree, HourlyValuesMatchTheTable) {
  const std::string station = GetParam();
  const std::string range = " --hourly --from 2027-01-01 --to 2027-01-03";
  const std::vector<Printed> table = printed_lines(korvel(station + range + " --one-per-line --format print").out,
                                                   R"( (\d{4})/(\d\d)/(\d\d) (\d{4}) +(-?\d+\.\d\d))");
  ASSERT_EQ(table.size(), 72u);
  const auto rows = csv_rows(korvel(station + range + " --format csv").out);
  ASSERT_EQ(rows.size(), 73u);
  for (size_t i = 0; i < table.size(); ++i) {
    const auto& r = rows[i + 1];
    EXPECT_EQ(r[2], "value");
    expect_same_time(r[1], table[i], "hour " + std::to_string(i));
    EXPECT_EQ(parse_iso(r[1]).second, 0) << r[1];
    EXPECT_NEAR(std::stod(r[3]), table[i].numbers[0], kValueTolerance) << r[1];
  }
}

TEST_P(RowsAgree, GivenTimesMatchTheValuesReportWithRateAndAcceleration) {
  const std::string station = GetParam();
  const std::string args = " --at 2027-01-02T06:30 --every 45 --count 40 --from 2027-01-01";
  const std::vector<Printed> table =
      printed_lines(korvel(station + args + " --format print").out,
                    R"(DATE/TIME =  (\d{4})/(\d\d)/(\d\d)/(\d{4}\.\d\d) +(-?\d+\.\d\d) +(-?\d+\.\d{3}) +(-?\d+\.\d{3}))");
  ASSERT_EQ(table.size(), 40u);
  const auto rows = csv_rows(korvel(station + args + " --format csv").out);
  ASSERT_EQ(rows.size(), 41u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"station", "time", "kind", "value", "units", "rate", "acceleration", "datum"}));
  for (size_t i = 0; i < table.size(); ++i) {
    const auto& r = rows[i + 1];
    expect_same_time(r[1], table[i], "value " + std::to_string(i));
    EXPECT_NEAR(parse_iso(r[1]).minutes(), table[i].minute, 1e-9) << "the given time itself";
    const int fields[] = {3, 5, 6};  // value, rate, acceleration
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(std::stod(r[fields[k]]), table[i].numbers[k], k == 0 ? kValueTolerance : 0.0005 + 0.004) << r[1] << " field " << k;
  }
}

TEST_P(RowsAgree, ExtremeRecordsMatchTheSearch) {
  const std::string station = GetParam();
  const std::string args = " --extremes --each-record --from 2027-01-01 --to 2027-06-30";
  // The printed records: each new one as met, then the three at the end.
  std::vector<std::string> printed_rows;
  for (const std::string& line : lines_of(korvel(station + args + " --format print").out))
    if (line.rfind("EXTREME ", 0) == 0 && line.find('=') != std::string::npos) printed_rows.push_back(line);
  const auto rows = csv_rows(korvel(station + args + " --format csv").out);
  // Every new record, then the three records once more at the end.
  ASSERT_EQ(rows.size(), printed_rows.size() - 3 + 1);
  const std::regex re(R"(EXTREME (HIGH|LOW|FLOOD|EBB|RANGE) *= *([-+]\d+\.\d\d) +\S+ +(\d{4})/(\d\d)/(\d\d) +(\d{4}))");
  for (size_t i = 0; i + 1 < rows.size(); ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(printed_rows[i], m, re)) << printed_rows[i];
    const auto& r = rows[i + 1];
    std::string kind = m[1];
    for (char& c : kind) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(r[2], kind);
    EXPECT_NEAR(std::stod(r[3]), std::stod(m[2]), 0.0051) << printed_rows[i];
    const std::string hhmm = m[6];
    expect_same_time(r[1], {std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[5]),
                            std::stod(hhmm.substr(0, 2)) * 60 + std::stod(hhmm.substr(2)), {}},
                     printed_rows[i]);
  }
}

INSTANTIATE_TEST_SUITE_P(TideAndCurrent, RowsAgree, testing::Values("BOSTON.TD4", "CHSHRBRC.CR4"),
                         [](const auto& param_info) { return std::string(param_info.param) == "BOSTON.TD4" ? "Tide" : "Current"; });

}  // namespace
