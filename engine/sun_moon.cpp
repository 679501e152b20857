#include "engine/sun_moon.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>

#include "engine/roots.h"

namespace sky {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRad = kPi / 180.0;
constexpr double kJ2000 = 2451545.0;
constexpr double kEarthRadiusKm = 6378.14;
constexpr double kMoonRadiusKm = 1737.4;
constexpr double kAuKm = 149597870.7;
constexpr double kSunRadiusKm = 696000.0;
// Refraction of a body on the horizon at standard pressure and temperature.
constexpr double kHorizonRefraction = 34.0 / 60.0;  // degrees
// Rise and set and the phases are refined to a hundredth of a second.
constexpr double kTolerance = 0.01 / 86400.0;  // days
// The rise-and-set scan never steps less than a minute.
constexpr double kSmallestStep = 1.0 / 1440.0;  // days

double reduce360(double degrees) {
  const double r = std::fmod(degrees, 360.0);
  return r < 0 ? r + 360.0 : r;
}

double reduce180(double degrees) {
  const double r = reduce360(degrees);
  return r >= 180.0 ? r - 360.0 : r;
}

double centuries(double jd_tt) { return (jd_tt - kJ2000) / 36525.0; }

// Nutation in longitude and obliquity (degrees), the short series.
struct Nutation {
  double longitude = 0;
  double obliquity = 0;
};

Nutation nutation(double T) {
  const double omega = (125.04452 - 1934.136261 * T) * kRad;
  const double L = (280.4665 + 36000.7698 * T) * kRad;
  const double Lm = (218.3165 + 481267.8813 * T) * kRad;
  return {(-17.20 * std::sin(omega) - 1.32 * std::sin(2 * L) - 0.23 * std::sin(2 * Lm) + 0.21 * std::sin(2 * omega)) /
              3600.0,
          (9.20 * std::cos(omega) + 0.57 * std::cos(2 * L) + 0.10 * std::cos(2 * Lm) - 0.09 * std::cos(2 * omega)) /
              3600.0};
}

double mean_obliquity(double T) {
  return 23.43929111 + (-46.8150 * T - 0.00059 * T * T + 0.001813 * T * T * T) / 3600.0;
}

// Ecliptic longitude and latitude to right ascension and declination.
void to_equatorial(Position& p, double obliquity) {
  const double l = p.longitude * kRad, b = p.latitude * kRad, e = obliquity * kRad;
  p.ra = reduce360(std::atan2(std::sin(l) * std::cos(e) - std::tan(b) * std::sin(e), std::cos(l)) / kRad);
  p.dec = std::asin(std::sin(b) * std::cos(e) + std::cos(b) * std::sin(e) * std::sin(l)) / kRad;
}

// Apparent sidereal time at Greenwich, degrees.
double sidereal_time(double jd_ut) {
  const double T = (jd_ut - kJ2000) / 36525.0;
  const double mean =
      280.46061837 + 360.98564736629 * (jd_ut - kJ2000) + 0.000387933 * T * T - T * T * T / 38710000.0;
  const Nutation n = nutation(T);
  return reduce360(mean + n.longitude * std::cos((mean_obliquity(T) + n.obliquity) * kRad));
}

// The lunar theory's periodic terms: multiples of D, M, M', F and the
// coefficients of the sine of longitude (1e-6 degree) and the cosine of
// distance (metres).
struct LongitudeTerm {
  signed char d, m, mp, f;
  double l, r;
};
constexpr LongitudeTerm kLongitudeTerms[] = {
    {0, 0, 1, 0, 6288774, -20905355}, {2, 0, -1, 0, 1274027, -3699111}, {2, 0, 0, 0, 658314, -2955968},
    {0, 0, 2, 0, 213618, -569925},    {0, 1, 0, 0, -185116, 48888},     {0, 0, 0, 2, -114332, -3149},
    {2, 0, -2, 0, 58793, 246158},     {2, -1, -1, 0, 57066, -152138},   {2, 0, 1, 0, 53322, -170733},
    {2, -1, 0, 0, 45758, -204586},    {0, 1, -1, 0, -40923, -129620},   {1, 0, 0, 0, -34720, 108743},
    {0, 1, 1, 0, -30383, 104755},     {2, 0, 0, -2, 15327, 10321},      {0, 0, 1, 2, -12528, 0},
    {0, 0, 1, -2, 10980, 79661},      {4, 0, -1, 0, 10675, -34782},     {0, 0, 3, 0, 10034, -23210},
    {4, 0, -2, 0, 8548, -21636},      {2, 1, -1, 0, -7888, 24208},      {2, 1, 0, 0, -6766, 30824},
    {1, 0, -1, 0, -5163, -8379},      {1, 1, 0, 0, 4987, -16675},       {2, -1, 1, 0, 4036, -12831},
    {2, 0, 2, 0, 3994, -10445},       {4, 0, 0, 0, 3861, -11650},       {2, 0, -3, 0, 3665, 14403},
    {0, 1, -2, 0, -2689, -7003},      {2, 0, -1, 2, -2602, 0},          {2, -1, -2, 0, 2390, 10056},
    {1, 0, 1, 0, -2348, 6322},        {2, -2, 0, 0, 2236, -9884},       {0, 1, 2, 0, -2120, 5751},
    {0, 2, 0, 0, -2069, 0},           {2, -2, -1, 0, 2048, -4950},      {2, 0, 1, -2, -1773, 4130},
    {2, 0, 0, 2, -1595, 0},           {4, -1, -1, 0, 1215, -3958},      {0, 0, 2, 2, -1110, 0},
    {3, 0, -1, 0, -892, 3258},        {2, 1, 1, 0, -810, 2616},         {4, -1, -2, 0, 759, -1897},
    {0, 2, -1, 0, -713, -2117},       {2, 2, -1, 0, -700, 2354},        {2, 1, -2, 0, 691, 0},
    {2, -1, 0, -2, 596, 0},           {4, 0, 1, 0, 549, -1423},         {0, 0, 4, 0, 537, -1117},
    {4, -1, 0, 0, 520, -1571},        {1, 0, -2, 0, -487, -1739},       {2, 1, 0, -2, -399, 0},
    {0, 0, 2, -2, -381, -4421},       {1, 1, 1, 0, 351, 0},             {3, 0, -2, 0, -340, 0},
    {4, 0, -3, 0, 330, 0},            {2, -1, 2, 0, 327, 0},            {0, 2, 1, 0, -323, 1165},
    {1, 1, -1, 0, 299, 0},            {2, 0, 3, 0, 294, 0},             {2, 0, -1, -2, 0, 8752},
};
// Multiples of D, M, M', F and the coefficient of the sine of latitude
// (1e-6 degree).
struct LatitudeTerm {
  signed char d, m, mp, f;
  double b;
};
constexpr LatitudeTerm kLatitudeTerms[] = {
    {0, 0, 0, 1, 5128122}, {0, 0, 1, 1, 280602}, {0, 0, 1, -1, 277693}, {2, 0, 0, -1, 173237},
    {2, 0, -1, 1, 55413},  {2, 0, -1, -1, 46271}, {2, 0, 0, 1, 32573},  {0, 0, 2, 1, 17198},
    {2, 0, 1, -1, 9266},   {0, 0, 2, -1, 8822},   {2, -1, 0, -1, 8216}, {2, 0, -2, -1, 4324},
    {2, 0, 1, 1, 4200},    {2, 1, 0, -1, -3359},  {2, -1, -1, 1, 2463}, {2, -1, 0, 1, 2211},
    {2, -1, -1, -1, 2065}, {0, 1, -1, -1, -1870}, {4, 0, -1, -1, 1828}, {0, 1, 0, 1, -1794},
    {0, 0, 0, 3, -1749},   {0, 1, -1, 1, -1565},  {1, 0, 0, 1, -1491},  {0, 1, 1, 1, -1475},
    {0, 1, 1, -1, -1410},  {0, 1, 0, -1, -1344},  {1, 0, 0, -1, -1335}, {0, 0, 3, 1, 1107},
    {4, 0, 0, -1, 1021},   {4, 0, -1, 1, 833},    {0, 0, 1, -3, 777},   {4, 0, -2, 1, 671},
    {2, 0, 0, -3, 607},    {2, 0, 2, -1, 596},    {2, -1, 1, -1, 491},  {2, 0, -2, 1, -451},
    {0, 0, 3, -1, 439},    {2, 0, 2, 1, 422},     {2, 0, -3, -1, 421},  {2, 1, -1, 1, -366},
    {2, 1, 0, 1, -351},    {4, 0, 0, 1, 331},     {2, -1, 1, 1, 315},   {2, -2, 0, -1, 302},
    {0, 0, 1, 3, -283},    {2, 1, 1, -1, -229},   {1, 1, 0, -1, 223},   {1, 1, 0, 1, 223},
    {0, 1, -2, -1, -220},  {2, 1, -1, -1, -220},  {1, 0, 1, 1, -185},   {2, -1, -2, -1, 181},
    {0, 1, 2, 1, -177},    {4, 0, -2, -1, 176},   {4, -1, -1, -1, 166}, {1, 0, 1, -1, -164},
    {4, 0, 1, -1, 132},    {1, 0, -1, -1, -119},  {4, -1, 0, -1, 115},  {2, -2, 0, 1, 107},
};

// The upper limb's altitude, from the geocentric position: parallax in
// altitude, semidiameter and refraction.
double limb_altitude(const Place& place, const Position& p, double jd_ut, double radius_km) {
  const double hour_angle = (sidereal_time(jd_ut) + place.longitude - p.ra) * kRad;
  const double lat = place.latitude * kRad, dec = p.dec * kRad;
  const double sin_h = std::sin(lat) * std::sin(dec) + std::cos(lat) * std::cos(dec) * std::cos(hour_angle);
  const double h = std::asin(std::clamp(sin_h, -1.0, 1.0));
  const double parallax = std::asin(kEarthRadiusKm / p.distance_km);
  const double semidiameter = std::asin(radius_km / p.distance_km);
  return (h - parallax * std::cos(h) + semidiameter) / kRad + kHorizonRefraction;
}

// The zeros of a limb altitude in [from, to). The altitude of a body
// changes by at most 15.04 cos(latitude) degrees an hour with the earth's
// turn, and by its own motion (own_motion, degrees an hour) more: about
// half a degree for the moon (a degree is taken), a twenty-fifth for the sun:
// a step of |altitude| over that rate cannot pass a zero, so the scan takes
// such steps (at least a minute) and refines each change of sign.
template <class Altitude>
std::vector<SkyEvent> rises_and_sets(const Place& place, double from, double to, Altitude altitude, SkyKind rise,
                                     SkyKind set, double own_motion) {
  const double rate = (15.05 * std::cos(place.latitude * kRad) + own_motion) * 24.0;  // degrees a day
  std::vector<SkyEvent> out;
  double t = from, f = altitude(from);
  while (t < to) {
    const double next = std::min(to, t + std::max(kSmallestStep, std::fabs(f) / rate));
    const double g = altitude(next);
    if ((f < 0) != (g < 0)) {
      const double at = roots::refine_root(altitude, t, f, next, g, kTolerance);
      if (at >= from && at < to) out.push_back({at, g > f ? rise : set});
    }
    t = next;
    f = g;
    if (next >= to) break;
  }
  return out;
}

}  // namespace

