// Every constituent the harmonics databases use: each name of the TCD file's
// Anchorage record (all but one of the constituents the file's stations use)
// and of the world tide database is the engine's, with the speed, the
// equilibrium argument and the node factor its source gives or its
// independent predictor computes (tests/data/neaps).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <vector>

#include "base/constituent_names.h"
#include "catalog/constituent_match.h"
#include "engine/astronomy.h"
#include "engine/constituents.h"
#include "engine/tables.h"

namespace {

const std::string kNeapsDir = std::string(KORVEL_TEST_DATA) + "/neaps/";
constexpr double kRadToDeg = 57.29577951308232;

// The engine's tables for the interval that begins at 0 h UTC of Julian day
// jd, those beyond the 64 included (a station that lists one has them all).
Engine tables_at(double jd) {
  Station listing;
  listing.EXTRA = {static_cast<int16_t>(sf::kAllConstituents)};
  Engine e;
  LOADTBL(e);
  ASTROEL(e, jd);
  CONPREP(e, listing);
  return e;
}

double angle_between(double a, double b) {
  double d = std::fmod(a - b, 360.0);
  if (d > 180) d -= 360;
  if (d < -180) d += 360;
  return d;
}

TEST(ConstituentTables, TheTcdFilesConstituentsHaveItsSpeedsEquilibriumArgumentsAndNodeFactors) {
  std::ifstream in(kNeapsDir + "anchorage_tcd.json");
  const nlohmann::json tcd = nlohmann::json::parse(in);
  ASSERT_EQ(tcd["constituents"].size(), 119u);
  // The engine's M1 is Schureman's, 1/Qa from its full formula; the file's
  // tables follow another form of it.
  const std::set<std::string> other_form = {"M1"};
  for (const auto& c : tcd["constituents"]) {
    const std::string name = c["name"];
    SCOPED_TRACE(name);
    const catalog::ConstituentMatch m =
        catalog::match_constituent(name, c["speed"].get<double>(), catalog::Convention::Noaa);
    ASSERT_NE(m.number, 0) << m.reason;
    for (const auto& row : c["tables"]) {
      const int year = row[0];
      // 1 January, 0 h UTC: JD of year Y is 2451544.5 + days since 2000.
      const double january = 2451544.5 + 365.0 * (year - 2000) + std::floor((year - 1997) / 4.0) -
                             std::floor((year - 1901) / 100.0) + std::floor((year - 1601) / 400.0) -
                             (std::floor((2000 - 1997) / 4.0) - std::floor((2000 - 1901) / 100.0) +
                              std::floor((2000 - 1601) / 400.0));
      const double june17 = january + 167 + ((year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)) ? 1 : 0);
      const Engine e = tables_at(june17);
      const double speed = e.SPEED[m.number] * kRadToDeg;  // deg/h
      const double argument = e.EQARG[m.number] * kRadToDeg - speed * 24 * (june17 - january) - m.epoch_added;
      if (other_form.count(name)) continue;
      // L2's 1/Ra and R change with p, which the engine takes at the start
      // of its interval, 15 days before the middle of the year: L2 and the
      // compounds with it are up to 0.6 degrees and 0.03 in f off.
      const bool with_l2 = name.find('L') != std::string::npos && name != "LDA2";
      // The file's KJ2-IHO is eta2 with a longer series of the IHO list's
      // formula for f and u than the engine's.
      const bool longer_series = name == "KJ2-IHO";
      EXPECT_NEAR(angle_between(argument, row[1].get<double>()), 0, longer_series ? 3 : with_l2 ? 0.7 : 0.1) << year;
      EXPECT_NEAR(e.FNODE[m.number], row[2].get<double>(), longer_series || with_l2 ? 0.03 : 0.004) << year;
    }
  }
}

}  // namespace

// One line of constituent_speeds.txt: a name of the world tide database.
struct WorldName {
  std::string name;
  std::set<std::string> conventions;  // "noaa", "iho"
  bool known = false;                 // to the predictor
  double speed = 0, argument = 0;     // its speed (deg/h) and V0 + u at 2027-01-01T00:00Z (deg)
};

std::vector<WorldName> world_names() {
  std::ifstream in(kNeapsDir + "constituent_speeds.txt");
  std::vector<WorldName> out;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::stringstream ss(line);
    WorldName w;
    std::string count, conventions, model;
    ss >> w.name >> count >> conventions >> model;
    std::stringstream cs(conventions);
    for (std::string c; std::getline(cs, c, ',');) w.conventions.insert(c);
    w.known = model != "unknown";
    if (w.known) ss >> w.speed >> w.argument;
    out.push_back(w);
  }
  return out;
}

TEST(ConstituentTables, EveryNameOfTheWorldDatabaseIsTheEnginesWithThePredictorsSpeedAndArgument) {
  const std::vector<WorldName> names = world_names();
  ASSERT_EQ(names.size(), 161u);
  // Names no definition is known for: Kartverket's own variants; dropped
  // and reported on import.
  const std::set<std::string> undefined = {"OQ2_KV", "S1_KV", "SA_KV"};
  // Two small diurnal waves the predictor has no definition of, and the
  // engine has: their speeds are Foreman's (cycles per hour times 360).
  const std::map<std::string, double> foreman_speeds = {{"ALP1", 0.0343965699 * 360}, {"BET1", 0.0400404353 * 360}};
  // NOAA's compounds with L2 whose names the predictor takes for another
  // wave of the same speed (with nu2, or 2 M2 in place of L2 + N2), and
  // NOAA's constituents where its definition differs from the predictor's
  // (checked against the TCD file's tables above).
  const std::set<std::string> noaa_own = {"MLN2S2", "2MLNS6", "2NMLS6", "3MLS6", "4MLS8", "4MSL12", "MKL2S2",
                                          "ML4",    "3ML8",   "MSK5",   "3KM5",  "M1",    "M3",     "MP1",
                                          "SO1",    "KJ2"};
  const Engine start = tables_at(2461406.5);  // 2027-01-01, 0 h
  std::set<std::string> not_defined;
  for (const WorldName& w : names) {
    for (const std::string& convention : w.conventions) {
      SCOPED_TRACE(w.name + " (" + convention + ")");
      const catalog::Convention c = convention == "noaa" ? catalog::Convention::Noaa : catalog::Convention::Iho;
      const catalog::ConstituentMatch m = catalog::match_constituent(w.name, std::nullopt, c);
      if (m.number == 0) {
        EXPECT_EQ(m.reason, "not in the constituent table");
        not_defined.insert(w.name);
        continue;
      }
      if (!w.known && foreman_speeds.count(w.name)) {
        EXPECT_NEAR(catalog::constituent_speed(m.number), foreman_speeds.at(w.name), 1e-6);
        continue;
      }
      ASSERT_TRUE(w.known) << "the predictor has no definition to check it by";
      // The predictor's speeds are from the IHO list, to 7 decimals (and
      // 8e-6 deg/h off the list's own Doodson numbers for M(KS)2).
      EXPECT_NEAR(catalog::constituent_speed(m.number), w.speed, 1e-5);
      if (c == catalog::Convention::Noaa && noaa_own.count(w.name)) continue;
      // The node factors' u of the two conventions differ by up to 4
      // degrees (OO1); a phase constant apart is 90 degrees or more.
      EXPECT_NEAR(angle_between(start.EQARG[m.number] * kRadToDeg - m.epoch_added, w.argument), 0, 5);
    }
  }
  EXPECT_EQ(not_defined, undefined);
}
