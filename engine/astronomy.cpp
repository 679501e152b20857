// The astronomical elements of the interval that begins at 0 h of the
// current date and the lunar-orbit terms derived from them.
#include "engine/astronomy.h"

#include <cmath>

#include "engine/angles.h"

// Ephemeris time minus universal time, in days, for JC Julian centuries after
// JD 2415020.0: a parabola from JC -11.7495 on, a second one before it.
double DELTAT(double JC) {
  const double kSwitch = static_cast<double>(-11.7495f);
  double seconds;
  if (JC > kSwitch) {
    const double t = JC + static_cast<double>(0.8f);
    seconds = static_cast<double>(25.5f) * t * t + static_cast<double>(-17.2f);
  } else {
    seconds = (static_cast<double>(44.3f) * JC - 13.263986984253279) *
                  (JC + static_cast<double>(9.52f)) +
              1850;
  }
  return seconds / 86400;
}

namespace {

// The elements of the interval at JD, those of the node node_days later.
void elements(Engine& e, double JD, double node_days) {
  for (int i = 1; i <= 7; ++i) e.ELEM[i] = e.ASTRO[i] = 0;

  double D = JD - 2415020;
  const double JC = D / 36525;
  D += DELTAT(JC);

  // Each element and its rate by Horner's rule: elements 1-4 at the start of
  // the interval, 5-7 at its middle.
  auto element = [&](int i, double at) {
    double E = 0, Rt = 0;
    for (int n = 4; n >= 2; --n) {
      E = e.ELCOEF[i][n] + E * at;
      Rt = (n - 1) * e.ELCOEF[i][n] + Rt * at;
    }
    E = e.ELCOEF[i][1] + E * at;
    e.ELEM[i] = DEGNORM(E);
    e.ASTRO[i] = Rt;
  };
  for (int i = 1; i <= 4; ++i) element(i, D);
  D += node_days;
  for (int i = 5; i <= 7; ++i) element(i, D);
  for (int i = 1; i <= 7; ++i) {
    e.ELEM[i] = e.ELEM[i] * kDegToRad;
    e.ASTRO[i] = e.ASTRO[i] * kDegToRad / 24;
  }

  // Lunar-orbit terms.
  const double N = e.ELEM[5], w = e.ELEM[6], i = e.ELEM[7], p = e.ELEM[3];
  const double cosI = std::cos(w) * std::cos(i) - std::sin(w) * std::sin(i) * std::cos(N);
  e.SINI = std::sqrt(1 - cosI * cosI);
  const double I = ARCTNR(e.SINI, cosI);
  e.ASTRO[14] = I;

  const double sinnu = std::sin(i) * std::sin(N) / e.SINI;
  const double cosnu = std::sqrt(1 - sinnu * sinnu);
  const double nu = ARCTNR(sinnu, cosnu);
  e.ASTRO[9] = nu;

  const double a = std::sin(w) * std::sin(N) / e.SINI;
  const double b = std::cos(N) * cosnu + std::sin(N) * std::cos(w) * sinnu;
  const double xi = N - ARCTNR(a, b);
  e.ASTRO[8] = xi;

  // Lunar and solar factors; the earth's eccentricity is a single-precision value.
  const double ecc_moon = 0.054900489;
  const double ecc_earth = static_cast<double>(0.01675104f);
  const double AL = 0.5 + 0.75 * ecc_moon * ecc_moon;
  const double AS = 0.2301 + 0.34515 * ecc_earth * ecc_earth;
  const double sini2 = std::sin(i) * std::sin(i);

  // K1.
  const double A1 = std::sin(2 * I) * AL;
  const double A2 = std::sin(2 * w) * AS;
  e.ASTRO[10] = ARCTNR(A1 * std::sin(nu), A1 * std::cos(nu) + A2);
  e.ASTRO[15] = std::sqrt(A1 * A1 + 2 * A1 * A2 * std::cos(nu) + A2 * A2);
  e.ASTRO[16] = std::sin(2 * w) * ((1 - 1.5 * sini2) * AL + AS);

  // K2.
  const double B1 = e.SINI * e.SINI * AL;
  const double B2 = std::sin(w) * std::sin(w) * AS;
  e.ASTRO[11] = ARCTNR(B1 * std::sin(2 * nu), B1 * std::cos(2 * nu) + B2) / 2;
  e.ASTRO[17] = std::sqrt(B1 * B1 + 2 * B1 * B2 * std::cos(2 * nu) + B2 * B2);
  e.ASTRO[18] = std::sin(w) * std::sin(w) * ((1 - 1.5 * sini2) * AL + AS);

  // L2 and M1.
  const double P = p - xi;
  const double sinhalf2 = std::pow(std::sin(I / 2), 2);
  const double coshalf2 = std::pow(std::cos(I / 2), 2);
  e.ASTRO[13] = ARCTNR(6 * sinhalf2 * std::sin(2 * P), coshalf2 - 6 * sinhalf2 * std::cos(2 * P));
  const double tau = std::tan(I / 2);
  e.RAINV = std::sqrt(1 - 12 * tau * tau * std::cos(2 * P) + 36 * std::pow(tau, 4));
  const double q = cosI / coshalf2;
  e.QAINV = std::sqrt(0.25 + 1.5 * q * std::cos(2 * P) + 2.25 * q * q);
  e.ASTRO[12] = ARCTNR(std::sin(2 * P), std::cos(2 * P) + 3 * q);
}

}  // namespace

void ASTROEL(Engine& e, double JD) { elements(e, JD, 15); }

void ASTROEL(Engine& e, double JD, double JD_node) { elements(e, JD, JD_node - JD); }
