// The value scale of the character plot, by its properties: a grid step of
// 1, 2 or 5 times a power of ten that divides the span into a few steps, and
// a grid from the whole step at or below the lowest value to within one step
// of the highest, its intervals sharing the plot's 68 columns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "base/failure.h"
#include "base/places.h"
#include "engine/plotscale.h"

namespace {

// The mantissa of a positive number: x / 10^floor(log10 x), in [1, 10).
double mantissa(double x) {
  double m = x / std::pow(10.0, std::floor(std::log10(x)));
  if (m >= 9.999999999) m /= 10;  // a power of ten just below itself
  return m;
}

bool one_two_or_five(double m) {
  for (double d : {1.0, 2.0, 5.0, 10.0})
    if (std::fabs(m - d) < 1e-9 * d) return true;
  return false;
}

// Spans over eleven decades, at ratios that miss the round numbers.
std::vector<double> spans() {
  std::vector<double> out;
  for (double s = 1.234e-5; s < 1e6; s *= 1.0732) out.push_back(s);
  for (double d : {0.1, 1.0, 2.0, 5.0, 10.0, 20.0, 50.0, 100.0}) out.push_back(d);
  return out;
}

TEST(NiceStep, IsOneTwoOrFiveTimesAPowerOfTen) {
  for (double span : spans()) EXPECT_TRUE(one_two_or_five(mantissa(NICESTEP(span)))) << span;
}

TEST(NiceStep, DividesTheSpanIntoFourToTenSteps) {
  for (double span : spans()) {
    const double steps = span / NICESTEP(span);
    EXPECT_GE(steps, 4 * (1 - 1e-12)) << span;
    EXPECT_LE(steps, 10 * (1 + 1e-12)) << span;
  }
}

TEST(NiceStep, GrowsWithTheSpan) {
  double before = 0;
  std::vector<double> sorted = spans();
  std::sort(sorted.begin(), sorted.end());
  for (double span : sorted) {
    const double step = NICESTEP(span);
    EXPECT_GE(step, before * (1 - 1e-12)) << span;
    before = step;
  }
}

TEST(NiceStep, StepsOfRoundSpans) {
  const struct {
    double span, step;
  } cases[] = {{15, 2}, {30, 5}, {70, 10}, {1, 0.2}, {4.4, 0.5}, {0.07, 0.01}};
  for (const auto& c : cases) EXPECT_NEAR(NICESTEP(c.span), c.step, 1e-12) << c.span;
}

TEST(PlotScale, GridFromAWholeStepBelowTheCurveFitsTheColumns) {
  for (double AB : {0.003, 0.08, 0.5, 1.0, 2.37, 4.59, 7.2, 13.0, 48.0}) {
    for (double Z : {-30.0, -3.1, -0.2, 0.0, 0.25, 1.5, 5.21, 12.0, 101.7}) {
      const PlotScale sc = make_scale(AB, Z);
      const std::string at = "AB " + std::to_string(AB) + ", Z " + std::to_string(Z);
      EXPECT_EQ(sc.G, NICESTEP(2 * AB)) << at;
      // V0 is a whole number of steps, the grid line at or below Z - AB.
      const double whole = sc.V0 / sc.G;
      EXPECT_NEAR(whole, std::round(whole), 1e-6) << at;
      EXPECT_LE(sc.V0, Z - AB + 1e-9 * sc.G) << at;
      EXPECT_GT(sc.V0 + sc.G, Z - AB) << at;
      // NG intervals reach within one interval of Z + AB.
      EXPECT_GE(sc.V0 + (sc.NG + 1) * sc.G, Z + AB) << at;
      EXPECT_LE(sc.V0 + (sc.NG - 1) * sc.G, Z + AB) << at;
      // The 68 columns are shared among the intervals.
      EXPECT_GE(sc.CPG, 1) << at;
      EXPECT_LE(sc.CPG * sc.NG, 68) << at;
      EXPECT_GT((sc.CPG + 1) * sc.NG, 68) << at;
      EXPECT_DOUBLE_EQ(sc.S, sc.CPG / sc.G) << at;
      // Grid line j stands in column 9 + j CPG, the last one by column 77;
      // the lowest value lies on or right of column 9.
      EXPECT_EQ(sc.column(sc.V0), 9) << at;
      EXPECT_EQ(sc.column(sc.V0 + sc.G), 9 + sc.CPG) << at;
      EXPECT_LE(sc.column(sc.V0 + sc.NG * sc.G), 77) << at;
      EXPECT_GE(sc.column(Z - AB), 9) << at;
    }
  }
}

TEST(PlotScale, IntervalCountThatIsNoNumberIsAnOverflow) {
  const double inf = std::numeric_limits<double>::infinity();
  for (const auto& [AB, Z] : {std::pair{std::nan(""), 1.0}, std::pair{inf, 0.0}, std::pair{1e-300, 1e300}}) {
    try {
      make_scale(AB, Z);
      ADD_FAILURE() << "no failure for AB " << AB << ", Z " << Z;
    } catch (const con::Failure& f) {
      EXPECT_EQ(f.number, con::kOverflow) << AB << " " << Z;
      EXPECT_EQ(f.place, kPlacePlotScale);
    }
  }
}

TEST(PlotScale, SpanVanishingBesideTheLevelLeavesNoIntervalsToDivideBy) {
  try {
    make_scale(1e-295, 14999.5);
    ADD_FAILURE() << "no failure";
  } catch (const con::Failure& f) {
    EXPECT_EQ(f.number, con::kDivisionByZero);
    EXPECT_EQ(f.place, kPlacePlotScale);
  }
}

}  // namespace
