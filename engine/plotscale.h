// The value scale of the character plot: a grid step from NICESTEP and the
// columns 9 to 79 that the values from V0 on take.
#pragma once
#include <cmath>

// A step of 1, 2 or 5 times a power of ten: 0.2, 0.5 or 1 times the power of
// ten at or below span, for a span whose leading digits are below 2, below 5,
// or 5 and above. About a tenth to a half of the span, so that a span shows
// five to ten grid steps.
double NICESTEP(double span);

// The value scale: columns 9 to 79 hold the values from V0 on, CPG columns
// to each grid step G.
struct PlotScale {
  double G = 1;
  int NG = 1;
  int CPG = 1;
  double S = 1;
  double V0 = 0;

  // The column of a value (V0 falls in column 9), as a double so that far
  // values stay comparable without overflow.
  double column(double v) const { return std::floor((v - V0) * S + 9.5); }
};

// The scale of a curve of span AB on either side of the level Z: grid step
// G = NICESTEP(2 AB), NG grid intervals covering Z - AB to Z + AB from the
// grid line V0 at or below Z - AB, CPG = floor(68 / NG) columns to each, S
// columns per unit. NG beyond 16 bits is failure 6, NG = 0 (a span that
// vanishes beside Z) failure 11, both at the plot scale's place.
PlotScale make_scale(double AB, double Z);
