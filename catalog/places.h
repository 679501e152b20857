// Where a station is, in words: its region and country by name, from the
// ISO 3166 tables of Debian's iso-codes package (country names by their
// two-letter codes, subdivision codes such as "US-FL" by their names). A
// world record carries its country's code and a region (a name, or a
// subdivision's code); a TCD record's name ends in its state or province
// ("Boston, Boston Harbor, Massachusetts").
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>

#include "catalog/catalog.h"

namespace catalog {

// Where iso-codes installs its JSON tables.
inline constexpr const char* kIsoCodesFolder = "/usr/share/iso-codes/json";

struct Place {
  std::string region;   // "Brittany", "Massachusetts"; may be empty
  std::string country;  // "France", "United States"; may be empty
  // "Brittany, France", the parts there are; empty when neither is known.
  std::string text() const;
};

class PlaceNames {
 public:
  // The tables of the folder (iso_3166-1.json and iso_3166-2.json); a
  // folder without them gives names for nothing, and places stay empty.
  explicit PlaceNames(const std::filesystem::path& folder = kIsoCodesFolder);

  // The country of a two-letter code ("FR": "France"; the common name where
  // the table has one, "South Korea"); empty for an unknown code.
  std::string country(std::string_view code) const;

  // A record's place: a world record's region (a subdivision code of its
  // country spelt out) and country; a TCD record's, or a station file's
  // name's, last part when it is a subdivision's name, with its country,
  // or when it is a country's name ("Ebon Atoll, Marshall Islands").
  Place of(const Record& record) const;
  Place of_name(std::string_view name) const;

 private:
  std::unordered_map<std::string, std::string> countries_;     // "FR": "France"
  std::unordered_map<std::string, std::string> subdivisions_;  // "US-FL": "Florida"
  // A subdivision's name, folded, with its code ("massachusetts": "US-MA").
  std::unordered_map<std::string, std::string> by_name_;
  // A country's names (its name, common and official), folded, with its code.
  std::unordered_map<std::string, std::string> countries_by_name_;
};

// The names of the package's tables, read once (the standard folder).
const PlaceNames& place_names();

}  // namespace catalog
