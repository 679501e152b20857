// One datum and unit rule and the credit a licence asks for, on every
// surface of a world station: the datums list in the report's units and
// above the datum asked for, that datum named in every header, and a CC BY
// station's attribution in its calendar, picture and iCalendar.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/catalog/catalog_fixture.h"
#include "tests/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempFolder;

// Runs the korvel program on the world database and checks its text, JSON, CSV, SVG, PDF and
// iCalendar output for units, datum names and data credit. The fixture skips its tests when the
// database file is absent; otherwise its helpers build a command line, run it in the test's own
// temporary folder and return the output, parsed where it is JSON. The unit checks compare two
// runs of the same station with each other, so few heights are written into the tests.
const fs::path kWorld = KORVEL_WORLD_DATABASE;
// The single quotes are part of the argument: a shell would take a bare word beginning with # as
// the start of a comment.
const std::string kBrest = "'#ticon/brest-822-fra-uhslc_fd'";

class DatumsAndCreditTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kWorld)) GTEST_SKIP() << "needs " << kWorld;
  }
  TempFolder folder;
  // A non-zero status is recorded as a failure but does not stop the test, so callers still get
  // whatever was printed.
  std::string run(const std::string& args) {
    const catalog_tests::Run r = catalog_tests::run_korvel(args + " --catalog '" + kWorld.string() + "'", folder.path());
    EXPECT_EQ(r.status, 0) << args << "\n" << r.err;
    return r.out;
  }
  nlohmann::json station(const std::string& options) {
    return nlohmann::json::parse(run(kBrest + " --highs-lows --from 2027-07-01 --to 2027-07-01 --format json " + options))
        .at(0)["station"];
  }
  // A missing datum fails the test through ADD_FAILURE, which unlike ASSERT_* may be used in a
  // function that returns a value; the 0 only lets the caller go on.
  static double value_of(const nlohmann::json& datums, const std::string& name) {
    for (const auto& d : datums)
      if (d["name"] == name) return d["value"].get<double>();
    ADD_FAILURE() << "no datum " << name << " in " << datums;
    return 0;
  }
};

TEST_F(DatumsAndCreditTest, TheDatumsListIsInTheReportsUnitsAndAboveTheDatumAsked) {
  const nlohmann::json metres = station(""), feet = station("--feet"), msl = station("--datum MSL");
  EXPECT_EQ(metres["units"], "m");
  EXPECT_EQ(feet["units"], "ft");
  EXPECT_EQ(metres["datum"], "LAT");
  const double msl_above_lat = value_of(metres["datums"], "MSL");
  EXPECT_GT(msl_above_lat, 3.0);
  // A foot is 0.3048 m, so a datum 3.048 m above LAT must be listed as 10 ft.
  EXPECT_NEAR(value_of(feet["datums"], "MSL"), msl_above_lat / 0.3048, 0.001);
  // Above MSL: MSL is the zero, LAT below it.
  EXPECT_EQ(msl["datum"], "MSL");
  EXPECT_EQ(msl["reference_level"]["zero"], "MSL");
  EXPECT_NEAR(value_of(msl["datums"], "MSL"), 0, 1e-9);
  // The same distance seen from the other end: if MSL is 4 m above LAT, LAT is listed at -4 m.
  EXPECT_NEAR(value_of(msl["datums"], "LAT"), -msl_above_lat, 0.001);
  for (const auto& d : metres["datums"]) EXPECT_EQ(d["source"], "database") << d;

  // A subordinate station's height additions (0.03 m at Kamalo Harbor's
  // highs) in the report's units too: its highs in feet are its highs in
  // metres, converted.
  const auto highs = [&](const std::string& options) {
    const nlohmann::json j = nlohmann::json::parse(
        run("'#noaa/1613077' --highs-lows --from 2027-07-01 --to 2027-07-03 --format json " + options)).at(0);
    std::vector<double> values;
    for (const auto& row : j["rows"])
      if (row["kind"] == "high") values.push_back(row["value"].get<double>());
    return std::make_pair(values, j["station"]["offsets"]["high_add"].get<double>());
  };
  const auto [in_metres, add_metres] = highs("");
  const auto [in_feet, add_feet] = highs("--feet");
  // The loop below indexes both lists by the first one's size, and with no highs at all it would
  // pass without comparing anything.
  ASSERT_EQ(in_metres.size(), in_feet.size());
  ASSERT_FALSE(in_metres.empty());
  for (size_t i = 0; i < in_metres.size(); ++i) EXPECT_NEAR(in_feet[i], in_metres[i] / 0.3048, 0.002) << i;
  // 0.03 m is about 0.0984 ft, so an addition left in metres would miss by far more than the
  // tolerance.
  EXPECT_NEAR(add_feet, add_metres / 0.3048, 1e-4);
}