double delta_t_days(double jd_ut) {
  // The polynomials of Espenak and Meeus (2006) for the years they cover
  // near the present, else the long-term parabola.
  const double y = 2000.0 + (jd_ut - kJ2000) / 365.25;
  double seconds;
  if (y >= 2005 && y < 2050) {
    const double t = y - 2000;
    seconds = 62.92 + 0.32217 * t + 0.005589 * t * t;
  } else if (y >= 1986 && y < 2005) {
    const double t = y - 2000;
    seconds = 63.86 + t * (0.3345 + t * (-0.060374 + t * (0.0017275 + t * (0.000651814 + t * 0.00002373599))));
  } else if (y >= 1961 && y < 1986) {
    const double t = y - 1975;
    seconds = 45.45 + 1.067 * t - t * t / 260.0 - t * t * t / 718.0;
  } else if (y >= 1941 && y < 1961) {
    const double t = y - 1950;
    seconds = 29.07 + 0.407 * t - t * t / 233.0 + t * t * t / 2547.0;
  } else if (y >= 2050 && y < 2150) {
    const double u = (y - 1820) / 100.0;
    seconds = -20 + 32 * u * u - 0.5628 * (2150 - y);
  } else {
    const double u = (y - 1820) / 100.0;
    seconds = -20 + 32 * u * u;
  }
  return seconds / 86400.0;
}

