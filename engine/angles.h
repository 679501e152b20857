// Angle helpers of the harmonic arithmetic.
#pragma once
#include <cmath>

inline constexpr double kTwoPi = 6.283185307179586;
inline constexpr double kPi = 3.141592653589793;
inline constexpr double kHalfPi = 1.5707963267948966;
inline constexpr double kDegToRad = 0.017453292519943295;  // pi / 180

// x reduced to [0, 360) degrees.
double DEGNORM(double x);
// x reduced to [0, 2 pi) radians. Inline: the evaluation reduces one angle
// per constituent and instant.
inline double RADNORM(double x) { return x - std::floor(x / kTwoPi) * kTwoPi; }
// The arctangent of y / x with the quadrant from the sign of x, in
// (-pi/2, 3pi/2): fourth-quadrant angles come out negative.
double ARCTNR(double y, double x);
