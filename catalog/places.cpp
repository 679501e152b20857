/*
 * Gives a record its region and country in words, from two JSON tables of ISO 3166 codes. The
 * constructor fills maps from code to name and from folded name to code, and lookups only read
 * them afterwards. A record with a country code is resolved by its codes; otherwise the text after
 * the last comma of its name is tried, first as a subdivision and then as a country.
 */
#include "catalog/places.h"

#include <fstream>

#include <nlohmann/json.hpp>

#include "catalog/text.h"

namespace catalog {

namespace {

// A missing file gives a null value and malformed JSON a discarded one, without an exception;
// neither is an object, so the constructor leaves the maps concerned empty.
nlohmann::json read_table(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) return {};
  return nlohmann::json::parse(in, nullptr, false);
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

std::string Place::text() const {
  if (region.empty()) return country;
  if (country.empty()) return region;
  return region + ", " + country;
}

PlaceNames::PlaceNames(const std::filesystem::path& folder) {
  const nlohmann::json countries = read_table(folder / "iso_3166-1.json");
  if (countries.is_object() && countries.contains("3166-1") && countries["3166-1"].is_array()) {
    for (const nlohmann::json& c : countries["3166-1"]) {
      if (!c.is_object() || !c.contains("alpha_2")) continue;
      const std::string code = c["alpha_2"].get<std::string>();
      // The common name is preferred for display, while all three spellings lead back to the code.
      // Where two countries share a folded spelling, emplace keeps the first.
      countries_[code] = c.value("common_name", c.value("name", std::string()));
      for (const char* field : {"name", "common_name", "official_name"})
        if (c.contains(field) && c[field].is_string()) countries_by_name_.emplace(fold_for_search(c[field].get<std::string>()), code);
    }
  }
  const nlohmann::json subdivisions = read_table(folder / "iso_3166-2.json");
  if (subdivisions.is_object() && subdivisions.contains("3166-2") && subdivisions["3166-2"].is_array()) {
    for (const nlohmann::json& s : subdivisions["3166-2"]) {
      if (!s.is_object() || !s.contains("code") || !s.contains("name")) continue;
      const std::string code = s["code"].get<std::string>(), name = s["name"].get<std::string>();
      subdivisions_[code] = name;
      // A name several countries use goes to the first of the United States
      // and Canada (the TCD's stations), else to the first listed.
      const std::string key = fold_for_search(name);
      const auto it = by_name_.find(key);
      const bool north_america = code.starts_with("US-") || code.starts_with("CA-");
      // A US or Canadian code replaces a code from elsewhere, but never another US or Canadian
      // one.
      if (it == by_name_.end() || (north_america && !it->second.starts_with("US-") && !it->second.starts_with("CA-")))
        by_name_[key] = code;
    }
  }
}

std::string PlaceNames::country(std::string_view code) const {
  const auto it = countries_.find(std::string(code));
  return it == countries_.end() ? std::string() : it->second;
}

Place PlaceNames::of_name(std::string_view name) const {
  const size_t comma = name.rfind(',');
  if (comma == std::string_view::npos) return {};
  std::string last(trimmed(name.substr(comma + 1)));
  // What follows the state in some names: "Alaska Current", "Florida
  // (sub)", "Louisiana (2)", "Texas Current (14d)" (a current's depth).
  for (bool cut = true; cut;) {
    // Endings can be stacked, so cutting repeats until a pass removes nothing: "Texas Current
    // (14d)" loses " (14d)", then the 8 characters of " Current", leaving "Texas".
    cut = false;
    if (last.ends_with(" Current")) {
      last.erase(last.size() - 8);
      cut = true;
    } else if (const size_t open = last.rfind(" ("); open != std::string::npos && last.ends_with(")")) {
      last.erase(open);
      cut = true;
    }
  }
  const std::string key = fold_for_search(last);
  // Subdivisions go first, so "Georgia" is read as the US state and not the country. Each code in
  // by_name_ was entered in subdivisions_ before it, so at() finds it; the country is the code's
  // first two letters, "US" of "US-GA".
  if (const auto it = by_name_.find(key); it != by_name_.end())
    return {subdivisions_.at(it->second), country(it->second.substr(0, 2))};
  if (const auto it = countries_by_name_.find(key); it != countries_by_name_.end()) return {{}, country(it->second)};
  return {};
}

Place PlaceNames::of(const Record& record) const {
  if (record.country_code.empty()) return of_name(record.name);
  Place p;
  p.country = country(record.country_code);
  // The record's own region text stands unless country code and region together form a known
  // subdivision code.
  p.region = record.region;
  if (const auto it = subdivisions_.find(record.country_code + "-" + record.region); it != subdivisions_.end())
    p.region = it->second;
  return p;
}

const PlaceNames& place_names() {
  // The tables are read once, at the first call, and shared by later callers.
  static const PlaceNames names;
  return names;
}

}  // namespace catalog
