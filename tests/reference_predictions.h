// Hourly predictions of a station against predictions made independently
// (tests/data/reference): reading the reference rows and comparing a month
// of hourly values. Shared by the suites that check the engine's accuracy.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/evaluation.h"
#include "stationfile/stationfile.h"

namespace testing_support {

inline const std::string kReferenceDir = std::string(KORVEL_TEST_DATA) + "/reference/";

struct Reference {
  std::string date, time;
  double value;
};

inline std::vector<Reference> read_reference(const std::string& path) {
  std::ifstream in(path);
  std::vector<Reference> rows;
  std::string line;
  std::getline(in, line);  // heading
  while (std::getline(in, line)) {
    std::stringstream ss(line);
    Reference r;
    std::string value;
    std::getline(ss, r.date, ',');
    std::getline(ss, r.time, ',');
    std::getline(ss, value, ',');
    r.value = std::stod(value);
    rows.push_back(r);
  }
  return rows;
}

struct HourlyOutcome {
  double worst = 0;      // largest difference from the reference
  std::string worst_at;  // its date and time
  size_t hours = 0;
};

// Evaluates the station at every hour of the month of 2027 (month "01" to
// "12") from 0 h of its first day and expects each value within tolerance of
// the reference row of the same instant (reference/<folder>/hourly-2027-MM.csv).
inline void check_hourly_month(const Station& station, const std::string& folder, const std::string& month,
                               double tolerance, HourlyOutcome* outcome) {
  Engine e;
  LOADTBL(e);

  const std::vector<Reference> rows = read_reference(kReferenceDir + folder + "/hourly-2027-" + month + ".csv");
  ASSERT_GE(rows.size(), 24u * 31);

  DATEREC dcur;
  dcur.DATESTR = std::string(" 2027/") + month + "/01";
  dcur.CAL = "XXX";
  PARSEDATE(dcur);
  if (month == "01") {
    ASSERT_EQ(dcur.JD, 2461406.5);
  }
  const double start = dcur.JD;
  ASTROEL(e, dcur.JD);
  CONPREP(e, station);

  HourlyOutcome out;
  int moves = 0;
  e.THRS = 0;
  for (const Reference& r : rows) {
    const double jd = dcur.JD;
    HGHTCALC(e, dcur, 0, station);
    if (dcur.JD != jd) ++moves;

    // The instant evaluated is the reference row's.
    DATEREC at;
    at.JD = dcur.JD + e.THRS / 24;
    at.CAL = "GRG";
    JDTODATE(at);
    const std::string hhmm = r.time.substr(0, 2) + r.time.substr(3, 2);
    ASSERT_EQ(at.DATESTR.substr(1), r.date);
    ASSERT_EQ(TIMESTR(at), hhmm) << r.date;

    const double err = std::fabs(e.HRES[1] - r.value);
    if (err > out.worst) {
      out.worst = err;
      out.worst_at = r.date + " " + r.time;
    }
    EXPECT_LE(err, tolerance) << r.date << " " << r.time << ": " << e.HRES[1] << " vs " << r.value;
    e.THRS += 1;
  }
  EXPECT_EQ(dcur.JD, start + 30) << "one move of the reference date within the month";
  EXPECT_EQ(moves, 1);
  out.hours = rows.size();
  *outcome = out;
}

}  // namespace testing_support