Position sun_position(double jd_tt) {
  const double T = centuries(jd_tt);
  const double L0 = 280.46646 + 36000.76983 * T + 0.0003032 * T * T;
  const double M = (357.52911 + 35999.05029 * T - 0.0001537 * T * T) * kRad;
  const double e = 0.016708634 - 0.000042037 * T - 0.0000001267 * T * T;
  const double C = (1.914602 - 0.004817 * T - 0.000014 * T * T) * std::sin(M) +
                   (0.019993 - 0.000101 * T) * std::sin(2 * M) + 0.000289 * std::sin(3 * M);
  const double true_anomaly = M + C * kRad;
  const double R = 1.000001018 * (1 - e * e) / (1 + e * std::cos(true_anomaly));  // AU
  const double omega = (125.04 - 1934.136 * T) * kRad;
  Position p;
  p.longitude = reduce360(L0 + C - 0.00569 - 0.00478 * std::sin(omega));
  p.latitude = 0;
  p.distance_km = R * kAuKm;
  to_equatorial(p, mean_obliquity(T) + 0.00256 * std::cos(omega));
  return p;
}

Position moon_position(double jd_tt) {
  const double T = centuries(jd_tt);
  const double Lp = reduce360(218.3164477 + T * (481267.88123421 + T * (-0.0015786 + T * (1.0 / 538841.0 - T / 65194000.0))));
  const double D = reduce360(297.8501921 + T * (445267.1114034 + T * (-0.0018819 + T * (1.0 / 545868.0 - T / 113065000.0)))) * kRad;
  const double M = reduce360(357.5291092 + T * (35999.0502909 + T * (-0.0001536 + T / 24490000.0))) * kRad;
  const double Mp = reduce360(134.9633964 + T * (477198.8675055 + T * (0.0087414 + T * (1.0 / 69699.0 - T / 14712000.0)))) * kRad;
  const double F = reduce360(93.2720950 + T * (483202.0175233 + T * (-0.0036539 + T * (-1.0 / 3526000.0 + T / 863310000.0)))) * kRad;
  const double A1 = (119.75 + 131.849 * T) * kRad;
  const double A2 = (53.09 + 479264.290 * T) * kRad;
  const double A3 = (313.45 + 481266.484 * T) * kRad;
  const double E = 1.0 - 0.002516 * T - 0.0000074 * T * T;
  const double eccentricity[] = {1.0, E, E * E};

  // Each term's argument is a combination of small multiples of D, M, M'
  // and F: its sine and cosine come from products of the powers of
  // e^(iD), e^(iM), e^(iM'), e^(iF), four sines and cosines in all instead
  // of one pair a term.
  std::complex<double> pd[5], pm[5], pmp[9], pf[7];  // multiples 0..4, -2..2, -4..4, -3..3
  const auto powers = [](double angle, std::complex<double>* out, int lowest, int highest) {
    const std::complex<double> unit = std::polar(1.0, angle);
    out[-lowest] = 1.0;
    for (int k = 1; k <= highest; ++k) out[k - lowest] = out[k - 1 - lowest] * unit;
    for (int k = -1; k >= lowest; --k) out[k - lowest] = std::conj(out[-k - lowest]);
  };
  powers(D, pd, 0, 4);
  powers(M, pm, -2, 2);
  powers(Mp, pmp, -4, 4);
  powers(F, pf, -3, 3);
  const auto term = [&](int d, int m, int mp, int f) { return pd[d] * pm[m + 2] * pmp[mp + 4] * pf[f + 3]; };

  double sl = 0, sr = 0, sb = 0;
  for (const LongitudeTerm& t : kLongitudeTerms) {
    const std::complex<double> z = term(t.d, t.m, t.mp, t.f);
    const double k = eccentricity[std::abs(t.m)];
    sl += k * t.l * z.imag();
    sr += k * t.r * z.real();
  }
  for (const LatitudeTerm& t : kLatitudeTerms) sb += eccentricity[std::abs(t.m)] * t.b * term(t.d, t.m, t.mp, t.f).imag();
  const double Lpr = Lp * kRad;
  sl += 3958 * std::sin(A1) + 1962 * std::sin(Lpr - F) + 318 * std::sin(A2);
  sb += -2235 * std::sin(Lpr) + 382 * std::sin(A3) + 175 * std::sin(A1 - F) + 175 * std::sin(A1 + F) +
        127 * std::sin(Lpr - Mp) - 115 * std::sin(Lpr + Mp);

  const Nutation n = nutation(T);
  Position p;
  p.longitude = reduce360(Lp + sl / 1e6 + n.longitude);
  p.latitude = sb / 1e6;
  p.distance_km = 385000.56 + sr / 1000.0;
  to_equatorial(p, mean_obliquity(T) + n.obliquity);
  return p;
}

