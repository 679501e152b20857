// The order of a name search's results, and the names offered when a search
// finds nothing. The candidates come from the search (catalog/search.h,
// find_by_name); this file only sorts them, so that the command line's
// --find, the server's /api/stations?find= and its search page give one
// order.
#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog.h"

namespace catalog {

// How well a name fits the words searched for, best first.
enum class NameFit {
  Whole,       // the whole name is the words, or its first part before a comma is ("Boston, Boston Harbor, …")
  Starts,      // the name starts with the words, in their order ("Sydney Fort Denison" for "sydney")
  WordStarts,  // each word starts a word of the name ("North Sydney")
  Inside,      // the rest: a word inside a word of the name ("Provincetown" for "town")
};
NameFit name_fit(std::string_view name, std::string_view words);

// The candidates (record indexes) in the order people look for: by how well
// the name fits, then tides before currents, reference stations before
// subordinate ones, by source (station files, then the TCD files, then the
// world catalogue's sources by name), then as given.
std::vector<int> rank_by_name(const Catalog& catalog, std::span<const int> candidates, std::string_view words);

// For words no name holds: up to count names of places in the catalogue
// that the words may have meant ("brst": "Brest", "new yrok": "New York"): a
// name's first part or a run of as many of its words as were given, at the
// least edit distance found (letters added, dropped,
// changed or swapped; at most one in four letters, two in eight, three),
// those of more stations first; empty when nothing is near enough.
std::vector<std::string> nearest_names(const Catalog& catalog, std::string_view words, int count = 3);

}  // namespace catalog
