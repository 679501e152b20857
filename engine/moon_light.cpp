/*
 * Turns the sun's and moon's positions at one instant into lit fraction and age; the phase name
 * follows from the age alone.
 */
#include "engine/moon_light.h"

#include <cmath>

#include "engine/sun_moon.h"

namespace sky {

namespace {

constexpr double kRad = 3.14159265358979323846 / 180.0;

}  // namespace

MoonLight moon_light(double jd_ut) {
  const double jd_tt = jd_ut + delta_t_days(jd_ut);
  const Position sun = sun_position(jd_tt), moon = moon_position(jd_tt);
  // The geocentric elongation (48.2), then the phase angle (48.3) and the lit
  // fraction (48.1).
  const double cos_psi = std::sin(sun.dec * kRad) * std::sin(moon.dec * kRad) +
                         std::cos(sun.dec * kRad) * std::cos(moon.dec * kRad) * std::cos((sun.ra - moon.ra) * kRad);
  // Rounding can carry the cosine just past 1, where acos would give NaN.
  const double psi = std::acos(std::fmax(-1.0, std::fmin(1.0, cos_psi)));
  // Near new moon psi is about 0 and the second argument negative: the angle nears 180 degrees,
  // the lit fraction 0.
  const double phase_angle =
      std::atan2(sun.distance_km * std::sin(psi), moon.distance_km - sun.distance_km * std::cos(psi));
  MoonLight light;
  light.illuminated = (1 + std::cos(phase_angle)) / 2;
  // fmod keeps its argument's sign, hence the added turns: moon 10, sun 350 gives 380, then 20.
  light.age_degrees = std::fmod(moon.longitude - sun.longitude + 720.0, 360.0);
  return light;
}

const char* moon_phase_name(const MoonLight& light) {
  const double a = light.age_degrees;
  constexpr double kNear = 6;
  // New moon straddles the wrap: 355 and 5 both match.
  if (a < kNear || a >= 360 - kNear) return "new moon";
  if (a < 90 - kNear) return "waxing crescent";
  if (a < 90 + kNear) return "first quarter";
  if (a < 180 - kNear) return "waxing gibbous";
  if (a < 180 + kNear) return "full moon";
  if (a < 270 - kNear) return "waning gibbous";
  if (a < 270 + kNear) return "last quarter";
  return "waning crescent";
}

}  // namespace sky
