// The sun and the moon against an independent implementation (fixtures
// made once with PyEphem, tools/fixtures/sun_moon_fixtures.py): rise and
// set at ten places on twenty dates, the phases of a year, and the days the
// sun does not cross the horizon.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/sun_moon.h"

namespace {

constexpr double kUnixEpochJd = 2440587.5;

// "2027-01-05T20:24:42Z" as a Julian day.
double jd_of(const std::string& iso) {
  int y, mo, d, h, mi, s;
  EXPECT_EQ(std::sscanf(iso.c_str(), "%d-%d-%dT%d:%d:%dZ", &y, &mo, &d, &h, &mi, &s), 6) << iso;
  // Days from civil (proleptic Gregorian).
  y -= mo <= 2;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const double days = era * 146097.0 + doe - 719468.0;
  return kUnixEpochJd + days + (h * 3600.0 + mi * 60.0 + s) / 86400.0;
}

struct FixtureRow {
  std::string place;
  sky::Place where;
  double from = 0;
  std::string kind, when;
};

std::vector<FixtureRow> read_fixture() {
  std::ifstream in(std::string(KORVEL_TEST_DATA) + "/events/sun_moon_pyephem.csv");
  EXPECT_TRUE(in) << "fixture missing";
  std::vector<FixtureRow> rows;
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::stringstream ss(line);
    std::string lat, lon, from;
    FixtureRow r;
    std::getline(ss, r.place, ',');
    std::getline(ss, lat, ',');
    std::getline(ss, lon, ',');
    std::getline(ss, from, ',');
    std::getline(ss, r.kind, ',');
    std::getline(ss, r.when, ',');
    if (!lat.empty()) r.where = {std::stod(lat), std::stod(lon)};
    r.from = jd_of(from);
    rows.push_back(r);
  }
  return rows;
}

sky::SkyKind kind_of(const std::string& name) {
  for (sky::SkyKind k : {sky::SkyKind::Sunrise, sky::SkyKind::Sunset, sky::SkyKind::Moonrise, sky::SkyKind::Moonset,
                         sky::SkyKind::NewMoon, sky::SkyKind::FirstQuarter, sky::SkyKind::FullMoon,
                         sky::SkyKind::LastQuarter})
    if (name == sky::sky_kind_name(k)) return k;
  ADD_FAILURE() << "unknown kind " << name;
  return sky::SkyKind::Sunrise;
}

TEST(SunAndMoon, PositionsMatchTheWorkedExamplesOfTheirTheories) {
  // The moon on 1992 April 12, 0 h TT: longitude 133.162655 + nutation
  // 0.004610 degrees, latitude -3.229126, distance 368409.7 km; apparent
  // right ascension 134.688470, declination 13.768368.
  const sky::Position moon = sky::moon_position(2448724.5);
  EXPECT_NEAR(moon.longitude, 133.167265, 2e-4);
  EXPECT_NEAR(moon.latitude, -3.229126, 1e-5);
  EXPECT_NEAR(moon.distance_km, 368409.7, 0.1);
  EXPECT_NEAR(moon.ra, 134.688470, 2e-3);
  EXPECT_NEAR(moon.dec, 13.768368, 2e-3);
  // The sun on 1992 October 13, 0 h TT: true longitude 199.90988,
  // apparent longitude 199.90895, right ascension 198.38083,
  // declination -7.78507, distance 0.99766 AU.
  const sky::Position sun = sky::sun_position(2448908.5);
  EXPECT_NEAR(sun.longitude, 199.90895, 2e-4);
  EXPECT_NEAR(sun.ra, 198.38083, 2e-3);
  EXPECT_NEAR(sun.dec, -7.78507, 2e-3);
  EXPECT_NEAR(sun.distance_km / 149597870.7, 0.99766, 1e-5);
}

