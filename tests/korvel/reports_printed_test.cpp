// Printed output of the reports over a month, at a tide and a current
// station, against expected files. KORVEL_WRITE_EXPECTED=1 writes the files
// instead (to be checked by hand before they are kept).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "tests/korvel/reports_rig.h"
#include "tests/korvel/session.h"

namespace {

using testing_support::ReportRig;
using testing_support::WorkDir;

struct PrintedCase {
  const char* expected;  // file under tests/data/reports/
  const char* station;
  int16_t outfmt;
  const char* script;  // the answers, up to the closing key
  void (*report)(Program&);
};

void PrintTo(const PrintedCase& c, std::ostream* os) { *os << c.expected; }

class PrintedReport : public testing::TestWithParam<PrintedCase> {};

TEST_P(PrintedReport, MatchesExpectedFile) {
  const PrintedCase& c = GetParam();
  WorkDir dir;
  ReportRig rig(c.station, " 2027/01/01", " 2027/01/31", c.script);
  rig.P.SETTINGS.OUTFMT = c.outfmt;
  rig.print_to("REPORT.TXT");
  c.report(rig.P);
  EXPECT_TRUE(rig.backend.exhausted()) << "the report did not take every answer";
  const std::string printed = rig.printed();
  ASSERT_FALSE(printed.empty());

  const std::filesystem::path expected =
      std::filesystem::path(KORVEL_TEST_DATA) / "reports" / c.expected;
  if (std::getenv("KORVEL_WRITE_EXPECTED")) {
    std::filesystem::create_directories(expected.parent_path());
    std::ofstream(expected, std::ios::binary) << printed;
    GTEST_SKIP() << "wrote " << expected;
  }
  EXPECT_EQ(printed, testing_support::read_file(expected)) << c.expected;
}

// Single answers end with Enter; the last key answers the closing prompt.
INSTANTIATE_TEST_SUITE_P(
    Month, PrintedReport,
    testing::Values(
        PrintedCase{"hilo-boston.txt", "BOSTON.TD4", 0, "Y\nx", HILOTAB},
        PrintedCase{"hilo-list-boston.txt", "BOSTON.TD4", 2, "y\nx", HILOTAB},
        PrintedCase{"hilo-chshrbrc.txt", "CHSHRBRC.CR4", 0, "Y\nx", HILOTAB},
        PrintedCase{"hilo-list-chshrbrc.txt", "CHSHRBRC.CR4", 2, "Y\nx", HILOTAB},
        PrintedCase{"hourly-boston.txt", "BOSTON.TD4", 0, "Y\nx", HOURTAB},
        PrintedCase{"hourly-chshrbrc.txt", "CHSHRBRC.CR4", 0, "Y\nx", HOURTAB},
        PrintedCase{"hourly-list-boston.txt", "BOSTON.TD4", 2, "Y\nx", HOURTAB},
        // Every 12 hours 30 minutes for the month, then Q at the prompt.
        PrintedCase{"given-boston.txt", "BOSTON.TD4", 0, "Y\nM\n750\n60\n\nQ\n", GIVENTAB},
        PrintedCase{"given-chshrbrc.txt", "CHSHRBRC.CR4", 0, "Y\nM\n750\n60\n\nQ\n", GIVENTAB},
        PrintedCase{"search-boston.txt", "BOSTON.TD4", 0, "Y\nY\nx", EXTSRCH},
        PrintedCase{"search-chshrbrc.txt", "CHSHRBRC.CR4", 0, "Y\nY\nx", EXTSRCH}),
    [](const testing::TestParamInfo<PrintedCase>& param) {
      std::string name = param.param.expected;
      name = name.substr(0, name.find('.'));
      for (char& ch : name) {
        if (ch == '-') ch = '_';
      }
      return name;
    });

}  // namespace