double sun_limb_altitude(const Place& place, double jd_ut) {
  return limb_altitude(place, sun_position(jd_ut + delta_t_days(jd_ut)), jd_ut, kSunRadiusKm);
}

double moon_limb_altitude(const Place& place, double jd_ut) {
  return limb_altitude(place, moon_position(jd_ut + delta_t_days(jd_ut)), jd_ut, kMoonRadiusKm);
}

const char* sky_kind_name(SkyKind kind) {
  switch (kind) {
    case SkyKind::Sunrise: return "sunrise";
    case SkyKind::Sunset: return "sunset";
    case SkyKind::Moonrise: return "moonrise";
    case SkyKind::Moonset: return "moonset";
    case SkyKind::NewMoon: return "new_moon";
    case SkyKind::FirstQuarter: return "first_quarter";
    case SkyKind::FullMoon: return "full_moon";
    case SkyKind::LastQuarter: break;
  }
  return "last_quarter";
}

std::vector<SkyEvent> sun_rise_set(const Place& place, double jd_from, double jd_to) {
  return rises_and_sets(
      place, jd_from, jd_to, [&](double jd) { return sun_limb_altitude(place, jd); }, SkyKind::Sunrise,
      SkyKind::Sunset, 0.1);
}

namespace {

// The moon's geocentric position over a stretch of time, from positions of
// the lunar theory every six hours interpolated by cubics through four of
// them (in rectangular coordinates, so that the right ascension's turn
// through 360 degrees does no harm): a hundredth of the theory's cost for
// a scan, and within a tenth of an arcsecond of it.
class MoonTrack {
 public:
  explicit MoonTrack(double jd_from) : origin_(std::floor(jd_from / kStep) * kStep - kStep) {}

