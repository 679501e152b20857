// Which constituent of the engine's table a harmonics database's constituent
// name stands for: the table's own names and the other spellings the
// databases use, and the table's speeds. The import and the writer of the
// world catalogue share this one rule.
#pragma once
#include <array>
#include <string_view>

#include "base/constituent_names.h"

namespace catalog {

// A name's table constituent: number 0 for none; the angle added to an
// epoch of the database's constituent to refer it to the table's; whether
// the name is the table's own.
struct TableConstituent {
  int number = 0;
  double epoch_added = 0;
  bool exact = false;
};

// By the table's name exactly, else by a synonym (the first that fits).
TableConstituent table_constituent(std::string_view name);
// The same, and failing that the same for the name in capitals ("sigma1",
// "Mm"): for databases that spell the table's names in mixed case.
TableConstituent table_constituent_any_case(std::string_view name);

// The speeds of the 64 constituents in degrees per hour, from the engine.
const std::array<double, sf::kConstituents + 1>& table_speeds();

}  // namespace catalog
