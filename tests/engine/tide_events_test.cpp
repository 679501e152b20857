// Level crossings between the turns of a curve: each one found, each one
// between samples on either side, each one refined to the tolerance.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/roots.h"
#include "engine/tide_events.h"

namespace {

// A mixed curve with a strong overtide (double highs in places) and its
// signed square root, the shape of a hydraulic current.
double mixed(double t) { return std::cos(t) + 0.45 * std::cos(2 * t + 1.0) + 0.2 * std::cos(0.93 * t); }
double rooted(double t) {
  const double v = mixed(t);
  return v < 0 ? -std::sqrt(-v) : std::sqrt(v);
}

// Turns found independently: the sign changes of a fine difference.
template <class F>
std::vector<tide_events::Turn> turns_of(F f, double from, double to, double step) {
  std::vector<tide_events::Turn> turns = {{from, f(from)}};
  for (double t = from + step; t + step < to; t += step) {
    const double a = f(t - step), b = f(t), c = f(t + step);
    if ((b - a) * (c - b) < 0) turns.push_back({t, b});
  }
  turns.push_back({to, f(to)});
  return turns;
}

TEST(LevelCrossings, EveryCrossingOfADenseSeriesIsFoundOnceAndRefined) {
  struct Case {
    const char* name;
    double (*f)(double);
    double level;
  };
  for (const Case& c : {Case{"mixed at 0", mixed, 0.0}, Case{"mixed at 0.8", mixed, 0.8},
                        Case{"mixed at -1.1", mixed, -1.1}, Case{"rooted at 0", rooted, 0.0},
                        Case{"rooted at 0.5", rooted, 0.5}}) {
    SCOPED_TRACE(c.name);
    const double from = 0, to = 200, step = 1e-3;
    const auto crossings = tide_events::level_crossings(turns_of(c.f, from, to, step), c.level, c.f, 1e-9);
    // The crossings of a series ten times as fine as the turns' search.
    std::vector<double> expected;
    for (double t = from; t + step / 10 <= to; t += step / 10) {
      const double a = c.f(t) - c.level, b = c.f(t + step / 10) - c.level;
      if ((a >= 0) != (b >= 0)) expected.push_back(t);
    }
    ASSERT_EQ(crossings.size(), expected.size());
    ASSERT_GT(crossings.size(), 20u);
    for (size_t i = 0; i < crossings.size(); ++i) {
      EXPECT_GE(crossings[i].t, expected[i] - 1e-9);
      EXPECT_LE(crossings[i].t, expected[i] + step / 10 + 1e-9);
      // Against a plain bisection of the fine series' bracket.
      double lo = expected[i], hi = expected[i] + step / 10;
      const bool lo_above = c.f(lo) >= c.level;
      while (hi - lo > 1e-12) {
        const double mid = 0.5 * (lo + hi);
        ((c.f(mid) >= c.level) == lo_above ? lo : hi) = mid;
      }
      EXPECT_NEAR(crossings[i].t, lo, 2e-9);
      EXPECT_EQ(crossings[i].rising, c.f(expected[i] + step / 10) > c.f(expected[i]));
      if (i > 0) {
        EXPECT_NE(crossings[i].rising, crossings[i - 1].rising);
      }
    }
  }
}

TEST(LevelCrossings, ALevelNoTurnReachesHasNoCrossingAndATurnOnTheLevelCountsAsAbove) {
  const auto turns = turns_of(mixed, 0, 50, 1e-3);
  EXPECT_TRUE(tide_events::level_crossings(turns, 5.0, mixed, 1e-9).empty());
  EXPECT_TRUE(tide_events::level_crossings(turns, -5.0, mixed, 1e-9).empty());
  // Turns 1, 0, 1 at level 0: the middle one is on the level, so above:
  // no crossing; 1, -1 crosses once.
  const auto f = [](double t) { return std::cos(t); };
  EXPECT_TRUE(tide_events::level_crossings({{0, 1}, {1, 0}, {2, 1}}, 0.0, f, 1e-9).empty());
  const auto one = tide_events::level_crossings({{0, 1}, {M_PI, -1}}, 0.0, f, 1e-12);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_NEAR(one[0].t, M_PI / 2, 1e-11);
  EXPECT_FALSE(one[0].rising);
}

TEST(RootFinder, ConvergesToTheToleranceOnSteepFlatAndKinkedFunctions) {
  struct Case {
    const char* name;
    double (*f)(double);
    double a, b, root;
  };
  for (const Case& c : {Case{"cubic", [](double x) { return x * x * x - 2; }, 0, 3, std::cbrt(2.0)},
                        Case{"flat", [](double x) { return std::pow(x - 1, 5); }, -2, 7, 1.0},
                        Case{"root", [](double x) { return x < 0.3 ? -std::sqrt(0.3 - x) : std::sqrt(x - 0.3); }, -1, 4, 0.3},
                        Case{"step", [](double x) { return x < 0.7 ? -1.0 : 1.0; }, 0, 1, 0.7}}) {
    int calls = 0;
    const auto counted = [&](double x) { ++calls; return c.f(x); };
    const double x = roots::refine_root(counted, c.a, c.f(c.a), c.b, c.f(c.b), 1e-10);
    EXPECT_NEAR(x, c.root, 1e-10) << c.name;
    EXPECT_LT(calls, 120) << c.name;
  }
}

}  // namespace