  Position at(double jd_ut) {
    const double u = (jd_ut - origin_) / kStep;
    const auto i = static_cast<std::size_t>(std::max(1.0, std::floor(u)));
    const double x = u - static_cast<double>(i);  // in [0, 1) between nodes i and i + 1
    while (nodes_.size() < i + 3) {
      const double jd = origin_ + kStep * static_cast<double>(nodes_.size());
      const Position p = moon_position(jd + delta_t_days(jd));
      const double ra = p.ra * kRad, dec = p.dec * kRad;
      nodes_.push_back({p.distance_km * std::cos(dec) * std::cos(ra), p.distance_km * std::cos(dec) * std::sin(ra),
                        p.distance_km * std::sin(dec)});
    }
    // Lagrange weights for the nodes at -1, 0, 1, 2.
    const double w[4] = {-x * (x - 1) * (x - 2) / 6, (x + 1) * (x - 1) * (x - 2) / 2, -(x + 1) * x * (x - 2) / 2,
                         (x + 1) * x * (x - 1) / 6};
    double r[3] = {0, 0, 0};
    for (int k = 0; k < 4; ++k)
      for (int c = 0; c < 3; ++c) r[c] += w[k] * nodes_[i - 1 + static_cast<std::size_t>(k)][c];
    Position p;
    p.distance_km = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    p.ra = reduce360(std::atan2(r[1], r[0]) / kRad);
    p.dec = std::asin(r[2] / p.distance_km) / kRad;
    return p;
  }

