// The constituents beyond the 64: a compound's speed, equilibrium argument
// and node factor follow from those of its components in the table of 64,
// and the evaluation adds the terms of the station's EXTRA list to those of
// its CLIST.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "base/constituent_names.h"
#include "engine/subordinate.h"
#include "engine/units.h"
#include "tests/engine/walk.h"

namespace {

using engine_testing::prepared;

constexpr double kTwoPi = 6.283185307179586;

int number(const char* name) {
  const int k = sf::any_constituent_number(name);
  EXPECT_NE(k, 0) << name;
  return k;
}

// The difference of two angles (radians) in (-pi, pi].
double angle_between(double a, double b) { return std::remainder(a - b, kTwoPi); }

TEST(MoreConstituents, CompoundsAreTheSumsOfTheirComponents) {
  struct Part {
    const char* name;
    int times;
  };
  struct Case {
    const char* name;
    std::initializer_list<Part> parts;
  };
  const Case cases[] = {
      {"N4", {{"N2", 2}}},
      {"2MK5", {{"M2", 2}, {"K1", 1}}},
      {"2MS2K2", {{"M2", 2}, {"S2", 1}, {"K2", -2}}},
      {"MLN2S2", {{"M2", 1}, {"L2", 1}, {"N2", 1}, {"S2", -2}}},
      {"TK1", {{"T2", 1}, {"K1", -1}}},
      {"RP1", {{"R2", 1}, {"P1", -1}}},
      {"M10", {{"M2", 5}}},
      {"3KM5", {{"K2", 1}, {"K1", 1}, {"M2", 1}}},
      {"MSKO7", {{"M2", 1}, {"S2", 1}, {"K2", 1}, {"O1", 1}}},
      {"4MSL12", {{"M2", 4}, {"S2", 1}, {"L2", 1}}},
      {"3N2", {{"MKS2", 1}}},  // TICON's name of MKS2's wave
  };
  // A station that lists one of them has them all prepared.
  Station listing;
  listing.EXTRA = {static_cast<int16_t>(sf::kAllConstituents)};
  for (double jd : {2451545.0, 2461406.5, 2470000.5}) {
    const Engine e = prepared(listing, jd);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " at JD " + std::to_string(jd));
      const int k = number(c.name);
      ASSERT_GT(k, sf::kConstituents);
      double argument = 0, speed = 0, factor = 1;
      for (const Part& p : c.parts) {
        const int j = number(p.name);
        argument += p.times * e.EQARG[j];
        speed += p.times * e.SPEED[j];
        factor *= std::pow(e.FNODE[j], std::abs(p.times));
      }
      EXPECT_NEAR(angle_between(e.EQARG[k], argument), 0, 1e-9);
      EXPECT_NEAR(e.SPEED[k], speed, 1e-12);
      EXPECT_NEAR(e.FNODE[k], factor, 1e-12);
      EXPECT_GE(e.EQARG[k], 0);
      EXPECT_LT(e.EQARG[k], kTwoPi);
    }
  }
}

TEST(MoreConstituents, TheEvaluationAddsTheExtraTermsToTheListedOnes) {
  const int m2 = number("M2"), n4 = number("N4"), ma2 = number("MA2");
  Station st = engine_testing::station_of({{m2, 1.5, 30}}, 2.0);
  Station more = st;
  more.EXTRA = {static_cast<int16_t>(n4), static_cast<int16_t>(ma2)};
  more.AMP[static_cast<size_t>(n4)] = 0.25;
  more.EPOCH[static_cast<size_t>(n4)] = 100;
  more.AMP[static_cast<size_t>(ma2)] = 0.125;
  more.EPOCH[static_cast<size_t>(ma2)] = 250;
  constexpr double kDeg = 0.017453292519943295;
  const double jd = 2461406.5;
  Engine a = prepared(st, jd), b = prepared(more, jd);
  DATEREC da = engine_testing::day_of(jd), db = engine_testing::day_of(jd);
  for (double t : {0.0, 5.25, 300.0, 719.0}) {
    a.THRS = b.THRS = t;
    HGHTCALC(a, da, 0, st);
    HGHTCALC(b, db, 0, more);
    double value = 0, rate = 0;
    for (int k : {n4, ma2}) {
      const double A = b.FNODE[k] * more.AMP[static_cast<size_t>(k)];
      const double phase = b.SPEED[k] * t + b.EQARG[k] - more.EPOCH[static_cast<size_t>(k)] * kDeg;
      value += A * std::cos(phase);
      rate -= A * b.SPEED[k] * std::sin(phase);
    }
    EXPECT_NEAR(b.HRES[1], a.HRES[1] + value, 1e-12) << t;
    EXPECT_NEAR(b.HRES[2], a.HRES[2] + rate, 1e-12) << t;
  }
  // Numbers outside the range beyond the 64 are passed over.
  Station odd = st;
  odd.EXTRA = {static_cast<int16_t>(m2), static_cast<int16_t>(sf::kAllConstituents + 1), -3};
  Engine c = prepared(odd, jd);
  DATEREC dc = engine_testing::day_of(jd);
  a.THRS = c.THRS = 10;
  HGHTCALC(a, da, 0, st);
  HGHTCALC(c, dc, 0, odd);
  EXPECT_EQ(c.HRES[1], a.HRES[1]);
  // The sum of f H for the plot's scale counts them too.
  EXPECT_NEAR(b.SUMAMP, a.SUMAMP + b.FAMP[n4] + b.FAMP[ma2], 1e-12);
}

