// The engine's built-in tables.
#include "engine/tables.h"

#include "base/constituent_names.h"

namespace {

// The element polynomials, row by row: s, h, p, p1, N, omega, i; the
// coefficients of D^0..D^3 (degrees, per day, per day^2, per day^3).
constexpr double kElementTable[28] = {
    270.434164, 13.1763965268, -8.500E-13, +3.90E-20,     //
    279.696678, 0.9856473354, +2.267E-13, 0,              //
    334.329556, 0.1114040803, -7.739E-12, -2.60E-19,      //
    281.220833, 0.0000470684, +3.390E-13, +7.00E-20,      //
    259.183275, -0.0529539222, +1.557E-12, -5.00E-20,     //
    23.452294, -0.00000035626, -1.230E-15, +1.03E-20,     //
    5.1453964, 0, 0, 0};

// The constituents that inference may add.
constexpr int16_t kInferable[16] = {3, 11, 13, 14, 15, 16, 18, 19, 25, 26, 27, 28, 29, 30, 33, 35};

}  // namespace

void LOADTBL(Engine& e) {
  int n = 0;
  for (int i = 1; i <= 7; ++i)
    for (int j = 1; j <= 4; ++j) e.ELCOEF[i][j] = kElementTable[n++];
  for (int k = 1; k <= sf::kAllConstituents; ++k) e.CNAME[k] = std::string(sf::any_constituent_name(k));
  for (int k = 1; k <= 16; ++k) e.INFLIST[k] = kInferable[k - 1];
}
