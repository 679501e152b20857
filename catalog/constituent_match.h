// The engine's constituent for a constituent name of a harmonics database:
// names in any letter case and their other spellings, the convention the
// database's phases follow, and the check of the database's speed. The
// import and the writer of the world catalogue share this one rule.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace catalog {

// Whose definitions a source's constituents follow.
enum class Convention {
  Noaa,  // NOAA's (Schureman's): NOAA's stations and the TCD files
  Iho,   // the IHO list's, as the world tide database's other sources (TICON-4, ...)
  // The engine's own: the world catalogue's file, whose writer referred
  // each constituent to the engine's with the convention of its source.
  Engine,
};

// Where a database constituent goes.
struct ConstituentMatch {
  int number = 0;           // the engine's constituent, 1 to sf::kAllConstituents; 0 for none
  double epoch_added = 0;   // degrees added to the database's phase for the engine's definition
  bool exact = false;       // by the engine's own name (any letter case), not another spelling
  std::string reason;       // why there is none
};

// The engine's constituent for name under the convention; speed is the
// database's speed in degrees per hour, checked against the engine's when the
// database gives one (one that is not a number fails the check).
ConstituentMatch match_constituent(std::string_view name, std::optional<double> speed, Convention convention);

// The speed of the engine's constituent k in degrees per hour (from the
// rates of the astronomical elements of 2000, which change by less than 1e-7
// degrees per hour over centuries).
double constituent_speed(int k);

}  // namespace catalog
