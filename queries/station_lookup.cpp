#include "queries/station_lookup.h"

#include <fnmatch.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "base/failure.h"
#include "base/format.h"
#include "base/installed_data.h"
#include "base/places.h"
#include "catalog/station_id.h"
#include "console/screen.h"
#include "queries/catalogue.h"
#include "stationfile/dosfiles.h"
#include "stationfile/stationfile.h"

namespace reports {

namespace fs = std::filesystem;

namespace {

// The list of zones beside station files (catalog::parse_zone_list).
constexpr const char* kZoneList = "zones.txt";

bool is_file(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

bool is_station_file_name(const std::string& name) {
  const std::string up = con::upper(name);
  return up.size() > 4 && (up.ends_with(".TD4") || up.ends_with(".CR4"));
}

// The file of this name in a folder, letter case free.
std::optional<fs::path> file_in(const fs::path& folder, const std::string& name) {
  if (is_file(folder / name)) return folder / name;
  std::error_code ec;
  const std::string wanted = con::upper(name);
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
    if (con::upper(e.path().filename().string()) == wanted && is_file(e.path())) return e.path();
  }
  return std::nullopt;
}

// The name, and without an extension also the name with .TD4 and .CR4.
std::vector<std::string> spellings(const std::string& name) {
  if (fs::path(name).has_extension()) return {name};
  return {name, name + ".TD4", name + ".CR4"};
}

// The station files of a folder that the pattern matches.
std::vector<StationFile> matches(const fs::path& folder, const std::string& pattern) {
  std::vector<StationFile> found;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(folder.empty() ? fs::path(".") : folder, ec)) {
    const std::string name = e.path().filename().string();
    if (is_station_file_name(name) && fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0 && is_file(e.path()))
      found.push_back({name, folder.empty() ? fs::path(name) : folder / name});
  }
  std::sort(found.begin(), found.end(), [](const StationFile& a, const StationFile& b) { return a.name < b.name; });
  return found;
}

}  // namespace

fs::path stations_folder() {
  if (const std::optional<fs::path> data = base::installed_data_folder()) return *data / "stations";
  return KORVEL_SOURCE_STATIONS;
}

std::vector<StationFile> find_stations(const std::string& argument, const fs::path& folder) {
  const fs::path given(argument);
  if (argument.find_first_of("*?[") != std::string::npos) {
    const std::string pattern = given.filename().string();
    std::vector<StationFile> found = matches(given.parent_path(), pattern);
    if (found.empty() && !given.has_parent_path()) found = matches(folder, pattern);
    if (found.empty()) throw StationNotFound("no station file matches " + argument);
    return found;
  }
  if (is_file(given)) return {{given.filename().string(), given}};
  if (!argument.empty()) {
    for (const fs::path& where : {fs::path("."), folder}) {
      if (given.has_parent_path() && where != fs::path(".")) break;
      for (const std::string& name : spellings(argument)) {
        const fs::path dir = where / given.parent_path();
        if (const auto path = file_in(dir, fs::path(name).filename().string()))
          return {{path->filename().string(), where == fs::path(".") ? path->lexically_normal() : *path}};
      }
    }
  }
  throw StationNotFound(argument + ": no such station file here or in " + folder.string());
}

std::vector<StationFile> StationLookup::find(const std::string& argument) {
  try {
    return find_stations(argument, stations_folder());
  } catch (const StationNotFound& e) {
    // A world identifier ("#noaa/8413320") holds a slash but is no path.
    const bool world_id = argument.size() > 1 && argument[0] == '#';
    if (argument.find_first_of("*?[") != std::string::npos || is_station_file_name(argument) ||
        (fs::path(argument).has_parent_path() && !world_id))
      throw;
    const catalog::Catalog& c = catalog();
    const catalog::RecordMatch m = catalog::match_record(c, argument);
    if (m.index < 0 && m.candidates.empty()) {
      throw StationNotFound(argument + ": neither a station file (here or in " + stations_folder().string() +
                            ") nor a catalogue record: " + m.problem);
    }
    if (m.index < 0) {
      std::string message = "\"" + argument + "\" fits " + std::to_string(m.candidates.size()) +
                            " catalogue stations; give the whole name or the record's #INDEX:";
      for (const std::string& line : catalog::candidate_lines(c, m.candidates)) message += "\nkorvel:   " + line;
      throw StationNotFound(message);
    }
    const catalog::Record& r = c.record(m.index);
    try {
      auto station = std::make_shared<catalog::RecordStation>(catalog::record_station(c, r));
      return {{r.name, fs::path(), std::move(station)}};
    } catch (const std::exception& failure) {
      throw StationNotFound(catalog::record_key(r) + " (" + r.name + "): " + failure.what());
    }
  }
}

