// The installed programs: cmake --install into a temporary prefix puts the
// programs, their manual pages and the stations there, and the installed
// korvel finds its stations from its own place.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/cli/cli_fixture.h"

namespace {

namespace fs = std::filesystem;

TEST(Installation, InstalledProgramFindsItsStationsAndHasManualPages) {
  testing_support::TempFolder prefix("korvel-install");
  const std::string install = std::string("'") + KORVEL_CMAKE + "' --install '" + KORVEL_BUILD_DIR + "' --prefix '" +
                              prefix.path().string() + "' > install.log 2>&1";
  ASSERT_EQ(std::system(install.c_str()), 0) << prefix.read("install.log");
  for (const char* file : {"bin/korvel", "bin/recaster", "share/man/man1/korvel.1", "share/man/man1/recaster.1",
                           "share/korvel/stations/BOSTON.TD4", "share/korvel/stations/STALIST.T&C"})
    EXPECT_TRUE(fs::exists(prefix.path() / file)) << file;
  EXPECT_NE(prefix.read("share/man/man1/korvel.1").find(".TH KORVEL"), std::string::npos);
  EXPECT_NE(prefix.read("share/man/man1/korvel.1").find("\\-\\-highs\\-lows"), std::string::npos);

  // A station only the installed folder has, named without its extension,
  // from a folder that has none.
  fs::copy_file(prefix.path() / "share/korvel/stations/BOSTON.TD4", prefix.path() / "share/korvel/stations/ONLYHERE.TD4");
  fs::create_directory(prefix.path() / "work");
  const std::string korvel = (prefix.path() / "bin/korvel").string();
  const cli_tests::Output build =
      catalog_tests::run_korvel("onlyhere --highs-lows --format csv", prefix.path() / "work", cli_tests::kToday);
  EXPECT_EQ(build.status, 1) << "the build's korvel knows no such station: " << build.err;
  const std::string command = "cd '" + (prefix.path() / "work").string() + "' && " + cli_tests::kToday + " '" +
                              korvel + "' onlyhere --highs-lows --format csv > out.csv 2> err.txt";
  EXPECT_EQ(std::system(command.c_str()), 0) << prefix.read("work/err.txt");
  const std::string expected =
      catalog_tests::run_korvel(std::string(KORVEL_STATIONS) + "/BOSTON.TD4 --highs-lows --format csv",
                                prefix.path() / "work", cli_tests::kToday)
          .out;
  std::string out = prefix.read("work/out.csv");
  // The rows are Boston's, under the name the station was found by.
  for (size_t at; (at = out.find("ONLYHERE.TD4")) != std::string::npos;) out.replace(at, 12, "BOSTON.TD4");
  EXPECT_EQ(out, expected);
  EXPECT_GT(cli_tests::lines_of(out).size(), 20u);
}

}  // namespace
