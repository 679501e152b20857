// Reduction of angles to one turn and the quadrant-resolving arctangent.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/angles.h"

namespace {

TEST(Angles, DegreesReduceToOneTurn) {
  struct {
    double x, expected;
  } cases[] = {{-10, 350}, {720, 0}, {359.5, 359.5}, {0, 0}, {360, 0}, {-720.25, 359.75}, {1000, 280}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(DEGNORM(c.x), c.expected) << c.x;
}

TEST(Angles, RadiansReduceToOneTurn) {
  const double pi = std::acos(-1.0);
  struct {
    double x, expected;
  } cases[] = {{-0.5, 2 * pi - 0.5}, {3 * pi, pi}, {0, 0}, {2 * pi, 0}, {1, 1}, {-4 * pi + 1, 1}};
  for (const auto& c : cases) EXPECT_NEAR(RADNORM(c.x), c.expected, 1e-14) << c.x;
  for (double x = -50; x < 50; x += 0.37) {
    const double r = RADNORM(x);
    EXPECT_GE(r, 0);
    EXPECT_LT(r, 6.283185307179586);
  }
}

TEST(Angles, ArctangentTakesTheQuadrantFromTheDenominator) {
  const double pi = std::acos(-1.0);
  struct {
    double y, x, expected;
  } cases[] = {
      {1, -1, 3 * pi / 4}, {-1, -1, 5 * pi / 4}, {-1, 1, -pi / 4}, {1, 1, pi / 4},
      {-2, 0, -pi / 2},    {2, 0, pi / 2},       {0, 0, 0},        {0, -3, pi},
  };
  for (const auto& c : cases) EXPECT_NEAR(ARCTNR(c.y, c.x), c.expected, 1e-15) << c.y << "," << c.x;
}

}  // namespace
