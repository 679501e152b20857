// The sun and the moon seen from a place on the earth: their positions,
// the times they rise and set (upper limb on the horizon, standard
// refraction) and the moon's principal phases.
//
// The positions follow Meeus, "Astronomical Algorithms" (2nd ed., 1998):
// the sun by the low-precision solar coordinates of its chapter 25 (about
// 0.01 degree), the moon by the truncated lunar theory of chapter 47 (its
// tables 47.A and 47.B, about 10 arcseconds in longitude and 4 in latitude),
// nutation by the short series of chapter 22 and sidereal time by chapter
// 12. Times are Julian days: UT in and out; the positions take terrestrial
// time, delta_t_days gives the difference.
//
// Pure computation: arguments in, results out.
#pragma once
#include <vector>

namespace sky {

// A place: degrees north and east positive.
struct Place {
  double latitude = 0;
  double longitude = 0;
};

// Geocentric apparent position of date.
struct Position {
  double longitude = 0;    // ecliptic longitude, degrees in [0, 360)
  double latitude = 0;     // ecliptic latitude, degrees
  double ra = 0;           // right ascension, degrees in [0, 360)
  double dec = 0;          // declination, degrees
  double distance_km = 0;  // from the earth's centre
};

// Terrestrial time minus universal time, in days, at a Julian day (UT).
double delta_t_days(double jd_ut);

// The apparent positions at a Julian day of terrestrial time.
Position sun_position(double jd_tt);
Position moon_position(double jd_tt);

// The altitude of the body's upper limb above the horizon, in degrees,
// seen from the place at the Julian day (UT), with the parallax, the
// semidiameter and the 34 arcminutes of standard refraction at the horizon
// included: zero when the body rises or sets.
double sun_limb_altitude(const Place& place, double jd_ut);
double moon_limb_altitude(const Place& place, double jd_ut);

enum class SkyKind { Sunrise, Sunset, Moonrise, Moonset, NewMoon, FirstQuarter, FullMoon, LastQuarter };
// "sunrise", "sunset", "moonrise", "moonset", "new_moon", "first_quarter",
// "full_moon", "last_quarter".
const char* sky_kind_name(SkyKind kind);

struct SkyEvent {
  double jd = 0;  // UT
  SkyKind kind = SkyKind::Sunrise;
};

// The sunrises and sunsets (moonrises and moonsets) at the place in
// [jd_from, jd_to), in time order, each to a fraction of a second. A rise
// and a set closer together than a minute (the limb grazing the horizon)
// may be missed.
std::vector<SkyEvent> sun_rise_set(const Place& place, double jd_from, double jd_to);
std::vector<SkyEvent> moon_rise_set(const Place& place, double jd_from, double jd_to);

// The new moons, first quarters, full moons and last quarters in
// [jd_from, jd_to): the instants the moon's apparent longitude is 0, 90,
// 180 and 270 degrees ahead of the sun's.
std::vector<SkyEvent> moon_phases(double jd_from, double jd_to);

// Whether the sun's upper limb is above the horizon all the time from
// jd_from to jd_to (polar day), below it all the time (polar night), or
// neither.
enum class SunSpan { PolarDay, PolarNight, RisesOrSets };
SunSpan sun_span(const Place& place, double jd_from, double jd_to);

}  // namespace sky
