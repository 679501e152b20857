// Looking records up in the catalogue: by name and by position.
#pragma once
#include <string_view>
#include <vector>

#include "catalog/catalog.h"

namespace catalog {

// Which records a search considers.
enum class Scope {
  All,
  Harmonic,  // reference records only (those with harmonic constants)
};

// Which kinds of station a search considers: any, tides, or currents
// (hydraulic currents with them).
enum class KindFilter { Any, Tide, Current };
bool fits_kind(const Record& record, KindFilter kinds);
bool fits_kind(Kind kind, KindFilter kinds);

// The records whose names hold every word of words (separated by blanks),
// in any order, ignoring letter case and accents; in catalogue order. No
// words match nothing.
std::vector<int> find_by_name(const Catalog& catalog, std::string_view words, Scope scope = Scope::All,
                              KindFilter kinds = KindFilter::Any);

// The record whose name equals text apart from letter case and accents, the
// first such; -1 when there is none.
int find_exact_name(const Catalog& catalog, std::string_view text);

// Great-circle distance in kilometres between two points given in degrees
// (north and east positive), on a sphere of the earth's mean radius.
double great_circle_km(double lat1, double lon1, double lat2, double lon2);

inline constexpr double kKmPerNauticalMile = 1.852;

struct Nearby {
  int index = 0;
  double km = 0;
  double nautical_miles = 0;
};

// The count records of the scope and kinds nearest to the point, nearest
// first (equal distances in catalogue order); records without a position
// are left out.
std::vector<Nearby> nearest(const Catalog& catalog, double latitude, double longitude, int count,
                            Scope scope = Scope::All, KindFilter kinds = KindFilter::Any);

}  // namespace catalog
