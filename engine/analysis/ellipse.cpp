// Ellipse parameters: the flow w = u + i v as two circles turning against
// each other, W+ e^{iV} + W- e^{-iV}.
#include "engine/analysis/ellipse.h"

#include <cmath>
#include <complex>

namespace analysis {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180;

double reduced(double degrees, double period) {
  double a = std::fmod(degrees, period);
  if (a < 0) a += period;
  return a;
}

}  // namespace

Ellipse ellipse_of(double au, double gu, double av, double gv) {
  using C = std::complex<double>;
  const C cu = std::polar(au, -gu * kDeg), cv = std::polar(av, -gv * kDeg);
  const C I(0, 1);
  const C plus = (cu + I * cv) / 2.0;                       // turning with V (counterclockwise)
  const C minus = (std::conj(cu) + I * std::conj(cv)) / 2.0;  // against it
  const double ep = std::arg(plus), em = std::arg(minus);
  Ellipse e;
  e.major = std::abs(plus) + std::abs(minus);
  e.minor = std::abs(plus) - std::abs(minus);
  double inclination = (ep + em) / 2 / kDeg;
  double phase = (em - ep) / 2 / kDeg;
  // The axis is a line: an inclination beyond [0, 180) is the other end,
  // reached half a cycle later.
  inclination = reduced(inclination, 360);
  if (inclination >= 180) {
    inclination -= 180;
    phase += 180;
  }
  e.inclination = inclination;
  e.phase = reduced(phase, 360);
  return e;
}

void components_of(const Ellipse& e, double& au, double& gu, double& av, double& gv) {
  using C = std::complex<double>;
  const double ap = (e.major + e.minor) / 2, am = (e.major - e.minor) / 2;
  const double inc = e.inclination * kDeg, g = e.phase * kDeg;
  // arg W+ = inc - g, arg W- = inc + g.
  const C plus = std::polar(ap, inc - g), minus = std::polar(am, inc + g);
  // cu = W+ + conj(W-), i cv = W+ - conj(W-).
  const C cu = plus + std::conj(minus);
  const C cv = (plus - std::conj(minus)) / C(0, 1);
  au = std::abs(cu);
  gu = reduced(-std::arg(cu) / kDeg, 360);
  av = std::abs(cv);
  gv = reduced(-std::arg(cv) / kDeg, 360);
}

}  // namespace analysis
