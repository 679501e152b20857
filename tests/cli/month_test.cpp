// The tide calendar: a month of text against its expected file and against
// the table of highs and lows; the wide layout with slack, sun and moon;
// SVG well-formed and a PDF page a month; the options' rules.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "tests/cli/cli_fixture.h"

namespace {

using cli_tests::CliTest;
using cli_tests::csv_rows;
using cli_tests::lines_of;
using cli_tests::Output;

std::string expected_file(const std::string& name) {
  std::ifstream in(std::string(KORVEL_TEST_DATA) + "/events/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A shell's run of a tool on a file of the folder: its status and output.
Output run_tool(const std::filesystem::path& folder, const std::string& command) {
  const std::string line = "cd '" + folder.string() + "' && " + command + " > .tool 2>&1";
  Output o;
  o.status = WEXITSTATUS(std::system(line.c_str()));
  std::ifstream in(folder / ".tool");
  std::stringstream ss;
  ss << in.rdbuf();
  o.out = ss.str();
  return o;
}

TEST_F(CliTest, AMonthOfTextIsItsExpectedFileAndAgreesWithTheTable) {
  const Output month = korvel("BOSTON.TD4 --month 2027-01");
  ASSERT_EQ(month.status, 0) << month.err;
  EXPECT_EQ(month.out, expected_file("BOSTON-2027-01-month.txt"));
  for (const std::string& line : lines_of(month.out)) EXPECT_LE(line.size(), 80u) << line;
  // Every high and low of the table, in its day's box, at its minute.
  std::multiset<std::string> boxed;  // "DD HHMM value"
  const std::vector<std::string> lines = lines_of(month.out);
  std::vector<int> day_of_column(7, 0);
  const std::regex entry(R"(([HL])(\d{4}) +(-?\d+\.\d))");
  for (const std::string& line : lines) {
    if (line.empty() || line[0] != '|') continue;
    for (int c = 0; c < 7; ++c) {
      const std::string cell = line.substr(1 + 11 * c, 10);
      std::smatch m;
      if (!cell.empty() && std::isdigit(static_cast<unsigned char>(cell[0]))) {
        day_of_column[c] = std::stoi(cell);
      } else if (std::regex_search(cell, m, entry)) {
        boxed.insert(std::to_string(day_of_column[c]) + " " + m[1].str() + m[2].str() + " " + m[3].str());
      }
    }
  }
  std::multiset<std::string> table;
  for (const auto& r : csv_rows(korvel("BOSTON.TD4 --highs-lows --from 2027-01-01 --to 2027-01-31 --format csv").out)) {
    if (r[0] == "station" || r[1].substr(0, 7) != "2027-01") continue;
    // The calendar's minute is the rounded one; the table's second decides it.
    const int h = std::stoi(r[1].substr(11, 2)), mi = std::stoi(r[1].substr(14, 2)), s = std::stoi(r[1].substr(17, 2));
    int minutes = h * 60 + mi + (s >= 30);
    int day = std::stoi(r[1].substr(8, 2));
    if (minutes == 24 * 60) {
      minutes = 0;
      ++day;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%d %s%02d%02d %.1f", day, r[2] == "high" ? "H" : "L", minutes / 60,
                  minutes % 60, std::stod(r[3]));
    table.insert(text);
  }
  ASSERT_GT(table.size(), 100u);
  // The events' extremes are refined to the second, the table's are the
  // finder's: a time may round to the next minute.
  size_t same = 0;
  for (const std::string& t : table) same += boxed.count(t) > 0;
  EXPECT_GE(same, table.size() - 6) << "of " << table.size();
  EXPECT_EQ(boxed.size(), table.size());
}

TEST_F(CliTest, TheWideCalendarHasSlackSunAndMoonIn132Columns) {
  const Output month = korvel("CHSHRBRC.CR4 --month 2027-07 --slack --sun --moon");
  ASSERT_EQ(month.status, 0) << month.err;
  EXPECT_EQ(month.out, expected_file("CHSHRBRC-2027-07-month-wide.txt"));
  size_t widest = 0;
  for (const std::string& line : lines_of(month.out)) widest = std::max(widest, line.size());
  EXPECT_GT(widest, 80u);
  EXPECT_LE(widest, 132u);
  for (const char* word : {"Slack ", "Sunrise ", "Sunset ", "Full moon ", "New moon "})
    EXPECT_NE(month.out.find(word), std::string::npos) << word;
}

TEST_F(CliTest, CalendarPagesAsSvgAndAPdfPageAMonth) {
  ASSERT_EQ(korvel("BOSTON.TD4 --month 2027-02 --out feb.svg").status, 0);
  const Output xml = run_tool(folder.path(), "xmllint --noout feb.svg");
  EXPECT_EQ(xml.status, 0) << xml.out;
  const Output pdf = korvel("BOSTON.TD4 --month --from 2027-01-15 --to 2027-03-02 --sun --out q1.pdf");
  ASSERT_EQ(pdf.status, 0) << pdf.err;
  const Output info = run_tool(folder.path(), "pdfinfo q1.pdf");
  ASSERT_EQ(info.status, 0) << info.out;
  EXPECT_TRUE(std::regex_search(info.out, std::regex(R"(Pages:\s+3\n)"))) << info.out;
  EXPECT_EQ(folder.read("q1.pdf").rfind("%PDF-", 0), 0u);
}

TEST_F(CliTest, MonthOptionsThatDoNotGoTogetherAreUsageErrors) {
  struct Case {
    const char* args;
    const char* message;
  };
  for (const Case& c : {Case{"BOSTON.TD4 --month 2027-13", "not a month YYYY-MM"},
                        Case{"BOSTON.TD4 --month 27-01", "not a month YYYY-MM"},
                        Case{"BOSTON.TD4 --month 2027-01 --from 2027-01-01", "give no --from or --to"},
                        Case{"BOSTON.TD4 --month 2027-01 --format csv", "give text, svg or pdf"},
                        Case{"BOSTON.TD4 --highs-lows --format pdf", "--format pdf goes with --month"}}) {
    const Output run = korvel(c.args);
    EXPECT_EQ(run.status, 2) << c.args;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.args << ": " << run.err;
  }
}

}  // namespace
