// The zero of a function inside a bracket: the one root finder that the
// events (slack water, level crossings, the extremes to the second, rise
// and set, the moon's phases) refine their brackets with.
#pragma once
#include <cmath>

namespace roots {

// A zero of f in [a, b], where fa = f(a) and fb = f(b) have opposite signs
// (or one is zero): the Illinois variant of the false position, which keeps
// the bracket and converges superlinearly on a smooth function, with a
// bisection whenever three steps have not halved the bracket (a kinked or
// flat function). Stops when the zero is bracketed within tolerance (the
// units of a and b), or f is exactly zero, and returns a point within the
// tolerance of the zero.
template <class F>
double refine_root(F&& f, double a, double fa, double b, double fb, double tolerance) {
  if (fa == 0) return a;
  if (fb == 0) return b;
  int side = 0;  // which end the last step replaced (-1 a, +1 b)
  double width = std::fabs(b - a), last = a;
  int since_halved = 0;
  for (int iteration = 0; iteration < 200; ++iteration) {
    double c = (a * fb - b * fa) / (fb - fa);
    const bool bisect = since_halved >= 3 || !(c > std::fmin(a, b) && c < std::fmax(a, b));
    if (bisect) c = 0.5 * (a + b);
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
    if (std::fabs(b - a) < tolerance) return 0.5 * (a + b);
    // Close to the zero the false position's points settle from one side:
    // when two of them are within the tolerance, a point the tolerance
    // beyond the last one, toward the zero, tells whether the zero is
    // between them; if not, it is the bracket's new end and the points
    // crawl (a flat function): the next step bisects.
    if (!bisect && iteration > 0 && std::fabs(c - last) < tolerance) {
      const double other = side == +1 ? a : b;
      const double q = c + std::copysign(tolerance, other - c);
      const double fq = f(q);
      if ((fq < 0) != (fc < 0) || fq == 0) return 0.5 * (c + q);
      if (side == +1) {
        b = q;
        fb = fq;
      } else {
        a = q;
        fa = fq;
      }
      since_halved = 3;  // the points crawl: bisect next
    }
    last = c;
    if (std::fabs(b - a) <= 0.5 * width) {
      width = std::fabs(b - a);
      since_halved = 0;
    } else {
      ++since_halved;
    }
  }
  return 0.5 * (a + b);
}

}  // namespace roots
