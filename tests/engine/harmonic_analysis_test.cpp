// The harmonic analysis against an independent program's: a year of hourly
// sea level at Honolulu (2010) with UTide's results for the year, January
// and the first week (tests/data/analysis/README.md).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/constituent_names.h"
#include "engine/analysis/harmonic_analysis.h"
#include "engine/analysis/record_reader.h"

namespace {

const std::string kDir = std::string(KORVEL_TEST_DATA) + "/analysis/honolulu-2010/";
constexpr double kUnixEpochJd = 2440587.5;

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Reference {
  double frequency, amplitude, amplitude_ci, phase, phase_ci, snr;
};

std::map<std::string, Reference> utide(const std::string& run) {
  std::istringstream in(file_text(kDir + "utide_" + run + ".csv"));
  std::map<std::string, Reference> out;
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name, cell;
    std::getline(fields, name, ',');
    Reference r{};
    double* to[] = {&r.frequency, &r.amplitude, &r.amplitude_ci, &r.phase, &r.phase_ci, &r.snr};
    for (double* d : to) {
      std::getline(fields, cell, ',');
      *d = std::stod(cell);
    }
    out[name] = r;
  }
  return out;
}

// The first `hours` samples of the record.
analysis::Series honolulu(std::size_t hours) {
  const analysis::ObservedRecord r = analysis::read_record(file_text(kDir + "observations.csv"), {});
  analysis::Series s;
  for (std::size_t i = 0; i < std::min(hours, r.seconds.size()); ++i) {
    s.jd.push_back(kUnixEpochJd + r.seconds[i] / 86400);
    s.u.push_back(r.u[i]);
  }
  return s;
}

double angle_between(double a, double b) { return std::remainder(a - b, 360.0); }

// Where the two lists of constituents differ. UTide's OQ2 (Foreman's, 2 T
// - 5 s + 2 h + 3 p) is not the engine's OQ2 (O1 + Q1, 0.0000258 cph
// slower): the engine has no wave of its definition and leaves it out.
const std::set<std::string> kNotTheEngines = {"OQ2"};
// The engine's NO1 has the node factor f(M2) f(O1) and u = -nu; UTide's is
// the lunar M1 wave with its satellites' corrections. The fit's f H is the
// record's, so the amplitudes differ by the ratio of the two node factors
// (10.24 mm against 7.96 mm in the year, 6.5 degrees apart): not compared.
const std::set<std::string> kOtherNodeFactor = {"NO1"};

TEST(HarmonicAnalysis, HonoluluMatchesUTideForTheYearJanuaryAndTheFirstWeek) {
  // M2, K1, O1, S2, P1 and N2 of the year within 1 mm and 1 degree.
  {
    const std::map<std::string, Reference> year = utide("year");
    const analysis::Result r = analysis::analyse(honolulu(8760), {});
    for (const char* name : {"M2", "K1", "O1", "S2", "P1", "N2"}) {
      SCOPED_TRACE(name);
      const int k = sf::any_constituent_number(name);
      const auto c = std::find_if(r.constants.begin(), r.constants.end(),
                                  [&](const analysis::Constant& x) { return x.constituent == k; });
      ASSERT_NE(c, r.constants.end());
      EXPECT_NEAR(c->amplitude, year.at(name).amplitude, 1.0);
      EXPECT_NEAR(angle_between(c->phase, year.at(name).phase), 0, 1.0);
    }
    EXPECT_EQ(r.remarks, std::vector<std::string>{
                             "OQ2 of the comparison table is left out: the constituent table has no wave of its definition"});
  }
  const struct {
    const char* run;
    std::size_t hours;
    double mean, trend_per_day;
  } runs[] = {{"year", 8760, 1417.343, 0.6103}, {"january", 744, 1376.465, -0.2215}, {"first-week", 168, 1383.904, 4.2357}};
  for (const auto& run : runs) {
    SCOPED_TRACE(run.run);
    const std::map<std::string, Reference> ref = utide(run.run);
    analysis::Settings settings;
    settings.latitude = 21.3;
    settings.has_latitude = true;
    const analysis::Result r = analysis::analyse(honolulu(run.hours), settings);
    std::set<std::string> chosen, expected;
    for (const auto& [name, _] : ref)
      if (!kNotTheEngines.count(name)) expected.insert(name);
    for (const analysis::Constant& c : r.constants) chosen.insert(std::string(sf::any_constituent_name(c.constituent)));
    EXPECT_EQ(chosen, expected);
    for (const analysis::Constant& c : r.constants) {
      const std::string name(sf::any_constituent_name(c.constituent));
      const auto it = ref.find(name);
      if (it == ref.end()) continue;
      const Reference& u = it->second;
      SCOPED_TRACE(name);
      EXPECT_NEAR(c.frequency_cph, u.frequency, 2e-9);
      if (u.snr < 2 || kOtherNodeFactor.count(name)) continue;
      EXPECT_NEAR(c.amplitude, u.amplitude, u.amplitude_ci);
      EXPECT_NEAR(angle_between(c.phase, u.phase), 0, u.phase_ci);
    }
    // UTide's trend is per day, the analysis's per year.
    EXPECT_NEAR(r.mean, run.mean, 0.05);
    EXPECT_NEAR(r.trend / 365.25, run.trend_per_day, 0.002);
  }
}

}  // namespace
