// A subordinate station from a reference station and its differences: the
// predicted highs and lows of the result move by the given time and height
// differences, scale by the given ratios and speeds; unusable input is
// refused; and the phase solver of the mean-level model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/subordinate.h"
#include "tests/engine/walk.h"

namespace {

using engine_testing::Extreme;
using engine_testing::station_of;
using engine_testing::Term;

constexpr int M2 = 1, S2 = 2, N2 = 3, K1 = 4, M4 = 5, O1 = 6;
constexpr double kRad = 3.141592653589793 / 180;
constexpr double kStart = 2461406.5;  // 2027-01-01
// Two extremes, each found to within the finder's stopping step of 0.005 h.
constexpr double kTimeTolerance = 2 * 0.005;

// The six largest constituents of Boston (stations/BOSTON.TD4).
const std::vector<Term> kBoston = {{M2, 4.59, 324.48}, {S2, 0.70, 356.20}, {N2, 1.01, 296.70},
                                   {K1, 0.47, 129.99}, {M4, 0.08, 96.06},  {O1, 0.39, 116.98}};

Station station(const std::vector<Term>& terms, double z0, int16_t kind = 0) {
  Station st = station_of({}, z0, kind);
  for (const Term& t : terms) {
    st.CLIST.push_back(static_cast<int16_t>(t.k));
    st.AMP[t.k] = t.amp;
    st.EPOCH[t.k] = t.epoch;
  }
  return st;
}

// The subordinate station of a reference, with the constituent speeds of
// the engine at the start date.
SubordinateOutcome make_subordinate(const Station& reference, const SubordinateInput& in, Station& out) {
  const Engine e = engine_testing::prepared(reference, kStart);
  out = reference;
  return subordinate_constants(out, e, in);
}

std::vector<Extreme> week_of(const Station& st) { return engine_testing::extremes(st, kStart, kStart + 7); }

// The extreme of the subordinate station that corresponds to a reference
// one: the same type, nearest to the reference time moved by shift hours.
const Extreme* counterpart(const std::vector<Extreme>& sub, const Extreme& ref, double shift) {
  const Extreme* best = nullptr;
  for (const Extreme& x : sub) {
    if (x.high != ref.high) continue;
    if (!best || std::fabs(x.jd - ref.jd - shift / 24) < std::fabs(best->jd - ref.jd - shift / 24)) best = &x;
  }
  return best;
}

SubordinateInput heights(const std::string& high, const std::string& low, double dh, double dl) {
  SubordinateInput in;
  in.high_time = high;
  in.low_time = low;
  in.high_diff = dh;
  in.low_diff = dl;
  return in;
}

struct Shift {
  const char* what;
  std::string high_time, low_time;
  double hours;  // the time differences in hours
  double high_feet, low_feet;
};

// Compares the week's highs and lows of a reference and its subordinate
// station: each reference extreme has one of the same type moved by its
// time difference, its height moved by the given one, within the
// tolerances.
void expect_moved(const Station& reference, const Station& sub, double high_hours, double low_hours,
                  double high_feet, double low_feet, double time_tolerance, double height_tolerance,
                  const std::string& what) {
  const std::vector<Extreme> ref = week_of(reference), found = week_of(sub);
  int compared = 0;
  for (const Extreme& r : ref) {
    const double shift = r.high ? high_hours : low_hours;
    if (r.jd + shift / 24 < kStart + 0.1 || r.jd + shift / 24 > kStart + 6.9) continue;
    const Extreme* s = counterpart(found, r, shift);
    ASSERT_NE(s, nullptr) << what;
    EXPECT_NEAR((s->jd - r.jd) * 24, shift, time_tolerance) << what << (r.high ? ", high" : ", low");
    EXPECT_NEAR(s->value - r.value, r.high ? high_feet : low_feet, height_tolerance)
        << what << (r.high ? ", high" : ", low");
    ++compared;
  }
  EXPECT_GE(compared, 24) << what;
}

TEST(SubordinateStation, EqualDifferencesMoveEveryHighAndLowByThem) {
  // Equal time differences shift every constituent by its speed times the
  // difference, so that the whole curve moves; equal height differences
  // raise the level.
  const Shift shifts[] = {
      {"+1:00 and +0.5 ft", "+1:00", "+1:00", 1, 0.5, 0.5},
      {"-0:45 and -0.3 ft", "-0:45", "-0:45", -0.75, -0.3, -0.3},
      {"+2:10 and no height difference", "+2:10", "+2:10", 2 + 1.0 / 6, 0, 0},
  };
  const Station reference = station(kBoston, 5.21);
  for (const Shift& c : shifts) {
    Station sub;
    ASSERT_EQ(make_subordinate(reference, heights(c.high_time, c.low_time, c.high_feet, c.low_feet), sub),
              SubordinateOutcome::Valid)
        << c.what;
    EXPECT_EQ(sub.CLIST, reference.CLIST) << c.what;  // no M4 needed
    expect_moved(reference, sub, c.hours, c.hours, c.high_feet, c.low_feet, kTimeTolerance, 1e-6, c.what);
  }
}

TEST(SubordinateStation, UnequalHeightDifferencesMoveTheHighsAndLowsOfAnM2TideApart) {
  // The level moves by the mean of the two differences and the M2
  // amplitude by half their difference; the M2 node factor (within 5 % of
  // 1 at any date) scales the latter.
  const Shift shifts[] = {
      {"+0:30, highs +1.0 ft and lows +0.6 ft", "+0:30", "+0:30", 0.5, 1.0, 0.6},
      {"-0:10, highs -0.4 ft and lows +0.1 ft", "-0:10", "-0:10", -1.0 / 6, -0.4, 0.1},
  };
  const Station reference = station({{M2, 2.0, 100}}, 3.0);
  for (const Shift& c : shifts) {
    Station sub;
    ASSERT_EQ(make_subordinate(reference, heights(c.high_time, c.low_time, c.high_feet, c.low_feet), sub),
              SubordinateOutcome::Valid)
        << c.what;
    expect_moved(reference, sub, c.hours, c.hours, c.high_feet, c.low_feet, kTimeTolerance,
                 0.05 * std::fabs(c.high_feet - c.low_feet) / 2, c.what);
  }
}

// The rebuild takes the node factors of M2 and M4 as 1 (0.97 and 0.94 in
// 2027): the extremes land within a minute and 0.5 % of the amplitude.
constexpr double kRebuildTime = 0.02, kRebuildHeight = 0.01;

TEST(SubordinateStation, UnequalTimeDifferencesMoveThePureM2HighsAndLowsApart) {
  // On an M2 tide the rebuilt M2 and the added M4 put the highs and lows
  // where the differences say, at the reference's heights. (The rebuild
  // reshapes M2 alone: on a mixed tide the other constituents keep the mean
  // shift, so it holds there only roughly.)
  const Station reference = station({{M2, 2.0, 100}}, 3.0);
  const std::vector<Extreme> ref = week_of(reference);
  for (const auto& [high, low, high_hours, low_hours] :
       {std::tuple{"+1:00", "-0:30", 1.0, -0.5}, std::tuple{"-0:20", "+1:10", -1.0 / 3, 7.0 / 6}}) {
    Station sub;
    ASSERT_EQ(make_subordinate(reference, heights(high, low, 0, 0), sub), SubordinateOutcome::Valid);
    ASSERT_EQ(sub.CLIST.back(), M4);
    const std::vector<Extreme> found = week_of(sub);
    for (const Extreme& r : ref) {
      const double shift = r.high ? high_hours : low_hours;
      if (r.jd + shift / 24 < kStart + 0.1 || r.jd + shift / 24 > kStart + 6.9) continue;
      const Extreme* s = counterpart(found, r, shift);
      ASSERT_NE(s, nullptr);
      EXPECT_NEAR((s->jd - r.jd) * 24, shift, kRebuildTime) << high << " " << low;
      EXPECT_NEAR(s->value, r.value, kRebuildHeight) << high << " " << low;
    }
  }
}

SubordinateInput ranges(double sub, double ref, double mean_level) {
  SubordinateInput in;
  in.ratio = true;
  in.sub_range = sub;
  in.ref_range = ref;
  in.mean_level = mean_level;
  return in;
}

TEST(SubordinateStation, RangeRatioScalesEveryRangeAndKeepsTheMeanTideLevel) {
  // Highs and lows at the reference's times, every range from a high to the
  // next low scaled by the ratio of the ranges, and the mean of high and low
  // water at the given mean level (an M2 tide with an M4 overtide that
  // raises both high and low water).
  const Station reference = station({{M2, 1.0, 30}, {M4, 0.1, 60}}, 2.0);
  Station sub;
  ASSERT_EQ(make_subordinate(reference, ranges(9.0, 10.0, 5.0), sub), SubordinateOutcome::Valid);
  const std::vector<Extreme> ref = week_of(reference), found = week_of(sub);
  ASSERT_EQ(found.size(), ref.size());
  for (std::size_t i = 0; i + 1 < ref.size(); ++i) {
    EXPECT_NEAR((found[i].jd - ref[i].jd) * 24, 0, kTimeTolerance) << i;
    const double ref_range = ref[i].value - ref[i + 1].value, sub_range = found[i].value - found[i + 1].value;
    EXPECT_NEAR(sub_range / ref_range, 0.9, 1e-6) << i;
    EXPECT_NEAR((found[i].value + found[i + 1].value) / 2, 5.0, 0.01) << i;
  }
}

TEST(SubordinateStation, RangeRatioPutsTheMeanOfAYearsHighsAndLowsAtTheGivenMeanLevel) {
  // The mean-level model turns the given mean tide level (the mean of high
  // and low water) into Z0, allowing for the diurnal inequality; over a year
  // the mean of the predicted highs and lows comes to the given level, and
  // nearer to it than with Z0 at the given level itself.
  const struct {
    double k1, o1;
  } cases[] = {{0.2, 0.2}, {0.5, 0.5}, {0.6, 0.3}};
  const auto mean_of_year = [](const Station& st) {
    const std::vector<Extreme> x = engine_testing::extremes(st, kStart, kStart + 365);
    double sum = 0;
    for (const Extreme& e : x) sum += e.value;
    return sum / static_cast<double>(x.size());
  };
  for (const auto& c : cases) {
    const Station reference = station({{M2, 1.0, 0}, {K1, c.k1, 0}, {O1, c.o1, 0}}, 2.0);
    Station sub;
    ASSERT_EQ(make_subordinate(reference, ranges(10.0, 10.0, 3.0), sub), SubordinateOutcome::Valid);
    Station plain = sub;
    plain.Z0 = 3.0;
    const double modelled = mean_of_year(sub), unmodelled = mean_of_year(plain);
    EXPECT_NEAR(modelled, 3.0, 0.015) << c.k1 << " " << c.o1;
    EXPECT_LT(std::fabs(modelled - 3.0), std::fabs(unmodelled - 3.0)) << c.k1 << " " << c.o1;
  }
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

// The strongest flood and ebb of a week (the ebb as a positive speed).
std::pair<double, double> strongest(const std::vector<Extreme>& x) {
  double flood = 0, ebb = 0;
  for (const Extreme& e : x) {
    if (e.high) flood = std::max(flood, e.value);
    else ebb = std::max(ebb, -e.value);
  }
  return {flood, ebb};
}

TEST(SubordinateStation, CurrentFloodsAndEbbsTakeTheGivenSpeeds) {
  // A reference current whose floods and ebbs are its predicted ones: the
  // subordinate current, normal or hydraulic, runs at the given speeds at
  // the reference's times, with the given azimuths.
  for (int16_t kind : {int16_t{1}, int16_t{2}}) {
    const Station reference = station({{M2, 2.0, 100}}, 0.2, kind);
    const std::vector<Extreme> ref = week_of(reference);
    const auto [ref_flood, ref_ebb] = strongest(ref);
    Station sub;
    ASSERT_EQ(make_subordinate(reference, speeds(1.5, 1.2, ref_flood, ref_ebb), sub), SubordinateOutcome::Valid);
    const std::vector<Extreme> found = week_of(sub);
    ASSERT_EQ(found.size(), ref.size()) << kind;
    for (std::size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(found[i].high, ref[i].high) << kind;
      EXPECT_NEAR((found[i].jd - ref[i].jd) * 24, 0, kTimeTolerance) << kind;
      EXPECT_NEAR(found[i].value, found[i].high ? 1.5 : -1.2, 1e-6) << kind;
    }
    EXPECT_DOUBLE_EQ(sub.AZFLOOD, 35);
    EXPECT_DOUBLE_EQ(sub.AZEBB, 215);
  }
}

TEST(SubordinateStation, NegativeSpeedRatioRunsTheCurrentTheOtherWay) {
  // The subordinate floods when the reference ebbs.
  const Station reference = station({{M2, 2.0, 100}, {S2, 0.4, 300}}, 0.0, 1);
  Station sub;
  ASSERT_EQ(make_subordinate(reference, speeds(-3.0, 1.0, 2.0, 2.0), sub), SubordinateOutcome::Valid);
  const std::vector<Extreme> ref = week_of(reference), found = week_of(sub);
  int compared = 0;
  for (const Extreme& f : found) {
    for (const Extreme& r : ref) {
      if (std::fabs(f.jd - r.jd) * 24 > 1) continue;
      EXPECT_NE(f.high, r.high);
      EXPECT_NEAR((f.jd - r.jd) * 24, 0, kTimeTolerance);
      ++compared;
    }
  }
  EXPECT_GE(compared, 12);
}

TEST(SubordinateStation, NegativeSpeedRatioAlsoTurnsAnAppendedM4) {
  // The same speeds with the sign of the sum turned: equal amplitudes, and
  // every epoch, that of the M4 the rebuild appends included, half a turn apart.
  auto run = [](double sub_flood, double sub_ebb) {
    SubordinateInput in = speeds(sub_flood, sub_ebb, 2.0, 2.0);
    in.high_time = "+1:00";
    in.low_time = "-0:30";
    Station sub;
    EXPECT_EQ(make_subordinate(station({{M2, 2.0, 100}, {S2, 0.4, 300}}, 0.0, 1), in, sub),
              SubordinateOutcome::Valid);
    return sub;
  };
  const Station plain = run(3.0, -1.0);
  const Station flipped = run(-3.0, 1.0);
  ASSERT_EQ(flipped.CLIST, (std::vector<int16_t>{M2, S2, M4}));
  ASSERT_GT(flipped.AMP[M4], 0);
  for (int n : {M2, S2, M4}) {
    EXPECT_NEAR(flipped.AMP[n], plain.AMP[n], 1e-12) << n;
    EXPECT_NEAR(std::fmod(flipped.EPOCH[n] - plain.EPOCH[n] + 360, 360), 180, 1e-9) << n;
  }
}

TEST(SubordinateStation, UnusableInputIsRefused) {
  struct Case {
    const char* what;
    int16_t kind;
    std::vector<Term> list;
    SubordinateInput in;
    SubordinateOutcome expected;
  };
  const std::vector<Term> tide = {{M2, 1.0, 100}, {S2, 0.3, 120}, {K1, 0.2, 40}, {O1, 0.15, 30}};
  const std::vector<Case> cases = {
      {"reference speeds add up to 0", 1, tide, speeds(1, 1, 2, -2), SubordinateOutcome::ZeroReferenceSpeeds},
      {"reference range 0", 0, tide, ranges(9, 0, 1), SubordinateOutcome::ZeroReferenceRange},
      {"ratio without M2", 0, {{S2, 0.3, 10}}, ranges(9, 10, 1), SubordinateOutcome::ZeroM2Amplitude},
      {"six hours apart", 0, tide, heights("+6:00", "-6:00", 0, 0), SubordinateOutcome::TooLarge},
      {"negative M2 without rebuild", 0, tide, heights("", "", -3, 3), SubordinateOutcome::TooLarge},
  };
  for (const Case& c : cases) {
    Station sub;
    EXPECT_EQ(make_subordinate(station(c.list, 1.0, c.kind), c.in, sub), c.expected) << c.what;
  }
}

TEST(SubordinateStation, NoRoomForTheM4OfUnequalTimeDifferences) {
  std::vector<Term> full;
  for (int k = 1; k <= 64; ++k)
    if (k != M4) full.push_back({k, 0.01, 10});
  full.push_back({M2, 1.0, 100});  // M2 listed twice: 64 entries without M4
  Station sub;
  EXPECT_EQ(make_subordinate(station(full, 1.0), heights("+1:00", "-1:00", 0, 0), sub),
            SubordinateOutcome::NoRoomForM4);
  EXPECT_EQ(make_subordinate(station(full, 1.0), heights("+1:00", "+1:00", 0, 0), sub), SubordinateOutcome::Valid);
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