TEST(SunAndMoon, RiseAndSetAtTenPlacesOnTwentyDatesWithinAMinuteOfAnIndependentEphemeris) {
  int compared = 0, polar = 0;
  double worst = 0;
  std::string worst_at;
  for (const FixtureRow& r : read_fixture()) {
    if (r.place == "geocentric") continue;
    const sky::SkyKind kind = kind_of(r.kind);
    const bool sun = kind == sky::SkyKind::Sunrise || kind == sky::SkyKind::Sunset;
    const std::string label = r.place + " " + r.kind + " after " + std::to_string(r.from);
    if (r.when == "always_up" || r.when == "never_up") {
      // No such event in the day: the body does not set (rise) again before
      // the day ends, so it ends the day on the side named.
      const auto events = sun ? sky::sun_rise_set(r.where, r.from, r.from + 1) : sky::moon_rise_set(r.where, r.from, r.from + 1);
      EXPECT_FALSE(std::any_of(events.begin(), events.end(), [&](const sky::SkyEvent& e) { return e.kind == kind; }))
          << label;
      const double altitude =
          sun ? sky::sun_limb_altitude(r.where, r.from + 1) : sky::moon_limb_altitude(r.where, r.from + 1);
      EXPECT_EQ(altitude > 0, r.when == "always_up") << label;
      if (sun && sky::sun_rise_set(r.where, r.from, r.from + 1).empty()) {
        EXPECT_EQ(sky::sun_span(r.where, r.from, r.from + 1),
                  r.when == "always_up" ? sky::SunSpan::PolarDay : sky::SunSpan::PolarNight)
            << label;
      }
      ++polar;
      continue;
    }
    const double expected = jd_of(r.when);
    const auto events = sun ? sky::sun_rise_set(r.where, r.from, r.from + 3) : sky::moon_rise_set(r.where, r.from, r.from + 3);
    const auto found = std::find_if(events.begin(), events.end(), [&](const sky::SkyEvent& e) { return e.kind == kind; });
    ASSERT_NE(found, events.end()) << label;
    const double seconds = std::fabs(found->jd - expected) * 86400.0;
    EXPECT_LT(seconds, 60.0) << label << " expected " << r.when;
    // The scan's interpolated moon puts the limb where the lunar theory
    // itself has it on the horizon: within a thousandth of a degree.
    const double limb = sun ? sky::sun_limb_altitude(r.where, found->jd) : sky::moon_limb_altitude(r.where, found->jd);
    EXPECT_NEAR(limb, 0.0, 1e-3) << label;
    if (seconds > worst) {
      worst = seconds;
      worst_at = label;
    }
    ++compared;
  }
  EXPECT_EQ(compared + polar, 800);
  EXPECT_GT(polar, 0);
  std::printf("rise and set: %d compared, %d without, worst %.1f s (%s)\n", compared, polar, worst, worst_at.c_str());
}

TEST(SunAndMoon, PhasesOfAYearWithinAMinuteOfAnIndependentEphemeris) {
  std::vector<FixtureRow> expected;
  for (const FixtureRow& r : read_fixture())
    if (r.place == "geocentric") expected.push_back(r);
  const double from = jd_of("2027-01-01T00:00:00Z"), to = jd_of("2028-01-01T00:00:00Z");
  const std::vector<sky::SkyEvent> phases = sky::moon_phases(from, to);
  ASSERT_EQ(phases.size(), expected.size());
  double worst = 0;
  for (const FixtureRow& r : expected) {
    const double at = jd_of(r.when);
    const auto nearest = std::min_element(phases.begin(), phases.end(), [&](const sky::SkyEvent& a, const sky::SkyEvent& b) {
      return std::fabs(a.jd - at) < std::fabs(b.jd - at);
    });
    EXPECT_EQ(sky::sky_kind_name(nearest->kind), r.kind) << r.when;
    const double seconds = std::fabs(nearest->jd - at) * 86400.0;
    EXPECT_LT(seconds, 60.0) << r.kind << " " << r.when;
    worst = std::max(worst, seconds);
  }
  for (size_t i = 1; i < phases.size(); ++i) EXPECT_LT(phases[i - 1].jd, phases[i].jd);
  std::printf("phases: %zu, worst %.1f s\n", phases.size(), worst);
}

TEST(SunAndMoon, PolarNightAndPolarDayAreSaidSoAndTheirEdgesHaveEvents) {
  const sky::Place barrow{71.29, -156.79};
  // Mid-December: the sun stays down; late June: it stays up; mid-March:
  // it rises and sets.
  EXPECT_EQ(sky::sun_span(barrow, jd_of("2027-12-15T09:00:00Z"), jd_of("2027-12-16T09:00:00Z")), sky::SunSpan::PolarNight);
  EXPECT_EQ(sky::sun_span(barrow, jd_of("2027-06-21T09:00:00Z"), jd_of("2027-06-22T09:00:00Z")), sky::SunSpan::PolarDay);
  EXPECT_EQ(sky::sun_span(barrow, jd_of("2027-03-15T09:00:00Z"), jd_of("2027-03-16T09:00:00Z")), sky::SunSpan::RisesOrSets);
  // Over the year, rises and sets alternate.
  const auto events = sky::sun_rise_set(barrow, jd_of("2027-01-01T00:00:00Z"), jd_of("2028-01-01T00:00:00Z"));
  for (size_t i = 1; i < events.size(); ++i) EXPECT_NE(events[i - 1].kind, events[i].kind) << i;
}

}  // namespace
