// --format print gives the bytes a menu session appends to its printed-output
// file for the same report, station, range and settings; --format text the
// same lines as UTF-8.
#include <gtest/gtest.h>

#include "tests/cli/cli_fixture.h"

namespace {

using cli_tests::CliTest;

struct PrintedCase {
  const char* name;
  const char* keys;  // menu keys after the printed output is sent to a file, up to the menu
  const char* args;  // the same report on the command line
  bool one_per_line = false;
};

// Each case at the tide station and at the current station.
const PrintedCase kCases[] = {
    {"HighsLowsMonth", "F\n 2027/01/01\n 2027/01/31\nA\nY\nx", "--highs-lows --from 2027-01-01 --to 2027-01-31"},
    {"HighsLowsOnePerLine", "F\n 2027/01/01\n 2027/01/31\nA\nY\nx",
     "--highs-lows --from 2027-01-01 --to 2027-01-31 --one-per-line", true},
    {"HighsLowsDefaultWeek", "A\nY\nx", "--highs-lows"},
    {"HighsLowsJulian", "F\n 1500/03/01\n 1500/03/10\nA\nY\nx", "--highs-lows --from 1500/03/01 --to 1500/03/10"},
    {"HighsLowsDaylight", "I\nA\nY\nx", "--highs-lows --dst"},
    {"HighsLowsMetric", "J\nA\nY\nx", "--highs-lows --metric"},
    {"Hourly", "F\n 2027/01/01\n 2027/01/03\nB\nY\nx", "--hourly --from 2027-01-01 --to 2027-01-03"},
    {"HourlyOnePerLine", "F\n 2027/01/01\n 2027/01/02\nB\nY\nx", "--hourly --from 2027-01-01 --to 2027-01-02 --one-per-line",
     true},
    {"GivenSeries", "D\nY\nM\n45\n40\n 2027/01/02/0630.00\nQ\n", "--at 2027-01-02T06:30 --every 45 --count 40 --from 2027-01-01"},
    {"GivenOneTimeDaylightMetric", "I\nJ\nD\nY\nS\n 2027/01/05/1215.50\nQ\n", "--at 2027/01/05/1215.50 --from 2027-01-01 --dst --metric"},
    {"ExtremesEachRecord", "F\n 2027/01/01\n 2027/06/30\nO\nY\nY\nx", "--extremes --each-record --from 2027-01-01 --to 2027-06-30"},
    {"ExtremesRecordsOnly", "O\nY\nN\nx", "--extremes"},
    {"Factors", "M\nY\nxxxxxxxx\n", "--factors"},
    {"FactorsMetric", "J\nM\nY\nxxxxxxxx\n", "--factors --metric"},
    {"Plot", "F\n 2027/01/01\n 2027/01/02\nC\nY\n1.5\nx", "--plot --every 90 --from 2027-01-01 --to 2027-01-02"},
};

class PrintedReport : public CliTest, public testing::WithParamInterface<std::tuple<PrintedCase, const char*>> {};

TEST_P(PrintedReport, EqualsTheMenusPrintedFile) {
  const auto& [c, station] = GetParam();
  const std::string menu = menu_printed(station, c.keys, c.one_per_line);
  ASSERT_FALSE(menu.empty()) << "the menu printed nothing";
  const cli_tests::Output run = korvel(std::string(station) + " " + c.args + " --format print");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, menu) << c.args;
}

INSTANTIATE_TEST_SUITE_P(TideAndCurrent, PrintedReport,
                         testing::Combine(testing::ValuesIn(kCases), testing::Values("BOSTON.TD4", "CHSHRBRC.CR4")),
                         [](const auto& param_info) {
                           return std::string(std::get<0>(param_info.param).name) +
                                  (std::string(std::get<1>(param_info.param)) == "BOSTON.TD4" ? "_Tide" : "_Current");
                         });

// The text form: the printed lines in UTF-8, each ending with a line feed,
// no carriage return or form feed, no trailing blank.
TEST_F(CliTest, TextIsThePrintedLinesInUtf8) {
  // A winter week: text is in the station's civil time, print in its
  // standard time, the same in January.
  const cli_tests::Output print = korvel("BOSTON.TD4 --highs-lows --from 2027-01-11 --format print");
  const cli_tests::Output text = korvel("BOSTON.TD4 --highs-lows --from 2027-01-11");
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out.find_first_of("\r\f"), std::string::npos);
  std::vector<std::string> expected;
  for (std::string line : cli_tests::lines_of(print.out)) {
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    if (line == "\f") continue;  // a page's end
    line.erase(std::remove(line.begin(), line.end(), '\f'), line.end());
    while (!line.empty() && line.back() == ' ') line.pop_back();
    size_t degree;
    while ((degree = line.find('\xF8')) != std::string::npos) line.replace(degree, 1, "\u00B0");
    expected.push_back(line);
  }
  EXPECT_EQ(cli_tests::lines_of(text.out), expected);
  EXPECT_NE(text.out.find("42\u00B021.2'N"), std::string::npos);
}

}  // namespace
