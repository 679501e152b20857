// The arithmetic of a subordinate station from time and height differences,
// speed ratios or ranges, and the phase solver of its mean-level model.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "korvel/TIDCONX4.h"

namespace {

constexpr int M2 = 1, S2 = 2, K1 = 4, M4 = 5, O1 = 6;
constexpr double kRad = 3.141592653589793 / 180;

// Speeds in degrees per hour.
constexpr double kSpeedM2 = 28.9841042, kSpeedS2 = 30.0, kSpeedK1 = 15.0410686,
                 kSpeedO1 = 13.9430356, kSpeedM4 = 57.9682084;

struct Listed {
  int n;
  double amp, epoch;
};

// A reference station: kind, Z0 and its constituents, with the speeds set.
struct Reference {
  Reference(int16_t kind, double z0, const std::vector<Listed>& list) {
    st.KTIDTYP = kind;
    st.Z0 = z0;
    st.UNITS = "ENGLISH";
    e.SPEED[M2] = kSpeedM2 * kRad;
    e.SPEED[S2] = kSpeedS2 * kRad;
    e.SPEED[K1] = kSpeedK1 * kRad;
    e.SPEED[O1] = kSpeedO1 * kRad;
    e.SPEED[M4] = kSpeedM4 * kRad;
    for (const Listed& l : list) {
      e.CLIST[++e.NCON] = static_cast<int16_t>(l.n);
      e.AMP[l.n] = l.amp;
      e.EPOCH[l.n] = l.epoch;
    }
  }
  SubordinateOutcome run(const SubordinateInput& in) { return subordinate_constants(st, e, in); }
  Station st;
  Engine e;
};

const std::vector<Listed> kTide = {{M2, 1.0, 100}, {S2, 0.3, 120}, {K1, 0.2, 40}, {O1, 0.15, 30}};

SubordinateInput heights(const std::string& high, const std::string& low, double dh, double dl) {
  SubordinateInput in;
  in.high_time = high;
  in.low_time = low;
  in.high_diff = dh;
  in.low_diff = dl;
  return in;
}

TEST(SubordinateStation, EqualTimeDifferencesShiftEveryEpochBySpeedTimesTheDifference) {
  Reference r(0, 2.0, kTide);
  ASSERT_EQ(r.run(heights("+0:30", "+0:30", 0, 0)), SubordinateOutcome::Valid);
  // The degrees-per-radian factor is held to about 7 digits.
  EXPECT_NEAR(r.e.EPOCH[M2], 100 + 14.4920521, 1e-5);
  EXPECT_NEAR(r.e.EPOCH[S2], 135, 1e-5);
  EXPECT_NEAR(r.e.EPOCH[K1], 40 + kSpeedK1 / 2, 1e-5);
  EXPECT_NEAR(r.e.EPOCH[O1], 30 + kSpeedO1 / 2, 1e-5);
  for (const Listed& l : kTide) EXPECT_DOUBLE_EQ(r.e.AMP[l.n], l.amp);
  EXPECT_EQ(r.e.NCON, 4);  // no M4 appended
  EXPECT_DOUBLE_EQ(r.st.Z0, 2.0);
}

TEST(SubordinateStation, OppositeTimeDifferencesRebuildM2AndAppendM4) {
  std::vector<Listed> list = kTide;
  list[0].epoch = 370;
  Reference r(0, 2.0, list);
  ASSERT_EQ(r.run(heights("+1:00", "-1:00", 0, 0)), SubordinateOutcome::Valid);
  EXPECT_NEAR(r.e.EPOCH[M2], 10, 1e-9);  // only reduced
  EXPECT_NEAR(r.e.EPOCH[S2], 120, 1e-9);
  ASSERT_EQ(r.e.NCON, 5);
  EXPECT_EQ(r.e.CLIST[5], M4);
  const double a = kSpeedM2 * kRad, b = kSpeedM4 * kRad;
  const double q = std::sin(a) / (2 * std::cos(b));
  const double m2 = 1.0 / (std::cos(a) + std::sin(b) * q);
  EXPECT_NEAR(r.e.AMP[M2], m2, 1e-9);
  EXPECT_NEAR(r.e.AMP[M4], std::fabs(q) * m2, 1e-9);
  // q > 0: M4 lies a quarter turn after twice the M2 epoch.
  EXPECT_NEAR(r.e.EPOCH[M4], 110, 1e-5);
  EXPECT_DOUBLE_EQ(r.e.AMP[S2], 0.3);
}

TEST(SubordinateStation, HeightDifferencesShiftLevelAndM2Amplitude) {
  Reference r(0, 2.0, kTide);
  ASSERT_EQ(r.run(heights("", "", 1.0, 0.6)), SubordinateOutcome::Valid);
  EXPECT_NEAR(r.st.Z0, 2.8, 1e-12);
  EXPECT_NEAR(r.e.AMP[M2], 1.2, 1e-12);
  EXPECT_DOUBLE_EQ(r.e.AMP[S2], 0.3);
}

SubordinateInput ranges(double sub, double ref, double mean_level) {
  SubordinateInput in;
  in.ratio = true;
  in.sub_range = sub;
  in.ref_range = ref;
  in.mean_level = mean_level;
  return in;
}

TEST(SubordinateStation, RangeRatioScalesAmplitudesAndM4LowersTheMeanLevel) {
  // M4 in phase with M2 (2 * 30 - 60 = 0): high and low water both come at
  // the M2 phase 0, so the mean of high and low water stands A4 above the
  // mean level.
  Reference r(0, 2.0, {{M2, 1.0, 30}, {M4, 0.1, 60}});
  ASSERT_EQ(r.run(ranges(9.0, 10.0, 5.0)), SubordinateOutcome::Valid);
  EXPECT_NEAR(r.e.AMP[M2], 0.9, 1e-12);
  EXPECT_NEAR(r.e.AMP[M4], 0.09, 1e-12);
  EXPECT_NEAR(r.st.Z0, 5.0 - 0.09, 1e-9);
}

TEST(SubordinateStation, DiurnalInequalityTermOfTheMeanLevel) {
  // Equal K1 and O1 (ratio 1), all epochs 0: only the diurnal term remains.
  Reference r(0, 2.0, {{M2, 1.0, 0}, {K1, 0.2, 0}, {O1, 0.2, 0}});
  ASSERT_EQ(r.run(ranges(10.0, 10.0, 3.0)), SubordinateOutcome::Valid);
  const double D = 0.4;
  const double L = -(1 - std::exp(-1 / 0.24)) * 0.031 * D * D;
  EXPECT_NEAR(r.st.Z0, 3.0 - L, 1e-8);
}

SubordinateInput speeds(double sf, double se, double rf, double re) {
  SubordinateInput in;
  in.sub_flood = sf;
  in.sub_ebb = se;
  in.ref_flood = rf;
  in.ref_ebb = re;
  in.azflood = 35;
  in.azebb = 215;
  return in;
}

TEST(SubordinateStation, CurrentSpeedRatiosScaleAmplitudes) {
  struct Case {
    int16_t kind;
    double factor;
  };
  for (const Case& c : {Case{1, 0.75}, Case{2, 0.5625}}) {
    Reference r(c.kind, 0.1, {{M2, 2.0, 100}, {S2, 0.4, 120}});
    ASSERT_EQ(r.run(speeds(1.5, 1.2, 2.0, 1.6)), SubordinateOutcome::Valid);
    EXPECT_NEAR(r.st.Z0, 0.15, 1e-12) << c.kind;
    EXPECT_NEAR(r.e.AMP[M2], 2.0 * c.factor, 1e-12) << c.kind;
    EXPECT_NEAR(r.e.AMP[S2], 0.4 * c.factor, 1e-12) << c.kind;
    EXPECT_NEAR(r.e.EPOCH[M2], 100, 1e-9) << c.kind;
    EXPECT_DOUBLE_EQ(r.st.AZFLOOD, 35);
    EXPECT_DOUBLE_EQ(r.st.AZEBB, 215);
  }
}

TEST(SubordinateStation, NegativeSpeedRatioTurnsEpochsHalfATurn) {
  Reference r(1, 0.0, {{M2, 2.0, 100}, {S2, 0.4, 300}});
  ASSERT_EQ(r.run(speeds(-3.0, 1.0, 2.0, 2.0)), SubordinateOutcome::Valid);
  EXPECT_NEAR(r.e.AMP[M2], 1.0, 1e-12);
  EXPECT_NEAR(r.e.AMP[S2], 0.2, 1e-12);
  EXPECT_NEAR(r.e.EPOCH[M2], 280, 1e-9);
  EXPECT_NEAR(r.e.EPOCH[S2], 120, 1e-9);
}

TEST(SubordinateStation, NegativeSpeedRatioAlsoTurnsAnAppendedM4) {
  // The same speeds with the sign of the sum turned: equal amplitudes, and
  // every epoch, that of the M4 the rebuild appends included, half a turn apart.
  auto run = [](double sub_flood, double sub_ebb) {
    Reference r(1, 0.0, {{M2, 2.0, 100}, {S2, 0.4, 300}});
    SubordinateInput in = speeds(sub_flood, sub_ebb, 2.0, 2.0);
    in.high_time = "+1:00";
    in.low_time = "-0:30";
    EXPECT_EQ(r.run(in), SubordinateOutcome::Valid);
    return r;
  };
  const Reference plain = run(3.0, -1.0);
  const Reference flipped = run(-3.0, 1.0);
  ASSERT_EQ(flipped.e.NCON, 3);
  ASSERT_EQ(flipped.e.CLIST[3], M4);
  ASSERT_GT(flipped.e.AMP[M4], 0);
  for (int n : {M2, S2, M4}) {
    EXPECT_NEAR(flipped.e.AMP[n], plain.e.AMP[n], 1e-12) << n;
    EXPECT_NEAR(std::fmod(flipped.e.EPOCH[n] - plain.e.EPOCH[n] + 360, 360), 180, 1e-9) << n;
  }
}

TEST(SubordinateStation, UnusableInputIsRefused) {
  struct Case {
    const char* what;
    int16_t kind;
    std::vector<Listed> list;
    SubordinateInput in;
    SubordinateOutcome expected;
  };
  const std::vector<Case> cases = {
      {"reference speeds add up to 0", 1, kTide, speeds(1, 1, 2, -2), SubordinateOutcome::ZeroReferenceSpeeds},
      {"reference range 0", 0, kTide, ranges(9, 0, 1), SubordinateOutcome::ZeroReferenceRange},
      {"ratio without M2", 0, {{S2, 0.3, 10}}, ranges(9, 10, 1), SubordinateOutcome::ZeroM2Amplitude},
      {"six hours apart", 0, kTide, heights("+6:00", "-6:00", 0, 0), SubordinateOutcome::TooLarge},
      {"negative M2 without rebuild", 0, kTide, heights("", "", -3, 3), SubordinateOutcome::TooLarge},
  };
  for (const Case& c : cases) {
    Reference r(c.kind, 1.0, c.list);
    EXPECT_EQ(r.run(c.in), c.expected) << c.what;
  }
}

TEST(SubordinateStation, TimeDifferenceTextsReadByPosition) {
  struct Case {
    const char* text;
    double hours;
  };
  const std::vector<Case> cases = {{"-0:45", -0.75}, {"12:30", 12.5},   {"1:05", 1 + 5.0 / 60},
                                   {"+1:05", 1 + 5.0 / 60}, {"", 0},   {"+0:30", 0.5},
                                   {"-1:00", -1},     {"-10:30", -10.5}};
  for (const Case& c : cases) EXPECT_NEAR(time_difference_hours(c.text), c.hours, 1e-12) << c.text;
}

TEST(PhaseSolver, FindsTheFirstZeroAboveMinusNinety) {
  struct Case {
    int G, F;
    double E, D;
  };
  const std::vector<Case> cases = {{1, 2, 0.0, 0},    {1, 2, 0.3, 45},  {-1, 2, 0.3, 45},
                                   {1, 3, 0.1, 200},  {-1, 3, 0.4, 300}, {1, 2, 0.05, 350}};
  auto f = [](const Case& c, double x) {
    return std::sin(x * kRad) - c.G * c.F * c.E * std::sin((c.D - c.F * x) * kRad);
  };
  for (const Case& c : cases) {
    const double x = PHSOLVE(c.G, c.F, c.E, c.D);
    EXPECT_GT(x, -90);
    EXPECT_LT(x, 270);
    EXPECT_NEAR(f(c, x), 0, 1e-5) << c.G << " " << c.F << " " << c.E << " " << c.D;
    // No zero between -90 and shortly before the result.
    const double s0 = f(c, -90);
    for (double t = -90; t < x - 0.01; t += 0.005) {
      ASSERT_EQ(std::signbit(f(c, t)), std::signbit(s0)) << "earlier zero near " << t;
    }
  }
  EXPECT_DOUBLE_EQ(PHSOLVE(1, 2, 0.0, 123), 0);
}

}  // namespace
