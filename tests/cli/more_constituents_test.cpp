// A station file with constituent lines beyond the 64: the program reads and
// evaluates them, writes them again after the 64 when it writes the station
// (menu G), and its constituent report (menu M, --factors) leaves them out,
// as a reader that knows only the 64 passes over them.
#include <gtest/gtest.h>

#include <cmath>

#include "base/constituent_names.h"
#include "tests/cli/cli_fixture.h"

namespace {

using cli_tests::CliTest;

// Boston with two lines beyond the 64 after its own.
const char* const kMoreLines = "MA2       0.1234  45.67\r\n3MS8      0.2100 123.45\r\n";

class MoreConstituents : public CliTest {
 protected:
  MoreConstituents() {
    folder.write("BOSTMORE.TD4", folder.read("BOSTON.TD4") + kMoreLines);
  }
};

TEST_F(MoreConstituents, AreEvaluatedButLeftOutOfTheConstituentReport) {
  // A reader of the 64 knows neither name.
  EXPECT_EQ(sf::constituent_number("MA2"), 0);
  EXPECT_EQ(sf::constituent_number("3MS8"), 0);

  EXPECT_EQ(menu_printed("BOSTMORE.TD4", "M\nY\nxxxxxxxx\n"), menu_printed("BOSTON.TD4", "M\nY\nxxxxxxxx\n"));
  const cli_tests::Output factors = korvel("BOSTMORE.TD4 --factors --format csv");
  ASSERT_EQ(factors.status, 0) << factors.err;
  EXPECT_EQ(factors.out.find("MA2"), std::string::npos);
  const cli_tests::Output plain = korvel("BOSTON.TD4 --factors --format csv");
  EXPECT_EQ(cli_tests::csv_rows(factors.out).size(), cli_tests::csv_rows(plain.out).size());

  // The highs and lows differ by the two terms: by at most their sum.
  const auto more = cli_tests::csv_rows(korvel("BOSTMORE.TD4 --highs-lows --format csv").out);
  const auto less = cli_tests::csv_rows(korvel("BOSTON.TD4 --highs-lows --format csv").out);
  ASSERT_EQ(more.size(), less.size());
  ASSERT_GT(more.size(), 20u);
  bool differ = false;
  for (size_t r = 1; r < more.size(); ++r) {
    const double d = std::stod(more[r][3]) - std::stod(less[r][3]);
    EXPECT_LE(std::fabs(d), 0.1234 * 1.01 + 0.21 * 1.2) << r;
    differ = differ || std::fabs(d) > 0.01;
  }
  EXPECT_TRUE(differ);
}

TEST_F(MoreConstituents, AreWrittenAfterThe64WhenTheStationIsWrittenAgain) {
  // Menu G writes the station loaded (QQ at its prompt) as DEFAULT.TD4.
  folder.write("keys.txt", "xxxG\nQQ\nQ\n");
  const cli_tests::Output run =
      catalog_tests::run_korvel("BOSTMORE.TD4", folder.path(), cli_tests::kToday + " KORVEL_SCRIPT=keys.txt");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string written = folder.read("DEFAULT.TD4");
  const size_t ma2 = written.find("\r\nMA2 ");
  ASSERT_NE(ma2, std::string::npos) << written;
  // Last, in the layout of the 64's lines (this writer leaves a blank
  // after the epoch).
  EXPECT_EQ(written.substr(ma2 + 2), "MA2       0.1234  45.67 \r\n3MS8      0.2100 123.45 \r\n");
  // Without them the file is the one the program writes for Boston itself.
  folder.write("keys.txt", "xxxG\nQQ\nQ\n");
  const cli_tests::Output plain =
      catalog_tests::run_korvel("BOSTON.TD4", folder.path(), cli_tests::kToday + " KORVEL_SCRIPT=keys.txt");
  ASSERT_EQ(plain.status, 0) << plain.err;
  std::string expected = folder.read("DEFAULT.TD4");
  EXPECT_EQ(written.substr(0, ma2 + 2), expected) << "the 64's lines as before";
}

}  // namespace
