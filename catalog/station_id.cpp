#include "catalog/station_id.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <set>

#include "catalog/catalog.h"

namespace catalog {

namespace {

// Letters, digits and . _ - as they are; anything else a hyphen, repeats
// and ends trimmed.
std::string id_part(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    const bool kept = std::isalnum(u) != 0 || c == '.' || c == '_' || c == '-';
    const char put = kept && u < 0x80 ? c : '-';
    if (put == '-' && (out.empty() || out.back() == '-')) continue;
    out += put;
  }
  while (!out.empty() && out.back() == '-') out.pop_back();
  return out;
}

}  // namespace

std::string id_key(std::string_view id) {
  std::string out(id);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

void assign_station_ids(std::vector<Record>& records) {
  // Ids already given, and per file the ids of its records, so that a
  // repeat within a file is numbered the same whatever other files are read.
  std::map<int, std::set<std::string>> given;
  for (Record& r : records) {
    if (!r.id.empty()) continue;
    if (!r.world_id.empty()) {
      r.id = r.world_id;
      continue;
    }
    std::string base = id_part(r.station_id);
    if (base.empty()) base = id_key(id_part(r.name));
    if (base.empty()) base = "record-" + std::to_string(r.file_record);
    base = "tcd/" + base + (r.subordinate ? "-sub" : "");
    std::set<std::string>& ids = given[r.file];
    std::string id = base;
    for (int n = 2; ids.count(id_key(id)) > 0; ++n) id = base + "-" + std::to_string(n);
    ids.insert(id_key(id));
    r.id = id;
  }
}

std::string file_station_id(const std::filesystem::path& file) { return id_key(file.stem().string()); }

bool is_record_id(std::string_view text) {
  const size_t slash = text.find('/');
  return slash != std::string_view::npos && slash > 0 && slash + 1 < text.size() &&
         text.find('/', slash + 1) == std::string_view::npos;
}

std::string event_uid(std::string_view station_id, std::string_view kind, double utc_instant) {
  // The minute the event falls in, from its instant rounded to the second.
  const long long second = std::llround(utc_instant);
  const std::time_t t = static_cast<std::time_t>(second - ((second % 60) + 60) % 60);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char when[32];
  std::snprintf(when, sizeof when, "%04d%02d%02dT%02d%02dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                tm.tm_min);
  return std::string(station_id) + "/" + std::string(kind) + "/" + when + "@korvel";
}

}  // namespace catalog
