// Name search over the folded names, and the nearest records by a linear scan
// of the positions held in memory.
#include "catalog/search.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "catalog/text.h"
#include "engine/angles.h"

namespace catalog {

namespace {

bool in_scope(const Catalog::NameEntry& e, Scope scope) {
  return !e.shadowed && (scope == Scope::All || !e.subordinate);
}

std::vector<std::string> folded_words(std::string_view words) {
  std::vector<std::string> out;
  const std::string folded = fold_for_search(words);
  size_t pos = 0;
  while (pos < folded.size()) {
    const size_t start = folded.find_first_not_of(" \t\r\n", pos);
    if (start == std::string::npos) break;
    const size_t end = folded.find_first_of(" \t\r\n", start);
    out.push_back(folded.substr(start, end == std::string::npos ? std::string::npos : end - start));
    pos = end == std::string::npos ? folded.size() : end;
  }
  return out;
}

// The earth's mean radius (IUGG), km.
constexpr double kEarthRadiusKm = 6371.0088;

}  // namespace

bool fits_kind(Kind kind, KindFilter kinds) {
  switch (kinds) {
    case KindFilter::Tide: return kind == Kind::Tide;
    case KindFilter::Current: return kind == Kind::Current || kind == Kind::HydraulicCurrent;
    case KindFilter::Any: break;
  }
  return true;
}

bool fits_kind(const Record& r, KindFilter kinds) { return fits_kind(r.kind, kinds); }

std::vector<int> find_by_name(const Catalog& catalog, std::string_view words, Scope scope, KindFilter kinds) {
  std::vector<int> found;
  for (const Catalog::NameEntry& e : catalog.name_matches(folded_words(words)))
    if (in_scope(e, scope) && fits_kind(e.kind, kinds)) found.push_back(e.index);
  return found;
}

int find_exact_name(const Catalog& catalog, std::string_view text) {
  for (const Catalog::NameEntry& e : catalog.exact_matches(fold_for_search(text)))
    if (!e.shadowed) return e.index;
  return -1;
}

double great_circle_km(double lat1, double lon1, double lat2, double lon2) {
  // The central angle from the atan2 of its sine and cosine (Vincenty's
  // formula on a sphere): accurate at every distance, antipodes included.
  const double p1 = lat1 * kDegToRad, p2 = lat2 * kDegToRad, dl = (lon2 - lon1) * kDegToRad;
  const double s1 = std::sin(p1), c1 = std::cos(p1), s2 = std::sin(p2), c2 = std::cos(p2);
  const double sdl = std::sin(dl), cdl = std::cos(dl);
  const double x = c2 * sdl, y = c1 * s2 - s1 * c2 * cdl;
  return kEarthRadiusKm * std::atan2(std::sqrt(x * x + y * y), s1 * s2 + c1 * c2 * cdl);
}

std::vector<Nearby> nearest(const Catalog& catalog, double latitude, double longitude, int count, Scope scope,
                            KindFilter kinds) {
  std::vector<Nearby> out;
  if (count <= 0) return out;
  // Nearer is a larger cosine of the central angle: the scan ranks the
  // records by the dot product of unit vectors, and only the nearest get
  // their distance.
  const double lat = latitude * kDegToRad, lon = longitude * kDegToRad;
  const double x = std::cos(lat) * std::cos(lon), y = std::cos(lat) * std::sin(lon), z = std::sin(lat);
  struct Ranked {
    double cosine;
    int index;
  };
  std::vector<Ranked> ranked;
  ranked.reserve(catalog.positions().size());
  for (const Catalog::Position& p : catalog.positions()) {
    if (scope == Scope::Harmonic && p.subordinate) continue;
    if (!fits_kind(p.kind, kinds)) continue;
    ranked.push_back({p.x * x + p.y * y + p.z * z, p.index});
  }
  const size_t n = std::min(ranked.size(), static_cast<size_t>(count));
  const auto nearer = [](const Ranked& a, const Ranked& b) {
    return a.cosine > b.cosine || (a.cosine == b.cosine && a.index < b.index);
  };
  std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(n), ranked.end(), nearer);
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const Record& r = catalog.record(ranked[i].index);
    const double km = great_circle_km(latitude, longitude, r.latitude, r.longitude);
    out.push_back({r.index, km, km / kKmPerNauticalMile});
  }
  // The exact distances order records that the cosine could not tell apart.
  std::stable_sort(out.begin(), out.end(), [](const Nearby& a, const Nearby& b) { return a.km < b.km; });
  return out;
}

}  // namespace catalog