TEST_F(DatumsAndCreditTest, TheDatumAskedIsNamedInEveryHeader) {
  // Shared by the runs that take a day range; the calendar runs give --month and repeat --datum
  // themselves.
  const std::string range = " --datum MSL --from 2027-07-01 --to 2027-07-01";
  const std::string events = run(kBrest + " --events" + range);
  EXPECT_NE(events.find("heights in m above MSL"), std::string::npos) << events;
  // rfind from position 0 can match only at the very start, so the station's name must be the
  // first line.
  EXPECT_EQ(events.rfind("Brest (#ticon/brest-822-fra-uhslc_fd)\n", 0), 0u) << events;
  const std::string month = run(kBrest + " --month 2027-07 --datum MSL --feet");
  EXPECT_NE(month.find("heights in ft above MSL"), std::string::npos) << month.substr(0, 300);
  const std::string wide = run(kBrest + " --month 2027-07 --sun --datum MSL");
  EXPECT_NE(wide.find("heights in m above MSL"), std::string::npos) << wide.substr(0, 300);
  const std::string picture = run(kBrest + " --plot --format svg" + range);
  EXPECT_NE(picture.find(">MSL"), std::string::npos);
  const std::string csv = run(kBrest + " --highs-lows --format csv" + range);
  EXPECT_NE(csv.find(",m,MSL"), std::string::npos) << csv;
}

TEST_F(DatumsAndCreditTest, ACcByStationsAttributionIsInItsCalendarPictureAndICalendar) {
  // The PDF goes to a relative path and is then read from the temporary folder; its text is
  // checked after pdftotext, which must be installed, has extracted it.
  run(kBrest + " --month 2027-07 --out brest.pdf");
  const std::string command = "pdftotext '" + (folder.path() / "brest.pdf").string() + "' '" +
                              (folder.path() / "brest.txt").string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string text = catalog_tests::read_text(folder.path() / "brest.txt");
  EXPECT_NE(text.find("TICON-4"), std::string::npos) << text.substr(0, 400);
  EXPECT_NE(text.find("above LAT"), std::string::npos);
  const std::string picture = run(kBrest + " --plot --format svg --from 2027-07-01 --to 2027-07-02");
  EXPECT_NE(picture.find("TICON-4"), std::string::npos);
  std::string ics = run(kBrest + " --events --format ics --from 2027-07-01 --to 2027-07-01");
  // iCalendar folds long lines with a CRLF and a space, which could split the credit; removing
  // those three characters turns "ti\r\n de" back into "tide".
  for (size_t at = ics.find("\r\n "); at != std::string::npos; at = ics.find("\r\n ")) ics.erase(at, 3);  // unfolded
  EXPECT_NE(ics.find("Data: Neaps tide database"), std::string::npos);
  // A station whose licence asks for no credit gets no line.
  const catalog_tests::Run boston = catalog_tests::run_korvel("BOSTON --plot --format svg --from 2027-07-01 --to 2027-07-02", folder.path());
  ASSERT_EQ(boston.status, 0) << boston.err;
  EXPECT_EQ(boston.out.find("Data:"), std::string::npos);
  EXPECT_EQ(boston.out.find("NOAA harmonic constants"), std::string::npos);
}

}  // namespace