 private:
  static constexpr double kStep = 0.25;  // days
  double origin_;
  std::vector<std::array<double, 3>> nodes_;
};

}  // namespace

std::vector<SkyEvent> moon_rise_set(const Place& place, double jd_from, double jd_to) {
  MoonTrack track(jd_from);
  return rises_and_sets(
      place, jd_from, jd_to, [&](double jd) { return limb_altitude(place, track.at(jd), jd, kMoonRadiusKm); },
      SkyKind::Moonrise, SkyKind::Moonset, 1.0);
}

std::vector<SkyEvent> moon_phases(double jd_from, double jd_to) {
  // The elongation grows by 11 to 15 degrees a day: a day's step meets each
  // quarter once, as a change of sign of the elongation less the quarter's
  // angle (taken within +-180 degrees).
  const auto elongation = [](double jd_ut) {
    const double tt = jd_ut + delta_t_days(jd_ut);
    return reduce360(moon_position(tt).longitude - sun_position(tt).longitude);
  };
  constexpr SkyKind kinds[] = {SkyKind::NewMoon, SkyKind::FirstQuarter, SkyKind::FullMoon, SkyKind::LastQuarter};
  std::vector<SkyEvent> out;
  double t = jd_from, e = elongation(t);
  while (t < jd_to) {
    const double next = t + 1.0;
    const double e_next = elongation(next);
    for (int q = 0; q < 4; ++q) {
      const double a = reduce180(e - 90.0 * q), b = reduce180(e_next - 90.0 * q);
      if (a < 0 && b >= 0 && b - a < 90.0) {
        const auto off = [&](double jd) { return reduce180(elongation(jd) - 90.0 * q); };
        const double at = roots::refine_root(off, t, a, next, b, kTolerance);
        if (at >= jd_from && at < jd_to) out.push_back({at, kinds[q]});
      }
    }
    t = next;
    e = e_next;
  }
  std::sort(out.begin(), out.end(), [](const SkyEvent& x, const SkyEvent& y) { return x.jd < y.jd; });
  return out;
}

SunSpan sun_span(const Place& place, double jd_from, double jd_to) {
  if (!sun_rise_set(place, jd_from, jd_to).empty()) return SunSpan::RisesOrSets;
  return sun_limb_altitude(place, jd_from) > 0 ? SunSpan::PolarDay : SunSpan::PolarNight;
}

}  // namespace sky
