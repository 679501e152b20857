// Constituent names of the harmonics databases to the engine's constituents.
#include "catalog/constituent_match.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "base/constituent_names.h"
#include "engine/astronomy.h"
#include "engine/constituents.h"
#include "engine/tables.h"

namespace catalog {

namespace {

constexpr double kRadToDeg = 57.29577951308232;
// A database constituent is the engine's when their speeds agree this well.
constexpr double kSpeedTolerance = 1e-6;  // degrees per hour

// Other spellings of the engine's constituents in harmonics databases
// (compared in upper case).
struct Synonym {
  std::string_view name;
  std::string_view engine_name;
};
constexpr Synonym kSynonyms[] = {
    {"LAM2", "LDA2"},       {"LAMBDA2", "LDA2"},      {"SIGMA1", "SIG1"},   {"SGM", "SIG1"},
    {"RHO", "RHO1"},        {"THETA1", "THE1"},       {"KJ2-IHO", "ETA2"},   {"EP2", "EPS2"},
    {"M2KS2", "M2(KS)2"},   {"2KMSN2", "2KM(SN)2"},   {"2MN8", "2(MN)8"},   {"2MS8", "2(MS)8"},
    {"2MLNS6", "2MNLS6"},   {"2SNMK2", "2SN(MK)2"},   {"3MSN10", "3MNS10"}, {"R3", "SK3"},
    {"ALP2", "ALPHA2"},
    // The table's OQ2 is O1 + Q1; the TCD file's OQ2 is another wave (and
    // fails the speed check), its OQ2-HORN and NOAA's OO2 this one.
    {"OQ2-HORN", "OQ2"},    {"OO2", "OQ2"},
};

// The engine's constituent of a name under one convention where the
// convention's wave of the name is not the engine's of that name.
struct Variant {
  Convention convention;
  std::string_view name;  // upper case
  std::string_view engine_name;
};
constexpr Variant kVariants[] = {
    // The IHO list's M1 has its own node factor and u, its PHI1 J1's.
    {Convention::Iho, "M1", "M1-IHO"},
    {Convention::Iho, "PHI1", "PHI1-IHO"},
};

// Angles added to the database's phases where a convention's wave of the
// name is the engine's with another phase constant.
struct Shift {
  Convention convention;
  std::string_view name;  // as the database spells it, upper case
  double degrees;
};
constexpr Shift kShifts[] = {
    // The TCD file's own KJ2 is the table's with the opposite sign, and its
    // KJ2-IHO the IHO list's eta2 with the opposite sign.
    {Convention::Noaa, "KJ2", 180},
    {Convention::Noaa, "KJ2-IHO", 180},
    // The IHO list's M3 is 3 T - 3 s + 3 h + 180 degrees.
    {Convention::Iho, "M3", 180},
};

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string format_number(const char* format, double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, v);
  return buffer;
}

const std::array<double, sf::kAllConstituents + 1>& speeds() {
  static const std::array<double, sf::kAllConstituents + 1> table = [] {
    // A station listing one constituent beyond the 64 has them all prepared.
    Station every;
    every.EXTRA.push_back(static_cast<int16_t>(sf::kAllConstituents));
    Engine e;
    LOADTBL(e);
    ASTROEL(e, 2451545.0);
    CONPREP(e, every);
    std::array<double, sf::kAllConstituents + 1> s{};
    for (int k = 1; k <= sf::kAllConstituents; ++k) s[static_cast<size_t>(k)] = e.SPEED[k] * kRadToDeg;
    return s;
  }();
  return table;
}

}  // namespace

double constituent_speed(int k) {
  if (k < 1 || k > sf::kAllConstituents) return std::nan("");
  return speeds()[static_cast<size_t>(k)];
}

ConstituentMatch match_constituent(std::string_view name, std::optional<double> speed, Convention convention) {
  ConstituentMatch m;
  if (convention == Convention::Engine) {
    const int own = sf::any_constituent_number(name);
    m.exact = own != 0;
    if (own == 0) {
      m.reason = "not in the constituent table";
      return m;
    }
    const double table = constituent_speed(own);
    if (speed && !(std::fabs(*speed - table) <= kSpeedTolerance)) {
      m.reason = "speed " + format_number("%.7f", *speed) + " deg/h, the table's " + std::string(name) + " " +
                 format_number("%.7f", table);
      m.exact = false;
      return m;
    }
    m.number = own;
    return m;
  }
  const std::string spelled = upper(name);
  int number = sf::any_constituent_number(spelled);
  m.exact = number != 0;
  for (const Variant& v : kVariants) {
    if (v.convention == convention && v.name == spelled) number = sf::any_constituent_number(v.engine_name);
  }
  if (number == 0) {
    for (const Synonym& s : kSynonyms) {
      if (s.name == spelled) {
        number = sf::any_constituent_number(s.engine_name);
        break;
      }
    }
  }
  if (number == 0) {
    m.reason = "not in the constituent table";
    return m;
  }
  for (const Shift& s : kShifts) {
    if (s.convention == convention && s.name == spelled) m.epoch_added = s.degrees;
  }
  // Written so that a speed that is not a number fails the check too.
  const double own = constituent_speed(number);
  if (speed && !(std::fabs(*speed - own) <= kSpeedTolerance)) {
    m.reason = "speed " + format_number("%.7f", *speed) + " deg/h, the table's " +
               std::string(sf::any_constituent_name(number)) + " " + format_number("%.7f", own);
    m.exact = false;
    return m;
  }
  m.number = number;
  return m;
}

}  // namespace catalog
