// Which constituents a record can resolve: the standard comparison table of
// the field's analysis programs (Foreman's), each constituent in its fixed
// order against its comparison partner, by the Rayleigh criterion.
#pragma once
#include <string_view>
#include <vector>

namespace analysis {

// One row of the comparison table: a constituent and the neighbour it must
// be told apart from ("" for the mean, that is frequency 0), by the table's
// names; and the engine's name of the constituent ("" where the engine has
// no wave of that definition).
struct Comparison {
  std::string_view name;
  std::string_view partner;
  std::string_view engine;
  double frequency = 0;  // cph, of a row without the engine's wave
};

// The table in its order (the long-period, diurnal, semidiurnal, then the
// shallow-water constituents), the engine's names for Foreman's.
const std::vector<Comparison>& comparison_table();

// The constituents (engine numbers, in the table's order) whose frequency
// differs from its partner's by at least rayleigh / span_hours cycles per
// hour and lies below the record's Nyquist frequency, 1 / (2 step_hours).
// Rows of the table the engine does not define are left out.
std::vector<int> resolvable_constituents(double span_hours, double step_hours, double rayleigh);

// The rows of the table without the engine's wave that the criterion would
// choose: left out, by their table names.
std::vector<std::string_view> resolvable_rows_left_out(double span_hours, double step_hours, double rayleigh);

// The frequency of the engine's constituent k, cycles per hour.
double frequency_cph(int k);

}  // namespace analysis
