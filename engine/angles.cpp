// Angle helpers: reduction to one turn in degrees and radians, and an
// arctangent of a quotient whose quadrant follows the sign of the denominator.
#include "engine/angles.h"

#include <cmath>

// x - floor(x / 360) * 360: negative angles are lifted into [0, 360).
double DEGNORM(double x) { return x - std::floor(x / 360.0) * 360.0; }

// RADNORM, x - floor(x / 2pi) * 2pi, is inline in the header: the evaluation
// reduces one angle per constituent and instant.

// atan(y / x) for x > 0, atan(y / x) + pi for x < 0, sgn(y) * pi/2 for x = 0.
// The result is left in (-pi/2, 3pi/2); callers rely on that range.
double ARCTNR(double y, double x) {
  if (x > 0) return std::atan(y / x);
  if (x < 0) return std::atan(y / x) + kPi;
  if (y > 0) return kPi / 2;
  if (y < 0) return -kPi / 2;
  return 0.0;
}
