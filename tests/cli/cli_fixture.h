// Support for the tests of the command-line reports: a working folder with
// bundled stations, runs of the korvel binary, a menu session whose printed
// output goes to a file, and the rows of CSV output.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/catalog/catalog_fixture.h"
#include "tests/temp_folder.h"

namespace cli_tests {

using Output = catalog_tests::Run;

// The date every run takes for today.
inline const std::string kToday = "KORVEL_TODAY=2027-01-01";

class CliTest : public testing::Test {
 protected:
  CliTest() {
    for (const char* f : {"BOSTON.TD4", "CHSHRBRC.CR4"})
      std::filesystem::copy_file(std::filesystem::path(KORVEL_STATIONS) / f, folder.path() / f);
  }

  // korvel with the arguments (shell words) in the folder, today fixed.
  Output korvel(const std::string& args, const std::string& env = "") const {
    return catalog_tests::run_korvel(args, folder.path(), kToday + " " + env);
  }

  // The printed output of a menu session on the station: printed output
  // sent to a file (menu K, the layout of 1 or 4 values a line), then the
  // keys, then Q.
  std::string menu_printed(const std::string& station, const std::string& keys, bool one_per_line = false) const {
    std::filesystem::remove(folder.path() / "REPORT.TXT");
    // Two opening screens and the station's notes.
    folder.write("keys.txt",
                 std::string("xxxK\nF\nREPORT.TXT\n") + (one_per_line ? "1" : "4") + "\n" + keys + "Q\n");
    const Output run = catalog_tests::run_korvel(station, folder.path(), kToday + " KORVEL_SCRIPT=keys.txt");
    EXPECT_EQ(run.status, 0) << keys << "\n" << run.err;
    return folder.read("REPORT.TXT");
  }

  testing_support::TempFolder folder{"korvel-cli"};
};

// The lines of a text, without their line ends (CR LF or LF).
using catalog_tests::lines_of;

// The fields of each CSV line (no quoted fields in these reports).
inline std::vector<std::vector<std::string>> csv_rows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  for (const std::string& line : lines_of(text)) {
    std::vector<std::string> fields(1);
    for (char c : line) {
      if (c == ',') {
        fields.emplace_back();
      } else {
        fields.back() += c;
      }
    }
    rows.push_back(fields);
  }
  return rows;
}

// An ISO 8601 time "2027-01-01T05:52:03-05:00" taken apart.
struct IsoTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  int offset_minutes = 0;
  // Minutes of the civil day, with the seconds.
  double minutes() const { return hour * 60 + minute + second / 60.0; }
};
inline IsoTime parse_iso(const std::string& s) {
  IsoTime t;
  char sign = 0;
  int oh = 0, om = 0;
  EXPECT_EQ(std::sscanf(s.c_str(), "%d-%d-%dT%d:%d:%d%c%d:%d", &t.year, &t.month, &t.day, &t.hour, &t.minute,
                        &t.second, &sign, &oh, &om),
            9)
      << s;
  t.offset_minutes = (sign == '-' ? -1 : 1) * (oh * 60 + om);
  return t;
}
// Seconds since 1970 UTC of an ISO time (proleptic Gregorian dates).
inline long long instant_of(const IsoTime& t) {
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  return static_cast<long long>(timegm(&tm)) - t.offset_minutes * 60LL;
}

}  // namespace cli_tests