const catalog::Catalog& StationLookup::catalog() {
  if (!catalog_) {
    catalog_ = open_catalogue(catalog::catalogue_files(
        catalog_path_, hfile_path_.empty() ? nullptr : hfile_path_.c_str(), catalog::kStandardFolder, world_database_));
  }
  return *catalog_;
}

namespace {

// A station file read, and whether its line 4 holds the zone field.
struct ReadStation {
  Station station;
  bool zone_field = true;
};

ReadStation read_station_file(const fs::path& path) {
  const std::string text = sf::read_file(path, kPlaceBatchStation);
  std::istringstream in(text);
  ReadStation r{sf::read_station(in), true};
  std::istringstream lines(text);
  std::string line;
  for (int n = 0; n < 4 && std::getline(lines, line); ++n) {
  }
  r.zone_field = sf::has_zone_field(line);
  return r;
}

// The zone the list beside a station file gives it.
std::string listed_zone(const fs::path& file) {
  std::ifstream in(file.parent_path().empty() ? fs::path(kZoneList) : file.parent_path() / kZoneList, std::ios::binary);
  if (!in) return "";
  std::ostringstream text;
  text << in.rdbuf();
  const auto zones = catalog::parse_zone_list(text.str());
  const auto it = zones.find(con::upper(file.filename().string()));
  return it == zones.end() ? "" : it->second;
}

// What is known of a station file beyond its lines; with look_further, the
// station file its name line names (beside it, else among the installed
// stations) when it has no zone field.
catalog::FileContext context_of(const fs::path& path, const ReadStation& read, bool look_further) {
  catalog::FileContext c;
  c.zone_field = read.zone_field;
  c.listed_zone = listed_zone(path);
  const std::string named = sf::name_line_file(read.station.STANAME);
  if (named.empty() || !is_station_file_name(named)) return c;
  if (c.zone_field) {
    // A copy of a bundled station elsewhere (the same name line and zone
    // field as the installed file its name line names) keeps its zone.
    if (!c.listed_zone.empty()) return c;
    const std::optional<fs::path> bundled = file_in(stations_folder(), named);
    std::error_code ec;
    if (!bundled || fs::equivalent(*bundled, path, ec)) return c;
    try {
      const ReadStation other = read_station_file(*bundled);
      if (other.station.STANAME == read.station.STANAME && other.station.TZONE == read.station.TZONE)
        c.listed_zone = listed_zone(*bundled);
    } catch (const con::Failure&) {
      // Not a station file: its own lines tell.
    }
    return c;
  }
  if (!look_further) return c;
  const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  for (const fs::path& where : {folder, stations_folder()}) {
    const std::optional<fs::path> found = file_in(where, named);
    std::error_code ec;
    if (!found || fs::equivalent(*found, path, ec)) continue;
    try {
      const ReadStation other = read_station_file(*found);
      c.named = other.station;
      c.named_file = found->filename().string();
      c.named_zone = catalog::file_zone(other.station, context_of(*found, other, false));
      return c;
    } catch (const con::Failure&) {
      // Not a station file: the longitude tells.
    }
  }
  return c;
}

}  // namespace

LoadedStation load(const StationFile& found) {
  if (found.record) return {found.record->station, found.record->details};
  const ReadStation read = read_station_file(found.path);
  LoadedStation loaded;
  loaded.station = read.station;
  loaded.details = catalog::file_details(loaded.station, con::cp437_string_to_utf8(sf::name_line_name(loaded.station.STANAME)),
                                         context_of(found.path, read, true));
  // The missing field read as 0 is not the file's zone: the reports tell
  // the file's times in the zone found for it.
  if (loaded.details.standard_hours) loaded.station.TZONE = *loaded.details.standard_hours;
  loaded.details.id = catalog::file_station_id(found.path);
  // The bundled stations are made from NOAA's public harmonic constants.
  std::error_code ec;
  if (fs::equivalent(found.path.parent_path().empty() ? fs::path(".") : found.path.parent_path(), stations_folder(), ec))
    loaded.details.license = {"Public domain", "", "NOAA harmonic constants", true};
  return loaded;
}

Station load_station(const fs::path& path) {
  std::istringstream in(sf::read_file(path, kPlaceBatchStation));
  return sf::read_station(in);
}

}  // namespace reports
