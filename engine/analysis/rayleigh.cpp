// The comparison table and the Rayleigh criterion.
#include "engine/analysis/rayleigh.h"

#include <cmath>

#include "base/constituent_names.h"
#include "engine/astronomy.h"
#include "engine/constituents.h"
#include "engine/engine_state.h"
#include "engine/tables.h"

namespace analysis {

namespace {

// Foreman (1977, Institute of Ocean Sciences, Pacific Marine Science Report
// 77-10), the standard constituents and the comparison constituent of each,
// as the field's programs apply them, in his order, by his names. His ALP2
// (H1) and GAM2 are the engine's ALPHA2 and GAMMA2. Two are not the
// engine's: his BET2 (H2) the engine does not define, and his OQ2 (2 T - 5 s +
// 2 h + 3 p) is another wave than the engine's OQ2 (O1 + Q1, 0.0000258 cph
// slower).
const std::vector<Comparison> kTable = {
    {"SA", "SSA", "SA"}, {"SSA", "", "SSA"}, {"MSM", "MM", "MSM"}, {"MM", "MSF", "MM"},
    {"MSF", "", "MSF"}, {"MF", "MSF", "MF"}, {"ALP1", "2Q1", "ALP1"}, {"2Q1", "Q1", "2Q1"},
    {"SIG1", "2Q1", "SIG1"}, {"Q1", "O1", "Q1"}, {"RHO1", "Q1", "RHO1"}, {"O1", "K1", "O1"},
    {"TAU1", "O1", "TAU1"}, {"BET1", "NO1", "BET1"}, {"NO1", "K1", "NO1"}, {"CHI1", "NO1", "CHI1"},
    {"PI1", "P1", "PI1"}, {"P1", "K1", "P1"}, {"S1", "K1", "S1"}, {"K1", "", "K1"},
    {"PSI1", "K1", "PSI1"}, {"PHI1", "K1", "PHI1"}, {"THE1", "J1", "THE1"}, {"J1", "K1", "J1"},
    {"SO1", "OO1", "SO1"}, {"OO1", "J1", "OO1"}, {"UPS1", "OO1", "UPS1"}, {"OQ2", "EPS2", "", 0.0759749451},
    {"EPS2", "2N2", "EPS2"}, {"2N2", "MU2", "2N2"}, {"MU2", "N2", "MU2"}, {"N2", "M2", "N2"},
    {"NU2", "N2", "NU2"}, {"GAM2", "ALP2", "GAMMA2"}, {"ALP2", "M2", "ALPHA2"}, {"M2", "", "M2"},
    {"BET2", "M2", "", 0.0806254748}, {"MKS2", "M2", "MKS2"}, {"LDA2", "L2", "LDA2"}, {"L2", "S2", "L2"},
    {"T2", "S2", "T2"}, {"S2", "M2", "S2"}, {"R2", "S2", "R2"}, {"K2", "S2", "K2"},
    {"MSN2", "ETA2", "MSN2"}, {"ETA2", "K2", "ETA2"}, {"MO3", "M3", "MO3"}, {"M3", "M2", "M3"},
    {"SO3", "MK3", "SO3"}, {"MK3", "M3", "MK3"}, {"SK3", "MK3", "SK3"}, {"MN4", "M4", "MN4"},
    {"M4", "M3", "M4"}, {"SN4", "M4", "SN4"}, {"MS4", "M4", "MS4"}, {"MK4", "MS4", "MK4"},
    {"S4", "MS4", "S4"}, {"SK4", "S4", "SK4"}, {"2MK5", "M4", "2MK5"}, {"2SK5", "2MK5", "2SK5"},
    {"2MN6", "M6", "2MN6"}, {"M6", "2MK5", "M6"}, {"2MS6", "M6", "2MS6"}, {"2MK6", "2MS6", "2MK6"},
    {"2SM6", "2MS6", "2SM6"}, {"MSK6", "2SM6", "MSK6"}, {"3MK7", "M6", "3MK7"}, {"M8", "3MK7", "M8"},
};

constexpr double kRadPerHourToCph = 1 / (2 * 3.14159265358979323846);

}  // namespace

const std::vector<Comparison>& comparison_table() { return kTable; }

double frequency_cph(int k) {
  static const std::vector<double> table = [] {
    Station every;
    every.EXTRA.push_back(static_cast<int16_t>(sf::kAllConstituents));
    Engine e;
    LOADTBL(e);
    ASTROEL(e, 2451545.0);  // the rates of 2000 change by less than 1e-9 cph over centuries
    CONPREP(e, every);
    std::vector<double> f(sf::kAllConstituents + 1, 0.0);
    for (int j = 1; j <= sf::kAllConstituents; ++j) f[static_cast<size_t>(j)] = e.SPEED[j] * kRadPerHourToCph;
    return f;
  }();
  if (k < 1 || k > sf::kAllConstituents) return std::nan("");
  return table[static_cast<size_t>(k)];
}

std::vector<std::string_view> resolvable_rows_left_out(double span_hours, double step_hours, double rayleigh) {
  std::vector<std::string_view> out;
  if (!(span_hours > 0)) return out;
  for (const Comparison& c : kTable) {
    if (!c.engine.empty()) continue;
    const double partner = c.partner.empty() ? 0 : frequency_cph(sf::any_constituent_number(c.partner));
    const bool below_nyquist = !(step_hours > 0) || c.frequency < 1 / (2 * step_hours);
    if (std::fabs(c.frequency - partner) >= rayleigh / span_hours && below_nyquist) out.push_back(c.name);
  }
  return out;
}

std::vector<int> resolvable_constituents(double span_hours, double step_hours, double rayleigh) {
  std::vector<int> out;
  if (!(span_hours > 0)) return out;
  const double resolution = rayleigh / span_hours;
  const double nyquist = step_hours > 0 ? 1 / (2 * step_hours) : INFINITY;
  const auto engine_number = [](std::string_view name) {
    for (const Comparison& c : kTable)
      if (c.name == name) return c.engine.empty() ? 0 : sf::any_constituent_number(c.engine);
    return 0;
  };
  for (const Comparison& c : kTable) {
    const int k = c.engine.empty() ? 0 : sf::any_constituent_number(c.engine);
    if (k == 0) continue;
    const int partner = c.partner.empty() ? 0 : engine_number(c.partner);
    if (!c.partner.empty() && partner == 0) continue;
    const double f = frequency_cph(k);
    const double df = std::fabs(f - (partner == 0 ? 0.0 : frequency_cph(partner)));
    if (df >= resolution && f < nyquist) out.push_back(k);
  }
  return out;
}

}  // namespace analysis
