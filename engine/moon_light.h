// The moon's light seen from the earth: the fraction of its disc that the
// sun lights and how far it is through its month, by Meeus, "Astronomical
// Algorithms" (2nd ed.), chapter 48, on the positions of engine/sun_moon.
//
// Pure computation: arguments in, results out.
#pragma once

namespace sky {

struct MoonLight {
  double illuminated = 0;  // the lit fraction of the disc, 0 (new) to 1 (full)
  // The moon's ecliptic longitude less the sun's, degrees in [0, 360): 0 at
  // new moon, 90 first quarter, 180 full moon, 270 last quarter.
  double age_degrees = 0;
  bool waxing() const { return age_degrees < 180; }
};

// At a Julian day (UT).
MoonLight moon_light(double jd_ut);

// The phase in words: "new moon", "waxing crescent", "first quarter",
// "waxing gibbous", "full moon", "waning gibbous", "last quarter", "waning
// crescent"; a principal phase within 6 degrees (about half a day) of it.
const char* moon_phase_name(const MoonLight& light);

}  // namespace sky
