// The state of the harmonic engine: the element polynomials, the
// astronomical elements and lunar-orbit terms of the current interval, the
// constituents' speeds, node factors and equilibrium arguments, the station's
// factored amplitudes and phases, and the last evaluation's results.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "base/constituent_names.h"

struct Engine {
  // Element polynomials: ELCOEF[i][j], element i = 1..7, coefficient of D^(j-1).
  double ELCOEF[8][5] = {};
  // s, h, p, p1 (start of interval), N, omega, i (middle), radians.
  double ELEM[8] = {};
  // 1..7 rates of ELEM (rad/h); 8 xi, 9 nu, 10 nu', 11 nu'', 12 Qu, 13 R,
  // 14 I; 15..18 the K1 and K2 amplitude terms.
  double ASTRO[19] = {};
  double SINI = 0, RAINV = 0, QAINV = 0;

  // The constituents by number (the 64, then those beyond them): names,
  // speeds, node factors and equilibrium arguments; and for the station they
  // were prepared for (CONPREP) the factored amplitudes f.H and the phases.
  static constexpr int kSlots = sf::kAllConstituents + 1;
  std::array<std::string, kSlots> CNAME{};
  double SPEED[kSlots] = {};  // rad/h
  double FNODE[kSlots] = {};
  double EQARG[kSlots] = {};  // V0 + u, [0, 2 pi)
  double PHASE[kSlots] = {};  // EQARG - EPOCH in radians, not reduced
  double FAMP[kSlots] = {};   // FNODE times the station's AMP
  double SUMAMP = 0;
  int16_t INFLIST[17] = {};

  // Evaluation: time argument (hours after 0 h of DCUR) and results
  // HRES[1] value, [2] rate per hour, [3] acceleration per hour squared.
  double THRS = 0;
  double HRES[5] = {};
};
