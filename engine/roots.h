// The zero of a function inside a bracket: the one root finder that the
// events (slack water, level crossings, rise and set, the moon's phases)
// refine their brackets with.
#pragma once
#include <cmath>

namespace roots {

// A zero of f in [a, b], where fa = f(a) and fb = f(b) have opposite signs
// (or one is zero): the Illinois variant of the false position, which keeps
// the bracket and converges superlinearly, with a bisection whenever an
// interpolated point would not shrink the bracket by half in two steps.
// Stops when the bracket is narrower than tolerance (the units of a and b)
// or f is exactly zero; returns the middle of the last bracket (within
// half the tolerance of the zero).
template <class F>
double refine_root(F&& f, double a, double fa, double b, double fb, double tolerance) {
  if (fa == 0) return a;
  if (fb == 0) return b;
  int side = 0;  // which end the last step replaced (-1 a, +1 b)
  double width = std::fabs(b - a);
  for (int iteration = 0; iteration < 200 && std::fabs(b - a) > tolerance; ++iteration) {
    double c = (a * fb - b * fa) / (fb - fa);
    // A point at or beyond an end, or a bracket that did not halve in the
    // last two steps: bisect.
    if (!(c > std::fmin(a, b) && c < std::fmax(a, b)) || (iteration % 2 == 1 && std::fabs(b - a) > 0.5 * width)) {
      c = 0.5 * (a + b);
    }
    if (iteration % 2 == 1) width = std::fabs(b - a);
    const double fc = f(c);
    if (fc == 0) return c;
    if ((fc < 0) == (fb < 0)) {
      b = c;
      fb = fc;
      if (side == +1) fa *= 0.5;  // a stayed twice: halve its weight
      side = +1;
    } else {
      a = c;
      fa = fc;
      if (side == -1) fb *= 0.5;
      side = -1;
    }
  }
  return 0.5 * (a + b);
}

}  // namespace roots