// Menu J's change of units and a subordinate station made from a reference
// station (menu H) treat them as they treat the 64.
TEST(MoreConstituents, UnitsAndSubordinateStationsTakeThemAsThe64) {
  const int m2 = number("M2"), n4 = number("N4");
  Station st = engine_testing::station_of({{m2, 2.0, 30}}, 5.0);
  st.EXTRA = {static_cast<int16_t>(n4)};
  st.AMP[static_cast<size_t>(n4)] = 0.5;
  st.EPOCH[static_cast<size_t>(n4)] = 100;

  Station metric = st;
  switch_units(metric);
  EXPECT_EQ(metric.UNITS, "METRIC");
  EXPECT_DOUBLE_EQ(metric.AMP[static_cast<size_t>(n4)] / st.AMP[static_cast<size_t>(n4)],
                   metric.AMP[static_cast<size_t>(m2)] / st.AMP[static_cast<size_t>(m2)]);

  // A time difference of one hour at high and low water and half the range:
  // every epoch moves by its speed times an hour, every amplitude halves.
  Station sub = st;
  const Engine e = prepared(st, 2461406.5);
  SubordinateInput in;
  in.high_time = "+1:00";
  in.low_time = "+1:00";
  in.ratio = true;
  in.sub_range = 1;
  in.ref_range = 2;
  in.mean_level = 3;
  ASSERT_EQ(subordinate_constants(sub, e, in), SubordinateOutcome::Valid);
  for (int k : {m2, n4}) {
    const auto i = static_cast<size_t>(k);
    EXPECT_DOUBLE_EQ(sub.AMP[i], st.AMP[i] / 2) << sf::any_constituent_name(k);
    const double moved = std::fmod(st.EPOCH[i] + e.SPEED[k] * 57.29577951308232, 360.0);
    // Its degrees per radian are a single-precision number.
    EXPECT_NEAR(sub.EPOCH[i], moved, 1e-4) << sf::any_constituent_name(k);
  }
}

TEST(MoreConstituents, NamesFollowTheTableOf64AndAreFoundByName) {
  EXPECT_EQ(sf::any_constituent_name(1), "M2");
  EXPECT_EQ(sf::any_constituent_name(sf::kConstituents), "MSK6");
  EXPECT_EQ(sf::any_constituent_name(sf::kConstituents + 1), "3L2");
  EXPECT_EQ(sf::any_constituent_number("MSK6"), 64);
  // The waves added later come last, so the numbers before them stay.
  EXPECT_EQ(sf::any_constituent_number("4M2S12"), 144);
  EXPECT_EQ(sf::any_constituent_number("ALP1"), sf::kAllConstituents);
  EXPECT_EQ(sf::any_constituent_number("2(MN)8"), number("2(MN)8"));
  // The 64's own lookup knows none of them, as the readers of the 64 do not.
  EXPECT_EQ(sf::constituent_number("3L2"), 0);
  EXPECT_EQ(sf::any_constituent_number("ma2"), 0) << "exact names; databases' spellings are the catalogue's";
  Engine e;
  LOADTBL(e);
  for (int k = 1; k <= sf::kAllConstituents; ++k) {
    EXPECT_EQ(e.CNAME[k], sf::any_constituent_name(k));
    EXPECT_LE(e.CNAME[k].size(), 8u) << "the station file's name field";
    EXPECT_EQ(e.CNAME[k].find(' '), std::string::npos);
  }
}

// The small lunar waves of the field's standard list: their speeds are
// Foreman's frequencies, their node factors and u those of the wave of their
// group (MSM MM's, UPS1 OO1's, BET1 J1's, ALP1 O1's). (Their phases are
// checked by the fit at Honolulu against an independent analysis.)
TEST(MoreConstituents, TheWavesOfTheAnalysisListHaveForemansSpeedsAndTheirGroupsNodeFactors) {
  const struct {
    const char* name;
    double cph;
    const char* group;
  } cases[] = {{"MSM", 0.0013097808, "MM"}, {"UPS1", 0.0463429898, "OO1"}, {"BET1", 0.0400404353, "J1"},
               {"ALP1", 0.0343965699, "O1"}};
  Station listing;
  listing.EXTRA = {static_cast<int16_t>(sf::kAllConstituents)};
  for (double jd : {2451545.0, 2455197.5, 2461406.5}) {
    const Engine e = prepared(listing, jd);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " at JD " + std::to_string(jd));
      const int k = number(c.name), g = number(c.group);
      EXPECT_NEAR(e.SPEED[k] / kTwoPi, c.cph, 2e-10);
      EXPECT_DOUBLE_EQ(e.FNODE[k], e.FNODE[g]);
    }
  }
}

}  // namespace
