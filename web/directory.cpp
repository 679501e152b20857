#include "web/directory.h"

#include <algorithm>
#include <cstdint>
#include <sstream>

#include "base/format.h"
#include "catalog/station_import.h"
#include "catalog/text.h"
#include "cli/formats.h"
#include "cli/rows.h"
#include "cli/station_lookup.h"
#include "stationfile/stationfile.h"

namespace web {

namespace fs = std::filesystem;

namespace {

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string short_units(const std::string& level_units) {
  if (level_units == "feet") return "ft";
  if (level_units == "meters") return "m";
  return "kn";
}

std::string datum_of(const Station& st, const std::string& units) {
  char mean[64];
  std::snprintf(mean, sizeof mean, "%.2f", st.Z0);
  if (st.KTIDTYP != 0) return std::string("slack water; flood positive, ebb negative (mean flow ") + mean + " " + units + ")";
  return std::string("the datum of the station's constants, mean level ") + mean + " " + units + " above it";
}

void add_fnv(std::uint64_t& h, std::string_view text) {
  for (const char c : text) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  h ^= 0xff;
  h *= 1099511628211ull;
}

}  // namespace

std::unique_ptr<Directory> Directory::load(const fs::path& stations_folder,
                                           std::shared_ptr<const catalog::Catalog> harmonics) {
  auto d = std::make_unique<Directory>();
  d->harmonics_ = std::move(harmonics);

  // The bundled station files, by name.
  std::vector<fs::path> files;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(stations_folder, ec)) {
    const std::string up = con::upper(e.path().filename().string());
    if ((up.ends_with(".TD4") || up.ends_with(".CR4")) && up != "DEFAULT.TD4" && e.is_regular_file(ec))
      files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  for (const fs::path& path : files) {
    auto loaded = std::make_shared<LoadedStation>();
    try {
      loaded->station = reports::load_station(path);
    } catch (...) {
      continue;
    }
    const Station& st = loaded->station;
    loaded->file = path.filename().string();
    loaded->path = path.string();
    Listing l;
    l.id = lower(path.stem().string());
    l.name = reports::station_name(st);
    l.kind = reports::station_kind(st);
    l.units = reports::units_of(st);
    if (const auto position = sf::name_line_position(st.STANAME)) {
      l.latitude = position->latitude;
      l.longitude = position->longitude;
    }
    l.source = "bundled station file " + loaded->file + " (NOAA harmonic constants)";
    l.licence = "public domain (NOAA)";
    l.file = path;
    loaded->datum = datum_of(st, l.units);
    d->loaded_[static_cast<int>(d->listings_.size())] = loaded;
    d->listings_.push_back(std::move(l));
  }

  // The harmonic records of the database: those with constants of their own.
  if (d->harmonics_) {
    for (const catalog::Record& r : d->harmonics_->records()) {
      if (r.subordinate || r.kind == catalog::Kind::Unknown || r.constants.empty()) continue;
      Listing l;
      l.id = "tcd-" + std::to_string(r.index);
      l.name = r.name;
      l.kind = std::string(catalog::kind_name(r.kind));
      l.units = short_units(r.level_units);
      if (r.has_position) {
        l.latitude = r.latitude;
        l.longitude = r.longitude;
      }
      l.time_zone = r.time_zone;
      l.source = r.source.empty() ? "harmonics database" : r.source;
      if (!r.station_id.empty())
        l.source += " (" + (r.station_id_context.empty() ? std::string() : r.station_id_context + " ") + r.station_id + ")";
      l.licence = r.restriction.empty() ? "see the database's notes" : r.restriction;
      l.record = r.index;
      d->listings_.push_back(std::move(l));
    }
  }

  // One search record a listing, so that the catalogue's name and position
  // search serve the whole list.
  std::vector<catalog::Record> records;
  std::uint64_t h = 14695981039346656037ull;
  for (size_t i = 0; i < d->listings_.size(); ++i) {
    const Listing& l = d->listings_[i];
    d->by_id_[l.id] = static_cast<int>(i);
    catalog::Record r;
    r.index = static_cast<int>(i);
    r.name = l.name;
    r.search_key = catalog::fold_for_search(l.name);
    if (l.latitude && l.longitude) catalog::set_position(r, *l.latitude, *l.longitude);
    records.push_back(std::move(r));
    add_fnv(h, l.id);
    add_fnv(h, l.name);
  }
  d->search_ = catalog::Catalog::from_parts({fs::path("stations")}, {{}}, std::move(records));
  char tag[24];
  std::snprintf(tag, sizeof tag, "%016llx", static_cast<unsigned long long>(h));
  d->version_ = tag;
  return d;
}

const Listing* Directory::find(std::string_view id) const {
  const auto it = by_id_.find(std::string(id));
  return it == by_id_.end() ? nullptr : &listings_[static_cast<size_t>(it->second)];
}

std::vector<int> Directory::find_by_name(std::string_view words) const { return catalog::find_by_name(search_, words); }

std::vector<catalog::Nearby> Directory::nearest(double latitude, double longitude, int count) const {
  return catalog::nearest(search_, latitude, longitude, count);
}

std::shared_ptr<const LoadedStation> Directory::station(const Listing& listing) const {
  const int index = static_cast<int>(&listing - listings_.data());
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (const auto it = loaded_.find(index); it != loaded_.end()) return it->second;
  }
  auto loaded = std::make_shared<LoadedStation>();
  const catalog::Record& r = harmonics_->record(listing.record);
  catalog::ImportOptions options;
  const catalog::Conversion c = catalog::convert(*harmonics_, r, options);
  // The station as its imported file reads back (the file's layout rounds
  // the constants), so that its reports are those of the imported file.
  std::istringstream file(catalog::station_file_content(c.station));
  loaded->station = sf::read_station(file);
  loaded->file = c.file_name;
  loaded->path = harmonics_->files().at(static_cast<size_t>(r.file)).string();
  loaded->zone = catalog::Zone::find(r.time_zone);
  loaded->datum = datum_of(c.station, listing.units);
  std::lock_guard<std::mutex> lock(mutex_);
  return loaded_.emplace(index, std::move(loaded)).first->second;
}

}  // namespace web
