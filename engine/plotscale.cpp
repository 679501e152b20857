/*
 * Turns a curve's half-span and level into round grid steps with a whole number of columns each,
 * so that grid lines fall evenly.
 */
#include "engine/plotscale.h"

#include <cmath>

#include "base/failure.h"
#include "base/format.h"
#include "base/places.h"

double NICESTEP(double span) {
  const double A = std::log(span) / std::log(static_cast<double>(10.0f));
  const double B = std::floor(A);
  // The leading digits, 1 up to 10: span 30 gives M = 3, scale 10, step 5.
  const double M = std::pow(10.0, A - B);
  const double scale = std::pow(10.0, B);
  if (M < 2) return scale * 0.2;
  if (M < 5) return scale * 0.5;
  return scale * 1.0;
}

PlotScale make_scale(double AB, double Z) {
  PlotScale sc;
  sc.G = NICESTEP(2 * AB);
  // For AB = 3, Z = 1: G = 1, NG = 2 + 1 + 4 = 7, CPG = 9, V0 = -2.
  sc.NG = con::to_int16(std::floor((AB - Z) / sc.G) + 1 + std::floor((AB + Z) / sc.G),
                        kPlacePlotScale);
  // A span vanishing beside Z0 loses the 1 above to rounding: no intervals
  // to divide the width by.
  if (sc.NG == 0) throw con::Failure(con::kDivisionByZero, kPlacePlotScale);
  sc.CPG = static_cast<int>(std::floor(static_cast<double>(68.0f) / sc.NG));
  sc.S = sc.CPG / sc.G;
  sc.V0 = std::floor((Z - AB) / sc.G) * sc.G;
  return sc;
}

