// The speeds, node factors and equilibrium arguments of the 64 constituents
// and of those beyond them for the interval of the last ASTROEL, and the station's factored amplitudes
// and phases.
#include "engine/constituents.h"

#include <cmath>
#include <initializer_list>
#include <iterator>
#include <string_view>

#include "base/constituent_names.h"

#include "engine/angles.h"

namespace {

constexpr double kTRate = 0.2617993877991494;  // pi / 12: 15 degrees per hour

// Node factor of a constituent, as a product of the basic factors.
enum class Node {
  One,
  M2, M2sq, M2cube, M2pow4, M2pow1_5,
  O1, O1sq, OO1, J1, MM, MF, K1, K2,
  M2K1, M2sqK1, M2O1, M2K2, M2sqK2, K1J1, O1P1,
  O1Qa,  // M1: f(O1) / Qa
  M2Ra,  // L2: f(M2) / Ra
};

// One row of the constituent table: V as coefficients of T, s, h, p, p1 and a
// constant in degrees; u as coefficients of xi, nu, nu', nu'', Qu, R; f.
struct Constituent {
  signed char T, s, h, p, p1;
  short deg;
  signed char xi, nu, nu1, nu2, Qu, R;
  Node f;
};

// clang-format off
constexpr Constituent kTable[65] = {
    {},
    //  T   s   h   p  p1   deg    xi  nu nu' nu'' Qu  R
    { 2, -2,  2,  0,  0,    0,    2, -2,  0,  0,  0,  0, Node::M2},       //  1 M2
    { 2,  0,  0,  0,  0,    0,    0,  0,  0,  0,  0,  0, Node::One},      //  2 S2
    { 2, -3,  2,  1,  0,    0,    2, -2,  0,  0,  0,  0, Node::M2},       //  3 N2
    { 1,  0,  1,  0,  0,  -90,    0,  0, -1,  0,  0,  0, Node::K1},       //  4 K1
    { 4, -4,  4,  0,  0,    0,    4, -4,  0,  0,  0,  0, Node::M2sq},     //  5 M4
    { 1, -2,  1,  0,  0,   90,    2, -1,  0,  0,  0,  0, Node::O1},       //  6 O1
    { 6, -6,  6,  0,  0,    0,    6, -6,  0,  0,  0,  0, Node::M2cube},   //  7 M6
    { 3, -2,  3,  0,  0,  -90,    2, -2, -1,  0,  0,  0, Node::M2K1},     //  8 MK3
    { 4,  0,  0,  0,  0,    0,    0,  0,  0,  0,  0,  0, Node::One},      //  9 S4
    { 4, -5,  4,  1,  0,    0,    4, -4,  0,  0,  0,  0, Node::M2sq},     // 10 MN4
    { 2, -3,  4, -1,  0,    0,    2, -2,  0,  0,  0,  0, Node::M2},       // 11 NU2
    { 6,  0,  0,  0,  0,    0,    0,  0,  0,  0,  0,  0, Node::One},      // 12 S6
    { 2, -4,  4,  0,  0,    0,    2, -2,  0,  0,  0,  0, Node::M2},       // 13 MU2
    { 2, -4,  2,  2,  0,    0,    2, -2,  0,  0,  0,  0, Node::M2},       // 14 2N2
    { 1,  2,  1,  0,  0,  -90,   -2, -1,  0,  0,  0,  0, Node::OO1},      // 15 OO1
    { 2, -1,  0,  1,  0,  180,    2, -2,  0,  0,  0,  0, Node::M2},       // 16 LDA2
    { 1,  0,  0,  0,  0,    0,    0,  0,  0,  0,  0,  0, Node::One},      // 17 S1
    { 1, -1,  1,  1,  0,  -90,    0, -1,  0,  0, -1,  0, Node::O1Qa},     // 18 M1
    { 1,  1,  1, -1,  0,  -90,    0, -1,  0,  0,  0,  0, Node::J1},       // 19 J1
    { 0,  1,  0, -1,  0,    0,    0,  0,  0,  0,  0,  0, Node::MM},       // 20 MM
    { 0,  0,  2,  0,  0,    0,    0,  0,  0,  0,  0,  0, Node::One},      // 21 SSA
    { 0,  0,  1,  0,  0,    0,    0,  0,  0,  0,  0,  0, Node::One},      // 22 SA
    { 0,  2, -2,  0,  0,    0,   -2,  2,  0,  0,  0,  0, Node::M2},       // 23 MSF
    { 0,  2,  0,  0,  0,    0,   -2,  0,  0,  0,  0,  0, Node::MF},       // 24 MF
    { 1, -3,  3, -1,  0,   90,    2, -1,  0,  0,  0,  0, Node::O1},       // 25 RHO1
    { 1, -3,  1,  1,  0,   90,    2, -1,  0,  0,  0,  0, Node::O1},       // 26 Q1
    { 2,  0, -1,  0,  1,    0,    0,  0,  0,  0,  0,  0, Node::One},      // 27 T2
    { 2,  0,  1,  0, -1,  180,    0,  0,  0,  0,  0,  0, Node::One},      // 28 R2
    { 1, -4,  1,  2,  0,   90,    2, -1,  0,  0,  0,  0, Node::O1},       // 29 2Q1
    { 1,  0, -1,  0,  0,   90,    0,  0,  0,  0,  0,  0, Node::One},      // 30 P1
    { 2,  2, -2,  0,  0,    0,   -2,  2,  0,  0,  0,  0, Node::M2},       // 31 2SM2
    { 3, -3,  3,  0,  0,    0,    3, -3,  0,  0,  0,  0, Node::M2pow1_5}, // 32 M3
    { 2, -1,  2, -1,  0,  180,    2, -2,  0,  0,  0, -1, Node::M2Ra},     // 33 L2
    { 3, -4,  3,  0,  0,   90,    4, -4,  1,  0,  0,  0, Node::M2sqK1},   // 34 2MK3
    { 2,  0,  2,  0,  0,    0,    0,  0,  0, -2,  0,  0, Node::K2},       // 35 K2
    { 8, -8,  8,  0,  0,    0,    8, -8,  0,  0,  0,  0, Node::M2pow4},   // 36 M8
    { 4, -2,  2,  0,  0,    0,    2, -2,  0,  0,  0,  0, Node::M2},       // 37 MS4
    { 1, -4,  3,  0,  0,   90,    2, -1,  0,  0,  0,  0, Node::O1},       // 38 SIG1
    { 1, -2,  3,  0,  0,  -90,    0, -1,  0,  0,  0,  0, Node::J1},       // 39 MP1
    { 1, -1,  1,  1,  0,  -90,    0, -1,  0,  0,  0,  0, Node::M2O1},     // 40 NO1
    { 1, -1,  3, -1,  0,  -90,    0, -1,  0,  0,  0,  0, Node::J1},       // 41 CHI1
    { 1,  0, -2,  0,  1,   90,    0,  0,  0,  0,  0,  0, Node::One},      // 42 PI1
    { 1,  0,  2,  0, -1,  -90,    0,  0,  0,  0,  0,  0, Node::One},      // 43 PSI1
    { 1,  0,  3,  0,  0,  -90,    0,  0,  0,  0,  0,  0, Node::One},      // 44 PHI1
    { 1,  1, -1,  1,  0,  -90,    0, -1,  0,  0,  0,  0, Node::J1},       // 45 THE1
    { 1,  2, -1,  0,  0,  -90,    0, -1,  0,  0,  0,  0, Node::J1},       // 46 SO1
    { 2, -5,  2,  1,  0,  180,    4, -2,  0,  0,  0,  0, Node::O1sq},     // 47 OQ2 = O1 + Q1
    { 2, -5,  4,  1,  0,    0,    4, -4,  0,  0,  0,  0, Node::M2sq},     // 48 MNS2
    { 2, -2,  0,  0,  0,  180,    2, -1,  0,  0,  0,  0, Node::O1P1},     // 49 OP2
    { 2, -2,  4,  0,  0,    0,    2, -2,  0, -2,  0,  0, Node::M2K2},     // 50 MKS2
    { 2,  1,  0, -1,  0,    0,    0,  0,  0,  0,  0,  0, Node::M2sq},     // 51 MSN2
    { 2,  1,  2, -1,  0, -180,    0, -1, -1,  0,  0,  0, Node::K1J1},     // 52 KJ2
    { 3, -4,  3,  0,  0,   90,    4, -3,  0,  0,  0,  0, Node::M2O1},     // 53 MO3
    { 3, -2,  1,  0,  0,   90,    2, -1,  0,  0,  0,  0, Node::O1},       // 54 SO3
    { 3,  0,  1,  0,  0,  -90,    0,  0, -1,  0,  0,  0, Node::K1},       // 55 SK3
    { 4, -3,  2,  1,  0,    0,    2, -2,  0,  0,  0,  0, Node::M2},       // 56 SN4
    { 4, -2,  4,  0,  0,    0,    2, -2,  0, -2,  0,  0, Node::M2K2},     // 57 MK4
    { 4,  0,  2,  0,  0,    0,    0,  0,  0, -2,  0,  0, Node::K2},       // 58 SK4
    { 6, -7,  6,  1,  0,    0,    6, -6,  0,  0,  0,  0, Node::M2cube},   // 59 2MN6
    { 6, -5,  4,  1,  0,    0,    4, -4,  0,  0,  0,  0, Node::M2sq},     // 60 MSN6
    { 6, -4,  4,  0,  0,    0,    4, -4,  0,  0,  0,  0, Node::M2sq},     // 61 2MS6
    { 6, -4,  6,  0,  0,    0,    4, -4,  0, -2,  0,  0, Node::M2sqK2},   // 62 2MK6
    { 6, -2,  2,  0,  0,    0,    2, -2,  0,  0,  0,  0, Node::M2},       // 63 2SM6
    { 6, -2,  4,  0,  0,    0,    2, -2,  0, -2,  0,  0, Node::M2K2},     // 64 MSK6
};
// clang-format on

// The basic node factors of the interval (Schureman's formulas for the
// lunar constituents; K1 and K2 from their combined and mean amplitude terms).
struct NodeFactors {
  double M2, O1, OO1, J1, MM, MF, K1, K2, P1, Qa, Ra;
};

NodeFactors node_factors(const Engine& e) {
  const double I = e.ASTRO[14];
  const double w = e.ELEM[6];
  const double i = e.ELEM[7];
  const double sinI = e.SINI;
  const double sini2 = std::sin(i) * std::sin(i);
  const double cosi2 = std::cos(i / 2);
  const double cosi2_4 = std::pow(cosi2, 4);
  const double sinw = std::sin(w);
  NodeFactors n{};
  n.M2 = std::pow(std::cos(I / 2) / (cosi2 * std::cos(w / 2)), 4);
  n.O1 = sinI * std::pow(std::cos(I / 2), 2) / (sinw * std::pow(std::cos(w / 2), 2) * cosi2_4);
  n.OO1 = sinI * std::pow(std::sin(I / 2), 2) / (sinw * std::pow(std::sin(w / 2), 2) * cosi2_4);
  n.J1 = std::sin(2 * I) / (std::sin(2 * w) * (1 - 1.5 * sini2));
  n.MM = (2.0 / 3.0 - sinI * sinI) / ((2.0 / 3.0 - sinw * sinw) * (1 - 1.5 * sini2));
  n.MF = sinI * sinI / (sinw * sinw * cosi2_4);
  n.K1 = e.ASTRO[15] / e.ASTRO[16];
  n.K2 = e.ASTRO[17] / e.ASTRO[18];
  n.P1 = 1;
  n.Qa = e.QAINV;
  n.Ra = e.RAINV;
  return n;
}

double node_factor(Node f, const NodeFactors& n) {
  switch (f) {
    case Node::One: return 1;
    case Node::M2: return n.M2;
    case Node::M2sq: return n.M2 * n.M2;
    case Node::M2cube: return n.M2 * n.M2 * n.M2;
    case Node::M2pow4: return n.M2 * n.M2 * n.M2 * n.M2;
    case Node::M2pow1_5: return std::pow(n.M2, 1.5);
    case Node::O1: return n.O1;
    case Node::O1sq: return n.O1 * n.O1;
    case Node::OO1: return n.OO1;
    case Node::J1: return n.J1;
    case Node::MM: return n.MM;
    case Node::MF: return n.MF;
    case Node::K1: return n.K1;
    case Node::K2: return n.K2;
    case Node::M2K1: return n.M2 * n.K1;
    case Node::M2sqK1: return n.M2 * n.M2 * n.K1;
    case Node::M2O1: return n.M2 * n.O1;
    case Node::M2K2: return n.M2 * n.K2;
    case Node::M2sqK2: return n.M2 * n.M2 * n.K2;
    case Node::K1J1: return n.K1 * n.J1;
    case Node::O1P1: return n.O1 * n.P1;
    case Node::O1Qa: return n.O1 * n.Qa;
    case Node::M2Ra: return n.M2 * n.Ra;
  }
  return 1;
}


// The constituents beyond the 64. Each is a wave of its own (its Doodson
// numbers: V as coefficients of T, s, h, p, p1 and a constant; u as
// coefficients of xi, nu, nu', nu'', Qu, R) or a compound of the 64's waves
// (V and u the sums of its components' times their multipliers, f the
// product of their node factors, each to the multiplier's magnitude). The
// node factor is a product of powers of the basic factors.
struct Wave {
  std::string_view name;
  int T, s, h, p, p1, deg;
  int xi, nu, nu1, nu2, Qu, R;
  int fM2, fO1, fK1, fK2, fRa, fMM, fJ1;  // exponents of f(M2), f(O1), f(K1), f(K2), 1/Ra, f(MM), f(J1)
  // Or a node factor and u of a formula of its own, f sin u and f cos u, from
  // the IHO list (Annex A of its constituent list).
  enum class Own { None, M1, Eta2, Gamma2, Alpha2 } own = Own::None;
  int fOO1 = 0;  // exponent of f(OO1)
};

// The IHO list's f sin u and f cos u of a wave with a formula of its own,
// from the longitudes of the moon's node N and perigee p and of the solar
// perigee p1 (radians).
void own_node(Wave::Own own, double N, double p, double p1, double& fsin, double& fcos) {
  switch (own) {
    case Wave::Own::M1:
      fsin = std::sin(p) + 0.2 * std::sin(p - N);
      fcos = 2 * (std::cos(p) + 0.2 * std::cos(p - N));
      return;
    case Wave::Own::Eta2:
      fsin = -0.439 * std::sin(N);
      fcos = 1 + 0.439 * std::cos(N);
      return;
    case Wave::Own::Gamma2:
      fsin = 0.147 * std::sin(2 * (N - p));
      fcos = 1 + 0.147 * std::cos(2 * (N - p));
      return;
    case Wave::Own::Alpha2:
      fsin = -0.0446 * std::sin(p - p1);
      fcos = 1 - 0.0446 * std::cos(p - p1);
      return;
    case Wave::Own::None: break;
  }
  fsin = 0;
  fcos = 1;
}

// The components, as the table of 64 has them.
constexpr Wave kM2{"M2", 2, -2, 2, 0, 0, 0, 2, -2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0};
constexpr Wave kS2{"S2", 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr Wave kN2{"N2", 2, -3, 2, 1, 0, 0, 2, -2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0};
constexpr Wave kK1{"K1", 1, 0, 1, 0, 0, -90, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
constexpr Wave kK2{"K2", 2, 0, 2, 0, 0, 0, 0, 0, 0, -2, 0, 0, 0, 0, 0, 1, 0, 0, 0};
constexpr Wave kO1{"O1", 1, -2, 1, 0, 0, 90, 2, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
constexpr Wave kP1{"P1", 1, 0, -1, 0, 0, 90, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr Wave kL2{"L2", 2, -1, 2, -1, 0, 180, 2, -2, 0, 0, 0, -1, 1, 0, 0, 0, 1, 0, 0};
constexpr Wave kT2{"T2", 2, 0, -1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr Wave kR2{"R2", 2, 0, 1, 0, -1, 180, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

struct Part {
  const Wave& wave;
  int times;
};

constexpr Wave compound(std::string_view name, std::initializer_list<Part> parts) {
  Wave w{name, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, Wave::Own::None};
  for (const Part& c : parts) {
    const Wave& a = c.wave;
    const int k = c.times, m = k < 0 ? -k : k;
    w.T += k * a.T, w.s += k * a.s, w.h += k * a.h, w.p += k * a.p, w.p1 += k * a.p1, w.deg += k * a.deg;
    w.xi += k * a.xi, w.nu += k * a.nu, w.nu1 += k * a.nu1, w.nu2 += k * a.nu2, w.Qu += k * a.Qu, w.R += k * a.R;
    w.fM2 += m * a.fM2, w.fO1 += m * a.fO1, w.fK1 += m * a.fK1, w.fK2 += m * a.fK2, w.fRa += m * a.fRa,
        w.fMM += m * a.fMM, w.fJ1 += m * a.fJ1, w.fOO1 += m * a.fOO1;
  }
  return w;
}

// clang-format off
constexpr Wave kMore[] = {
    //          T   s   h   p  p1  deg   xi  nu nu' nu'' Qu  R   fM2 fO1 fK1 fK2 fRa fMM fJ1
    {"3L2",     2, -1,  2,  0,  0,   0,   2, -2,  0,  0,  0, -1,   1,  0,  0,  0,  1,  0,  0},
    compound("3N2", {{kM2, 1}, {kK2, 1}, {kS2, -1}}),  // TICON's name of a wave at MKS2's speed
    {"MA2",     2, -2,  1,  0,  0,   0,   0,  0,  0,  0,  0,  0,   0,  0,  0,  0,  0,  0,  0},
    {"MB2",     2, -2,  3,  0,  0,   0,   0,  0,  0,  0,  0,  0,   0,  0,  0,  0,  0,  0,  0},
    {"MSQM",    0,  4, -2,  0,  0,   0,  -2,  2,  0,  0,  0,  0,   1,  0,  0,  0,  0,  0,  0},
    {"MTM",     0,  3,  0, -1,  0,   0,   0,  0,  0,  0,  0,  0,   0,  0,  0,  0,  0,  1,  0},
    {"S3",      3,  0,  0,  0,  0, 180,   0,  0,  0,  0,  0,  0,   0,  0,  0,  0,  0,  0,  0},
    {"T3",      3,  0, -1,  0,  0,   0,   0,  0,  0,  0,  0,  0,   0,  0,  0,  0,  0,  0,  0},
    {"EPS2",    2, -5,  4,  1,  0,   0,   2, -2,  0,  0,  0,  0,   1,  0,  0,  0,  0,  0,  0},
    {"ALPHA2",  2, -2,  1,  0,  1, 180,   0,  0,  0,  0,  0,  0,   0,  0,  0,  0,  0,  0,  0, Wave::Own::Alpha2},
    {"GAMMA2",  2, -2,  0,  2,  0, 180,   0,  0,  0,  0,  0,  0,   0,  0,  0,  0,  0,  0,  0, Wave::Own::Gamma2},
    {"ETA2",    2,  1,  2, -1,  0,   0,   0,  0,  0,  0,  0,  0,   0,  0,  0,  0,  0,  0,  0, Wave::Own::Eta2},
    {"TAU1",    1, -2,  3,  0,  0, -90,   0,  0, -1,  0,  0,  0,   0,  0,  1,  0,  0,  0,  0},
    {"M(KS)2",  2, -2,  3,  0, -1,   0,   2, -2,  0, -2,  0,  0,   1,  0,  0,  1,  0,  0,  0},
    {"M1-IHO",  1, -1,  1,  1,  0, -90,   0,  0,  0,  0,  0,  0,   0,  0,  0,  0,  0,  0,  0, Wave::Own::M1},
    {"PHI1-IHO", 1, 0,  3,  0,  0, -90,   0, -1,  0,  0,  0,  0,   0,  0,  0,  0,  0,  0,  1},
    compound("N4", {{kN2, 2}}),
    compound("NO3", {{kN2, 1}, {kO1, 1}}),
    compound("SKM2", {{kS2, 1}, {kK2, 1}, {kM2, -1}}),
    compound("SL4", {{kS2, 1}, {kL2, 1}}),
    compound("ML4", {{kM2, 1}, {kL2, 1}}),
    compound("MLN2S2", {{kM2, 1}, {kL2, 1}, {kN2, 1}, {kS2, -2}}),
    compound("2ML2S2", {{kM2, 2}, {kL2, 1}, {kS2, -2}}),
    compound("2MS2K2", {{kM2, 2}, {kS2, 1}, {kK2, -2}}),
    compound("MKL2S2", {{kM2, 1}, {kK2, 1}, {kL2, 1}, {kS2, -2}}),
    compound("M2(KS)2", {{kM2, 1}, {kK2, 2}, {kS2, -2}}),
    compound("2KM(SN)2", {{kK2, 2}, {kM2, 1}, {kS2, -1}, {kN2, -1}}),
    compound("2SN(MK)2", {{kS2, 2}, {kN2, 1}, {kM2, -1}, {kK2, -1}}),
    compound("2NS2", {{kN2, 2}, {kS2, -1}}),
    compound("2PO1", {{kP1, 2}, {kO1, -1}}),
    compound("TK1", {{kT2, 1}, {kK1, -1}}),
    compound("KP1", {{kK2, 1}, {kP1, -1}}),
    compound("RP1", {{kR2, 1}, {kP1, -1}}),
    compound("2MLS4", {{kM2, 2}, {kL2, 1}, {kS2, -1}}),
    compound("3MS4", {{kM2, 3}, {kS2, -1}}),
    compound("2MK5", {{kM2, 2}, {kK1, 1}}),
    compound("2MO5", {{kM2, 2}, {kO1, 1}}),
    compound("2MP5", {{kM2, 2}, {kP1, 1}}),
    compound("3MP5", {{kM2, 3}, {kP1, -1}}),
    compound("MNK5", {{kM2, 1}, {kN2, 1}, {kK1, 1}}),
    compound("MNO5", {{kM2, 1}, {kN2, 1}, {kO1, 1}}),
    compound("MSK5", {{kM2, 1}, {kS2, 1}, {kK1, 1}}),
    compound("3KM5", {{kK2, 1}, {kK1, 1}, {kM2, 1}}),
    compound("2SK5", {{kS2, 2}, {kK1, 1}}),
    compound("2NM6", {{kN2, 2}, {kM2, 1}}),
    compound("2NMLS6", {{kN2, 2}, {kM2, 1}, {kL2, 1}, {kS2, -1}}),
    compound("2MNLS6", {{kM2, 2}, {kN2, 1}, {kL2, 1}, {kS2, -1}}),
    compound("3MLS6", {{kM2, 3}, {kL2, 1}, {kS2, -1}}),
    compound("MSL6", {{kM2, 1}, {kS2, 1}, {kL2, 1}}),
    compound("2ML6", {{kM2, 2}, {kL2, 1}}),
    compound("2MNO7", {{kM2, 2}, {kN2, 1}, {kO1, 1}}),
    compound("2NMK7", {{kN2, 2}, {kM2, 1}, {kK1, 1}}),
    compound("2MSO7", {{kM2, 2}, {kS2, 1}, {kO1, 1}}),
    compound("MSKO7", {{kM2, 1}, {kS2, 1}, {kK2, 1}, {kO1, 1}}),
    compound("3MK7", {{kM2, 3}, {kK1, 1}}),
    compound("2MSN8", {{kM2, 2}, {kS2, 1}, {kN2, 1}}),
    compound("2(MS)8", {{kM2, 2}, {kS2, 2}}),
    compound("2(MN)8", {{kM2, 2}, {kN2, 2}}),
    compound("2MSL8", {{kM2, 2}, {kS2, 1}, {kL2, 1}}),
    compound("4MLS8", {{kM2, 4}, {kL2, 1}, {kS2, -1}}),
    compound("3ML8", {{kM2, 3}, {kL2, 1}}),
    compound("3MK8", {{kM2, 3}, {kK2, 1}}),
    compound("2MSK8", {{kM2, 2}, {kS2, 1}, {kK2, 1}}),
    compound("3MN8", {{kM2, 3}, {kN2, 1}}),
    compound("3MS8", {{kM2, 3}, {kS2, 1}}),
    compound("2M2NK9", {{kM2, 2}, {kN2, 2}, {kK1, 1}}),
    compound("3MNK9", {{kM2, 3}, {kN2, 1}, {kK1, 1}}),
    compound("4MK9", {{kM2, 4}, {kK1, 1}}),
    compound("3MSK9", {{kM2, 3}, {kS2, 1}, {kK1, 1}}),
    compound("4MN10", {{kM2, 4}, {kN2, 1}}),
    compound("M10", {{kM2, 5}}),
    compound("3MNS10", {{kM2, 3}, {kN2, 1}, {kS2, 1}}),
    compound("4MS10", {{kM2, 4}, {kS2, 1}}),
    compound("3MSL10", {{kM2, 3}, {kS2, 1}, {kL2, 1}}),
    compound("3M2S10", {{kM2, 3}, {kS2, 2}}),
    compound("4MSK11", {{kM2, 4}, {kS2, 1}, {kK1, 1}}),
    compound("4MNS12", {{kM2, 4}, {kN2, 1}, {kS2, 1}}),
    compound("5MS12", {{kM2, 5}, {kS2, 1}}),
    compound("4MSL12", {{kM2, 4}, {kS2, 1}, {kL2, 1}}),
    compound("4M2S12", {{kM2, 4}, {kS2, 2}}),
    // The small lunar waves of the field's analysis programs' standard list:
    // MSM (s - 2h + p) with the node factor of MM; UPS1 (OO1 + s - p) with
    // OO1's f and u; BET1 (NO1 - 2h, the counterpart of CHI1 = NO1 + 2h)
    // with J1's; ALP1 (2Q1 - s + 2h - p) with O1's.
    //          T   s   h   p  p1  deg   xi  nu nu' nu'' Qu  R   fM2 fO1 fK1 fK2 fRa fMM fJ1
    {"MSM",     0,  1, -2,  1,  0,   0,   0,  0,  0,  0,  0,  0,   0,  0,  0,  0,  0,  1,  0},
    {"UPS1",    1,  3,  1, -1,  0, -90,  -2, -1,  0,  0,  0,  0,   0,  0,  0,  0,  0,  0,  0, Wave::Own::None, 1},
    {"BET1",    1, -1, -1,  1,  0, -90,   0, -1,  0,  0,  0,  0,   0,  0,  0,  0,  0,  0,  1},
    {"ALP1",    1, -5,  3,  1,  0,  90,   2, -1,  0,  0,  0,  0,   0,  1,  0,  0,  0,  0,  0},
};
// clang-format on

static_assert(std::size(kMore) == sf::kMoreConstituents);
constexpr bool names_agree() {
  for (int k = 0; k < sf::kMoreConstituents; ++k)
    if (kMore[k].name != sf::any_constituent_name(sf::kConstituents + 1 + k)) return false;
  return true;
}
static_assert(names_agree(), "the table beyond the 64 names its rows as base/constituent_names.h does");

double power(double x, int n) {
  double r = 1;
  for (int i = 0; i < (n < 0 ? -n : n); ++i) r *= x;
  return n < 0 ? 1 / r : r;
}

}  // namespace

void CONPREP(Engine& e, const Station& st) {
  const double T0 = RADNORM(12 * kTRate);  // pi: the mean sun's hour angle at 0 h
  const double s = e.ELEM[1], h = e.ELEM[2], p = e.ELEM[3], p1 = e.ELEM[4];
  const double xi = e.ASTRO[8], nu = e.ASTRO[9], nu1 = e.ASTRO[10], nu2 = e.ASTRO[11];
  const double Qu = e.ASTRO[12], R = e.ASTRO[13];

  for (int k = 1; k <= 64; ++k) {
    const Constituent& c = kTable[k];
    const double V0 = c.T * T0 + c.s * s + c.h * h + c.p * p + c.p1 * p1 + (c.deg / 90) * kHalfPi;
    const double u = c.xi * xi + c.nu * nu + c.nu1 * nu1 + c.nu2 * nu2 + c.Qu * Qu + c.R * R;
    e.EQARG[k] = V0 + u;
    e.SPEED[k] = c.T * kTRate + c.s * e.ASTRO[1] + c.h * e.ASTRO[2] + c.p * e.ASTRO[3] +
                 c.p1 * e.ASTRO[4];
  }
  for (int k = 1; k <= 64; ++k) e.EQARG[k] = RADNORM(e.EQARG[k]);

  const NodeFactors n = node_factors(e);
  for (int k = 1; k <= 64; ++k) e.FNODE[k] = node_factor(kTable[k].f, n);

  e.SUMAMP = 0;
  for (int k = 1; k <= 64; ++k) {
    e.FAMP[k] = e.FNODE[k] * st.AMP[k];
    e.PHASE[k] = e.EQARG[k] - st.EPOCH[k] * kDegToRad;
    e.SUMAMP += e.FAMP[k];
  }

  // The constituents beyond the 64, for a station that lists any: every
  // one's speed, node factor and equilibrium argument; f H and the phase of
  // those it lists.
  for (int j = 0; j < (st.EXTRA.empty() ? 0 : sf::kMoreConstituents); ++j) {
    const Wave& c = kMore[j];
    const int k = sf::kConstituents + 1 + j;
    const double V0 = c.T * T0 + c.s * s + c.h * h + c.p * p + c.p1 * p1 + (c.deg / 90) * kHalfPi;
    const double u = c.xi * xi + c.nu * nu + c.nu1 * nu1 + c.nu2 * nu2 + c.Qu * Qu + c.R * R;
    e.EQARG[k] = RADNORM(V0 + u);
    e.SPEED[k] = c.T * kTRate + c.s * e.ASTRO[1] + c.h * e.ASTRO[2] + c.p * e.ASTRO[3] + c.p1 * e.ASTRO[4];
    e.FNODE[k] = power(n.M2, c.fM2) * power(n.O1, c.fO1) * power(n.K1, c.fK1) * power(n.K2, c.fK2) *
                 power(n.Ra, c.fRa) * power(n.MM, c.fMM) * power(n.J1, c.fJ1) * power(n.OO1, c.fOO1);
    if (c.own != Wave::Own::None) {
      double fsin, fcos;
      own_node(c.own, e.ELEM[5], p, p1, fsin, fcos);
      e.FNODE[k] = std::sqrt(fsin * fsin + fcos * fcos);
      e.EQARG[k] = RADNORM(V0 + std::atan2(fsin, fcos));
    }
    e.FAMP[k] = 0;
    e.PHASE[k] = 0;
  }
  for (int16_t k : st.EXTRA) {
    if (k <= sf::kConstituents || k > sf::kAllConstituents) continue;
    e.FAMP[k] = e.FNODE[k] * st.AMP[k];
    e.PHASE[k] = e.EQARG[k] - st.EPOCH[k] * kDegToRad;
    e.SUMAMP += e.FAMP[k];
  }
  if (st.KTIDTYP == 2) e.SUMAMP = std::sqrt(e.SUMAMP);
}
