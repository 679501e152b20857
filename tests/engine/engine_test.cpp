// The astronomical elements, the constituent tables and the evaluation of
// height or current.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/evaluation.h"
#include "engine/angles.h"
#include "tests/engine/walk.h"

namespace {

using engine_testing::day_of;
using engine_testing::station_of;
using engine_testing::Term;

constexpr double kTurn = 6.283185307179586;
constexpr double kDeg = 0.017453292519943295;

// Distance of two angles on the circle, radians.
double angle_gap(double a, double b) {
  const double d = std::fmod(std::fabs(a - b), kTurn);
  return std::min(d, kTurn - d);
}

int number_of(const Engine& e, const std::string& name) {
  for (int k = 1; k <= 64; ++k)
    if (e.CNAME[k] == name) return k;
  return 0;
}

// The engine at 0 h of jd for a station without constituents.
Engine prepared(double jd) { return engine_testing::prepared(Station{}, jd); }

// 1900-01-01, 1996-06-15, 2000-01-01, 2027-01-01, 2027-07-01, 2050-03-10.
const double kDates[] = {2415020.5, 2450249.5, 2451544.5, 2461406.5, 2461587.5, 2469876.5};

TEST(Tables, BuiltInTablesAreLoaded) {
  Engine e;
  LOADTBL(e);
  EXPECT_EQ(e.ELCOEF[1][1], 270.434164);
  EXPECT_EQ(e.ELCOEF[6][2], -0.00000035626);
  EXPECT_EQ(e.ELCOEF[7][1], 5.1453964);
  EXPECT_EQ(e.CNAME[1], "M2");
  EXPECT_EQ(e.CNAME[37], "MS4");
  EXPECT_EQ(e.CNAME[64], "MSK6");
  const int16_t inferable[] = {3, 11, 13, 14, 15, 16, 18, 19, 25, 26, 27, 28, 29, 30, 33, 35};
  for (int k = 1; k <= 16; ++k) EXPECT_EQ(e.INFLIST[k], inferable[k - 1]);
}

TEST(Elements, CorrectionFollowsThePublishedDifferenceOfEphemerisAndUniversalTime) {
  // Published ET - UT (Delta T): -2.72 s at 1900.0 and +63.83 s at 2000.0
  // (Espenak and Meeus, "Five Millennium Canon of Solar Eclipses", NASA
  // TP-2006-214141, historical values after Morrison and Stephenson). The
  // correction is an old parabola fitted to centuries of observations: it
  // cannot follow the decade fluctuations of the earth's rotation and misses
  // these values by up to two seconds, which moves the moon by less than
  // 0.001 degree. A wrong coefficient or sign misses by far more than the
  // 2.5 s allowed.
  const struct {
    const char* year;
    double jd, seconds;
  } published[] = {{"1900.0", 2415020.3135, -2.72}, {"2000.0", 2451544.9999, 63.83}};
  for (const auto& p : published) {
    const double jc = (p.jd - 2415020.0) / 36525;
    EXPECT_NEAR(DELTAT(jc) * 86400, p.seconds, 2.5) << p.year;
  }
}

TEST(Elements, CorrectionIsContinuousWhereItsTwoFormulasMeet) {
  const double below = DELTAT(-11.7495 - 1e-6) * 86400, above = DELTAT(-11.7495 + 1e-6) * 86400;
  EXPECT_NEAR(below, above, 0.01);
}

TEST(Elements, MeanLongitudesAtTheEpochAndTheirRates) {
  Engine e;
  LOADTBL(e);
  ASTROEL(e, 2415020.0);
  // s a little below its constant term (the correction is negative there).
  EXPECT_LT(e.ELEM[1], 270.434164 * kDeg);
  EXPECT_NEAR(e.ELEM[1], 270.434164 * kDeg, 1e-5);
  EXPECT_NEAR(e.ASTRO[1], 13.1763965268 * kDeg / 24, 1e-12);
  EXPECT_NEAR(e.ELEM[7], 5.1453964 * kDeg, 1e-15);
  // s advances by its rate over one day.
  Engine next;
  LOADTBL(next);
  ASTROEL(next, 2415021.0);
  EXPECT_NEAR(next.ELEM[1] - e.ELEM[1], 24 * e.ASTRO[1], 1e-8);
}

TEST(Elements, LunarOrbitTermsStayInTheirRanges) {
  for (double jd = 2415020.5; jd < 2488000; jd += 97) {
    Engine e;
    LOADTBL(e);
    ASTROEL(e, jd);
    // I between omega - i and omega + i.
    EXPECT_GT(e.ASTRO[14], 18.2 * kDeg);
    EXPECT_LT(e.ASTRO[14], 28.7 * kDeg);
    EXPECT_NEAR(std::sin(e.ASTRO[14]), e.SINI, 1e-15);
    EXPECT_LT(std::fabs(e.ASTRO[9]), 13.1 * kDeg);  // nu
    EXPECT_LT(angle_gap(e.ASTRO[8], 0), 12.2 * kDeg);  // xi, possibly just under a turn
  }
}

TEST(Constituents, SolarHarmonicsHaveWholeTurnArguments) {
  for (double jd : kDates) {
    const Engine e = prepared(jd);
    for (const char* name : {"S2", "S4", "S6"}) EXPECT_LT(angle_gap(e.EQARG[number_of(e, name)], 0), 1e-12) << name;
    EXPECT_NEAR(e.EQARG[number_of(e, "S1")], kTurn / 2, 1e-12);
  }
}

TEST(Constituents, UnitNodeFactorsHaveNoNodalCorrection) {
  // V0 of each constituent with f = 1, from T = 180 degrees and the elements.
  struct Case {
    const char* name;
    double T, h, p1, deg;
  } cases[] = {
      {"S2", 2, 0, 0, 0},    {"S4", 4, 0, 0, 0},     {"S6", 6, 0, 0, 0},     {"S1", 1, 0, 0, 0},
      {"SSA", 0, 2, 0, 0},   {"SA", 0, 1, 0, 0},     {"T2", 2, -1, 1, 0},    {"R2", 2, 1, -1, 180},
      {"P1", 1, -1, 0, 90},  {"PI1", 1, -2, 1, 90},  {"PSI1", 1, 2, -1, -90}, {"PHI1", 1, 3, 0, -90},
  };
  for (double jd : kDates) {
    const Engine e = prepared(jd);
    for (const Case& c : cases) {
      const int k = number_of(e, c.name);
      const double v0 = c.T * kTurn / 2 + c.h * e.ELEM[2] + c.p1 * e.ELEM[4] + c.deg * kDeg;
      EXPECT_EQ(e.FNODE[k], 1.0) << c.name;
      EXPECT_LT(angle_gap(e.EQARG[k], v0), 1e-12) << c.name;
      EXPECT_GE(e.EQARG[k], 0);
      EXPECT_LT(e.EQARG[k], kTurn);
    }
  }
}

TEST(Constituents, SpeedsMatchPublishedValues) {
  // Degrees per hour (standard constituent speeds).
  struct {
    const char* name;
    double speed;
  } cases[] = {
      {"M2", 28.9841042}, {"S2", 30.0},       {"N2", 28.4397295}, {"K1", 15.0410686},
      {"O1", 13.9430356}, {"M4", 57.9682084}, {"S1", 15.0},       {"SA", 0.0410686},
      {"MM", 0.5443747},  {"MF", 1.0980331},  {"K2", 30.0821373}, {"P1", 14.9589314},
      {"Q1", 13.3986609}, {"L2", 29.5284789}, {"M1", 14.4966939}, {"J1", 15.5854433},
      {"MSF", 1.0158958}, {"2N2", 27.8953548}, {"NU2", 28.5125831}, {"M3", 43.4761563},
      {"SIG1", 12.9271398}, {"MP1", 14.0251729}, {"CHI1", 14.5695476}, {"PI1", 14.9178647},
      {"PSI1", 15.0821353}, {"PHI1", 15.1232059}, {"THE1", 15.5125897}, {"SO1", 16.0569644},
      {"OO1", 16.1391017},  {"RHO1", 13.4715145}, {"LDA2", 29.4556253}, {"T2", 29.9589333},
      {"R2", 30.0410667},   {"2Q1", 12.8542862},  {"SSA", 0.0821373},   {"MNS2", 27.4238337},
      {"OQ2", 27.3416964},
  };
  const Engine e = prepared(2451544.5);
  for (const auto& c : cases) EXPECT_NEAR(e.SPEED[number_of(e, c.name)] / kDeg, c.speed, 2e-6) << c.name;
}

TEST(Constituents, ArgumentsAdvanceBySpeedFromOneDayToTheNext) {
  // The argument of the next day continues the phase that the speed
  // accumulated; what remains is the slow change of the nodal correction.
  for (double jd : kDates) {
    const Engine today = prepared(jd);
    const Engine tomorrow = prepared(jd + 1);
    for (int k = 1; k <= 64; ++k)
      EXPECT_LT(angle_gap(today.EQARG[k] + 24 * today.SPEED[k], tomorrow.EQARG[k]), 0.003)
          << today.CNAME[k] << " at " << jd;
  }
}

TEST(Constituents, CompoundConstituentsCombineTheirParts) {
  // A compound's argument and speed are the signed sums of its parts', and
  // its node factor the product of theirs.
  struct Part {
    const char* name;
    int times;
  };
  struct Case {
    const char* name;
    std::vector<Part> parts;
  } cases[] = {
      {"M4", {{"M2", 2}}},
      {"M6", {{"M2", 3}}},
      {"M8", {{"M2", 4}}},
      {"MK3", {{"M2", 1}, {"K1", 1}}},
      {"2MK3", {{"M2", 2}, {"K1", -1}}},
      {"MN4", {{"M2", 1}, {"N2", 1}}},
      {"MS4", {{"M2", 1}, {"S2", 1}}},
      {"MSF", {{"S2", 1}, {"M2", -1}}},
      {"2SM2", {{"S2", 2}, {"M2", -1}}},
      {"MNS2", {{"M2", 1}, {"N2", 1}, {"S2", -1}}},
      {"MKS2", {{"M2", 1}, {"K2", 1}, {"S2", -1}}},
      {"MSN2", {{"M2", 1}, {"S2", 1}, {"N2", -1}}},
      {"OP2", {{"O1", 1}, {"P1", 1}}},
      {"KJ2", {{"K1", 1}, {"J1", 1}}},
      {"MO3", {{"M2", 1}, {"O1", 1}}},
      {"SO3", {{"S2", 1}, {"O1", 1}}},
      {"SK3", {{"S2", 1}, {"K1", 1}}},
      {"SN4", {{"S2", 1}, {"N2", 1}}},
      {"MK4", {{"M2", 1}, {"K2", 1}}},
      {"SK4", {{"S2", 1}, {"K2", 1}}},
      {"2MN6", {{"M2", 2}, {"N2", 1}}},
      {"MSN6", {{"M2", 1}, {"S2", 1}, {"N2", 1}}},
      {"2MS6", {{"M2", 2}, {"S2", 1}}},
      {"2MK6", {{"M2", 2}, {"K2", 1}}},
      {"2SM6", {{"S2", 2}, {"M2", 1}}},
      {"MSK6", {{"M2", 1}, {"S2", 1}, {"K2", 1}}},
      {"NO1", {{"N2", 1}, {"O1", -1}}},
      {"OQ2", {{"O1", 1}, {"Q1", 1}}},
  };
  for (double jd : kDates) {
    const Engine e = prepared(jd);
    for (const Case& c : cases) {
      double arg = 0, speed = 0, f = 1;
      for (const Part& part : c.parts) {
        const int k = number_of(e, part.name);
        arg += part.times * e.EQARG[k];
        speed += part.times * e.SPEED[k];
        f *= std::pow(e.FNODE[k], std::abs(part.times));
      }
      const int k = number_of(e, c.name);
      ASSERT_GT(k, 0) << c.name;
      EXPECT_LT(angle_gap(e.EQARG[k], arg), 1e-9) << c.name << " at " << jd;
      EXPECT_NEAR(e.SPEED[k], speed, 1e-13) << c.name;
      EXPECT_NEAR(e.FNODE[k], f, 1e-13) << c.name;
    }
    const auto f_of = [&](const char* name) { return e.FNODE[number_of(e, name)]; };
    EXPECT_NEAR(f_of("M3"), std::pow(f_of("M2"), 1.5), 1e-15);
    EXPECT_NEAR(f_of("L2"), f_of("M2") * e.RAINV, 1e-15);
    EXPECT_NEAR(f_of("M1"), f_of("O1") * e.QAINV, 1e-15);
  }
}

TEST(Constituents, NodeFactorsStayNearOne) {
  for (double jd = 2415020.5; jd < 2488000; jd += 365) {
    const Engine e = prepared(jd);
    EXPECT_NEAR(e.FNODE[number_of(e, "M2")], 1, 0.04);
    EXPECT_NEAR(e.FNODE[number_of(e, "K1")], 1, 0.12);
    EXPECT_NEAR(e.FNODE[number_of(e, "O1")], 1, 0.2);
    EXPECT_NEAR(e.FNODE[number_of(e, "K2")], 1, 0.32);
    EXPECT_NEAR(e.FNODE[number_of(e, "MF")], 1, 0.46);
    EXPECT_NEAR(e.FNODE[number_of(e, "M4")], std::pow(e.FNODE[1], 2), 1e-15);
  }
}

TEST(Constituents, SumOfAmplitudes) {
  struct {
    int16_t kind;
    double expected;
  } cases[] = {{0, 0.25}, {1, 0.25}, {2, 0.5}};
  for (const auto& c : cases) {
    // S2 and S4: f = 1.
    Station st = station_of({{2, 0.125, 0}, {9, 0.125, 0}}, 0, c.kind);
    Engine e = engine_testing::prepared(st, 2461406.5);
    EXPECT_DOUBLE_EQ(e.SUMAMP, c.expected) << c.kind;
    st.AMP[2] = st.AMP[9] = 0;
    CONPREP(e, st);
    EXPECT_EQ(e.SUMAMP, 0) << c.kind;
  }
}

// Independent values of the nodal corrections and arguments: the mean
// elements of the moon and the sun from Meeus, "Astronomical Algorithms"
// (2nd ed., eq. 47.1 to 47.7 and 25.2 to 25.3, in Julian centuries from
// J2000.0), and the node factors f and corrections u as series in the
// longitude of the moon's node N (Doodson's expansions of Schureman's
// formulas, as tabulated in Pugh, "Tides, Surges and Mean Sea-Level", 1987,
// table 4.3). The engine takes s and h at the start of its interval and N at
// its middle, 15 days later (ET - UT, about a minute, moves s by 0.01 degree
// and is left out).
struct Independent {
  explicit Independent(double jd) {
    const double T = (jd - 2451545.0) / 36525, Tm = (jd + 15 - 2451545.0) / 36525;
    s = 218.3164477 + 481267.88123421 * T - 0.0015786 * T * T;
    h = 280.46646 + 36000.76983 * T + 0.0003032 * T * T;
    N = (125.0445479 - 1934.1362891 * Tm + 0.0020754 * Tm * Tm) * kDeg;
  }
  double c(int n) const { return std::cos(n * N); }
  double sn(int n) const { return std::sin(n * N); }
  double f_M2() const { return 1.0004 - 0.0373 * c(1) + 0.0002 * c(2); }
  double f_K1() const { return 1.0060 + 0.1150 * c(1) - 0.0088 * c(2) + 0.0006 * c(3); }
  double f_O1() const { return 1.0089 + 0.1871 * c(1) - 0.0147 * c(2) + 0.0014 * c(3); }
  double f_K2() const { return 1.0241 + 0.2863 * c(1) + 0.0083 * c(2) - 0.0015 * c(3); }
  // V0 + u in degrees, with the mean sun's hour angle 180 degrees at 0 h.
  double arg_M2() const { return 2 * h - 2 * s - 2.14 * sn(1); }
  double arg_K1() const { return h + 90 - 8.86 * sn(1) + 0.68 * sn(2) - 0.07 * sn(3); }
  double arg_O1() const { return h - 2 * s + 270 + 10.80 * sn(1) - 1.34 * sn(2) + 0.19 * sn(3); }
  double arg_K2() const { return 2 * h - 17.74 * sn(1) + 0.68 * sn(2) - 0.04 * sn(3); }
  double s, h, N;
};

// 1900-01-01, 2000-01-01, 2006-06-21 (N near 0: the largest diurnal
// factors), 2015-10-01 (N near 180 degrees: the smallest), 2027-01-01.
const double kPinnedDates[] = {2415020.5, 2451544.5, 2453907.5, 2457296.5, 2461406.5};

TEST(Constituents, NodeFactorsAtPinnedDatesMatchIndependentValues) {
  // The series agree with Schureman's closed formulas to a few
  // ten-thousandths; a wrong power or angle in a node factor misses by
  // hundredths.
  for (double jd : kPinnedDates) {
    const Engine e = prepared(jd);
    const Independent x(jd);
    EXPECT_NEAR(e.FNODE[number_of(e, "M2")], x.f_M2(), 0.001) << jd;
    EXPECT_NEAR(e.FNODE[number_of(e, "K1")], x.f_K1(), 0.001) << jd;
    EXPECT_NEAR(e.FNODE[number_of(e, "O1")], x.f_O1(), 0.001) << jd;
    EXPECT_NEAR(e.FNODE[number_of(e, "K2")], x.f_K2(), 0.001) << jd;
  }
  // The range the diurnal factor swings through over a nodal cycle.
  const Engine largest = prepared(2453907.5), smallest = prepared(2457296.5);
  EXPECT_GT(largest.FNODE[number_of(largest, "K1")], 1.11);
  EXPECT_LT(smallest.FNODE[number_of(smallest, "K1")], 0.89);
}

TEST(Constituents, ArgumentsAtPinnedDatesMatchIndependentValues) {
  // Degrees: the mean longitudes of both sources agree within 0.01 degree,
  // the series for u with the closed formulas within a few hundredths
  // (K2's within a tenth).
  for (double jd : kPinnedDates) {
    const Engine e = prepared(jd);
    const Independent x(jd);
    const auto gap = [](double radians, double degrees) { return angle_gap(radians, degrees * kDeg) / kDeg; };
    EXPECT_LT(gap(e.EQARG[number_of(e, "M2")], x.arg_M2()), 0.05) << jd;
    EXPECT_LT(gap(e.EQARG[number_of(e, "K1")], x.arg_K1()), 0.05) << jd;
    EXPECT_LT(gap(e.EQARG[number_of(e, "O1")], x.arg_O1()), 0.05) << jd;
    EXPECT_LT(gap(e.EQARG[number_of(e, "K2")], x.arg_K2()), 0.12) << jd;
  }
}

// A station with the given (constituent, amplitude, epoch) list, and the
// engine prepared for it at 0 h of jd.
struct Prepared {
  Prepared(std::initializer_list<Term> terms, double jd, int16_t kind = 0, double z0 = 0)
      : st(station_of(terms, z0, kind)), e(engine_testing::prepared(st, jd)), dcur(day_of(jd)) {}
  // HRES at t hours after 0 h of the start date, for daylight time dst.
  void at(double t, double dst = 0) {
    e.THRS = t;
    HGHTCALC(e, dcur, dst, st);
  }
  Station st;
  Engine e;
  DATEREC dcur;
};

TEST(Evaluation, SingleConstituentCurveAtPinnedDatesMatchesIndependentValues) {
  // h(t) = Z0 + f H cos(V0 + u + w t - K') with f, V0 + u from the
  // independent values and the published M2 speed, 28.9841042 degrees an
  // hour; its rate and acceleration are the derivatives in t.
  const double w = 28.9841042 * kDeg;
  for (double jd : kPinnedDates) {
    const Independent x(jd);
    Prepared p({{1, 2.0, 40.0}}, jd, 0, 1.5);
    for (double t : {0.0, 3.25, 17.0, 500.0}) {
      p.at(t);
      const double A = 2.0 * x.f_M2(), theta = (x.arg_M2() - 40.0) * kDeg + w * t;
      EXPECT_NEAR(p.e.HRES[1], 1.5 + A * std::cos(theta), 0.01) << jd << " " << t;
      EXPECT_NEAR(p.e.HRES[2], -A * w * std::sin(theta), 0.01 * w) << jd << " " << t;
      EXPECT_NEAR(p.e.HRES[3], -w * w * A * std::cos(theta), 0.01 * w * w) << jd << " " << t;
    }
  }
}

TEST(Evaluation, RateAndAccelerationAreDerivatives) {
  Prepared p({{1, 4.59, 324.48}, {4, 0.47, 129.99}, {6, 0.39, 116.98}, {5, 0.08, 96.06}}, 2461406.5, 0, 5.21);
  const double h = 1e-3;
  for (double t = 1; t < 48; t += 3.7) {
    double v[3], r[3];
    for (int i = 0; i < 3; ++i) {
      p.at(t + (i - 1) * h);
      v[i] = p.e.HRES[1];
      r[i] = p.e.HRES[2];
    }
    p.at(t);
    EXPECT_NEAR(p.e.HRES[2], (v[2] - v[0]) / (2 * h), 1e-6);
    EXPECT_NEAR(p.e.HRES[3], (r[2] - r[0]) / (2 * h), 1e-6);
  }
}

TEST(Evaluation, NoConstituentsGiveTheDatum) {
  for (int kind_number = 0; kind_number <= 3; ++kind_number) {
    const auto kind = static_cast<int16_t>(kind_number);
    Prepared p({}, 2461406.5, kind, 0.75);
    p.at(7.5);
    EXPECT_EQ(p.e.HRES[1], 0.75);
    EXPECT_EQ(p.e.HRES[2], 0);
    EXPECT_EQ(p.e.HRES[3], 0);
  }
}

TEST(Evaluation, ConstituentsWithoutPositiveAmplitudeAddNothing) {
  Prepared with({{1, 2.0, 40.0}, {2, -1.0, 10.0}, {3, 0.0, 20.0}}, 2461406.5);
  Prepared without({{1, 2.0, 40.0}}, 2461406.5);
  with.at(5);
  without.at(5);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(with.e.HRES[i], without.e.HRES[i]);
}

TEST(Evaluation, DaylightTimeShiftsTheClockByItsOffset) {
  Prepared p({{1, 4.59, 324.48}, {4, 0.47, 129.99}}, 2461406.5, 0, 5.21);
  p.at(10, 1);
  const double summer[3] = {p.e.HRES[1], p.e.HRES[2], p.e.HRES[3]};
  p.at(9, 0);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(summer[i - 1], p.e.HRES[i]);
}

TEST(Evaluation, HydraulicCurrentTakesTheSignedRoot) {
  // S1 at 0 h has argument 180 degrees: 4 * cos(pi) = -4.
  struct {
    double amp, z0, expected;
  } cases[] = {{4, 0.5, -1.5}, {0, 0.5, 0.5}};
  for (const auto& c : cases) {
    Prepared p({{17, c.amp, 0.0}}, 2461406.5, 2, c.z0);
    p.at(0);
    EXPECT_DOUBLE_EQ(p.e.HRES[1], c.expected) << c.amp;
  }
  // Rate and acceleration stay those of the sum before the root.
  Prepared hydraulic({{1, 9.0, 30.0}}, 2461406.5, 2);
  Prepared plain({{1, 9.0, 30.0}}, 2461406.5, 1);
  hydraulic.at(2);
  plain.at(2);
  EXPECT_DOUBLE_EQ(hydraulic.e.HRES[1], std::copysign(std::sqrt(std::fabs(plain.e.HRES[1])), plain.e.HRES[1]));
  EXPECT_EQ(hydraulic.e.HRES[2], plain.e.HRES[2]);
  EXPECT_EQ(hydraulic.e.HRES[3], plain.e.HRES[3]);
}

TEST(Evaluation, ReferenceDateMovesBeyondThirtyDays) {
  struct {
    double thrs;
    double days_moved;
    double thrs_after;
  } cases[] = {{720, 0, 720}, {-720, 0, -720}, {720.5, 30, 0.5}, {-721, -31, 23}, {2000, 83, 8}};
  const double start = 2461406.5;
  for (const auto& c : cases) {
    Prepared p({{1, 4.59, 324.48}, {6, 0.39, 116.98}}, start, 0, 5.21);
    p.at(c.thrs);
    EXPECT_EQ(p.dcur.JD, start + c.days_moved) << c.thrs;
    EXPECT_EQ(p.e.THRS, c.thrs_after) << c.thrs;
    EXPECT_EQ(p.dcur.DATESTR, day_of(start + c.days_moved).DATESTR);
    // Exactly as if the elements had been computed for the new date from the start.
    Prepared fresh({{1, 4.59, 324.48}, {6, 0.39, 116.98}}, start + c.days_moved, 0, 5.21);
    fresh.at(c.thrs_after);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(p.e.HRES[i], fresh.e.HRES[i]) << c.thrs;
  }
}

TEST(Evaluation, ValueIsContinuousAcrossAMoveOfTheReferenceDate) {
  // 720 h from the old interval and 0 h of the interval 30 days later are the
  // same instant; only the slow change of the node factors separates them.
  const double start = 2461406.5;
  Prepared old_interval({{1, 4.59, 324.48}, {2, 0.70, 356.20}, {4, 0.47, 129.99}}, start, 0, 5.21);
  Prepared new_interval({{1, 4.59, 324.48}, {2, 0.70, 356.20}, {4, 0.47, 129.99}}, start + 30, 0, 5.21);
  old_interval.at(720);
  new_interval.at(0);
  EXPECT_NEAR(old_interval.e.HRES[1], new_interval.e.HRES[1], 0.02);
  EXPECT_NEAR(old_interval.e.HRES[2], new_interval.e.HRES[2], 0.02);
}

}  // namespace
