// The table's names, their synonyms in the databases, and the speeds.
#include "catalog/constituent_match.h"

#include <cctype>
#include <string>

#include "engine/evaluation.h"

namespace catalog {

namespace {

constexpr double kRadToDeg = 57.29577951308232;

// Another spelling of a table constituent in harmonics databases, and the
// angle added to its epoch.
struct Synonym {
  std::string_view name;
  std::string_view table_name;
  double epoch_added;
};
constexpr Synonym kSynonyms[] = {
    {"LAM2", "LDA2", 0},   {"LAMBDA2", "LDA2", 0}, {"SIGMA1", "SIG1", 0},  {"RHO", "RHO1", 0},
    {"THETA1", "THE1", 0}, {"KP1", "PHI1", 0},     {"TK1", "PI1", 0},      {"EPS2", "MNS2", 0},
    {"KJ2-IHO", "KJ2", 0},
    // The table's OQ2 is O1 + Q1; the databases' OQ2 is another wave (and
    // fails the speed check), their OQ2-HORN this one.
    {"OQ2-HORN", "OQ2", 0},
};
// The databases' own KJ2 is the table's with the opposite sign.
constexpr double kOwnKJ2Added = 180;

}  // namespace

TableConstituent table_constituent(std::string_view name) {
  TableConstituent t;
  t.number = sf::constituent_number(name);
  t.exact = t.number != 0;
  if (t.number != 0 && name == "KJ2") t.epoch_added = kOwnKJ2Added;
  if (t.number != 0) return t;
  for (const Synonym& s : kSynonyms) {
    if (s.name == name) {
      t.number = sf::constituent_number(s.table_name);
      t.epoch_added = s.epoch_added;
      return t;
    }
  }
  return t;
}

TableConstituent table_constituent_any_case(std::string_view name) {
  TableConstituent t = table_constituent(name);
  if (t.number != 0) return t;
  std::string upper(name);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  t = table_constituent(upper);
  t.exact = false;
  return t;
}

// The speeds follow from the rates of the astronomical elements, which change
// by less than 1e-7 degrees per hour over centuries; those of 2000 serve.
const std::array<double, sf::kConstituents + 1>& table_speeds() {
  static const std::array<double, sf::kConstituents + 1> speeds = [] {
    Engine e;
    LOADTBL(e);
    ASTROEL(e, 2451545.0);
    CONPREP(e, Station{});
    std::array<double, sf::kConstituents + 1> s{};
    for (int k = 1; k <= sf::kConstituents; ++k) s[static_cast<size_t>(k)] = e.SPEED[k] * kRadToDeg;
    return s;
  }();
  return speeds;
}

}  // namespace catalog
