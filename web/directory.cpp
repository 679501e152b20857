/*
 * Builds one list of stations out of a folder of station files and the records of a harmonics
 * catalogue, then answers lookups by id, path, name and position. load() fills everything in one
 * pass, and a listing's position in listings_ is the number that ties the id map, the search
 * records and the loaded stations together. Stations read from files are held from the start; a
 * record's station is made by station() when first asked for and then kept. That map of loaded
 * stations is the one thing that changes after load(), so it has the mutex.
 */
#include "web/directory.h"

#include <algorithm>
#include <cstdint>
#include <sstream>

#include "base/format.h"
#include "catalog/places.h"
#include "catalog/ranking.h"
#include "catalog/record_station.h"
#include "catalog/station_id.h"
#include "catalog/station_import.h"
#include "queries/catalogue.h"
#include "catalog/text.h"
#include "cli/formats.h"
#include "queries/rows.h"
#include "queries/station_lookup.h"
#include "stationfile/stationfile.h"

namespace web {

namespace fs = std::filesystem;

namespace {

void add_fnv(std::uint64_t& h, std::string_view text) {
  for (const char c : text) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  // Ends each text with a byte that UTF-8 never contains, so that "ab" then "c" is fed to the hash
  // differently from "a" then "bc".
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
  // With the error code, a folder that cannot be opened yields no files instead of an exception,
  // and the catalogue's records are still listed.
  for (const fs::directory_entry& e : fs::directory_iterator(stations_folder, ec)) {
    const std::string up = con::upper(e.path().filename().string());
    if ((up.ends_with(".TD4") || up.ends_with(".CR4")) && up != "DEFAULT.TD4" && e.is_regular_file(ec))
      files.push_back(e.path());
  }
  // A directory is read in no fixed order; sorting keeps the listings' positions, and the version
  // hashed from them in order, the same from one start to the next.
  std::sort(files.begin(), files.end());
  for (const fs::path& path : files) {
    auto loaded = std::make_shared<LoadedStation>();
    try {
      reports::LoadedStation read = reports::load({path.filename().string(), path});
      loaded->station = std::move(read.station);
      loaded->details = std::move(read.details);
    } catch (...) {
      // A file that cannot be read is left out and the others are still listed.
      continue;
    }
    const Station& st = loaded->station;
    loaded->file = path.filename().string();
    loaded->path.clear();  // the server writes no path of its files
    Listing l;
    l.id = loaded->details.id;
    l.name = loaded->details.name.empty() ? reports::station_name(st) : loaded->details.name;
    l.kind = reports::station_kind(st);
    l.units = reports::units_of(st);
    if (const auto position = sf::name_line_position(st.STANAME)) {
      l.latitude = position->latitude;
      l.longitude = position->longitude;
    }
    l.time_zone = loaded->details.time_zone;
    l.source = "bundled station file " + loaded->file + " (NOAA harmonic constants)";
    l.source_name = "NOAA, bundled file " + loaded->file;
    l.place = catalog::place_names().of_name(l.name).text();
    l.licence = catalog::license_text(loaded->details.license);
    l.details = loaded->details;
    l.file = path;
    // The key is the position the listing takes on the next line, so this must come before the
    // push_back. Since each file's station is stored here, station() finds it in the map and does
    // not turn to the catalogue for it.
    d->loaded_[static_cast<int>(d->listings_.size())] = loaded;
    d->listings_.push_back(std::move(l));
  }

  // The records of the catalogue that give a tide or a current.
  if (d->harmonics_) {
    for (const catalog::Record& r : d->harmonics_->records()) {
      // Left out: records of unknown kind, reference stations without constants, and subordinate
      // ones whose reference was not found.
      if (r.kind == catalog::Kind::Unknown || (!r.subordinate && r.constants.empty())) continue;
      if ((r.subordinate && r.reference < 0) || r.shadowed_by >= 0) continue;  // shadowed: the TCD record serves
      Listing l;
      l.details = catalog::record_details(*d->harmonics_, r);
      l.id = r.id;
      l.name = r.name;
      l.kind = std::string(catalog::kind_name(r.kind));
      l.units = l.details.units;
      if (r.has_position) {
        l.latitude = r.latitude;
        l.longitude = r.longitude;
      }
      l.time_zone = r.time_zone;
      l.subordinate = r.subordinate;
      const std::string attribution = reports::record_attribution(r);
      l.source = attribution.empty() ? "harmonics database" : attribution;
      // A context "X" and an id "12" add " (X 12)"; without a context it is " (12)".
      if (!r.station_id.empty())
        l.source += " (" + (r.station_id_context.empty() ? std::string() : r.station_id_context + " ") + r.station_id + ")";
      l.source_name = r.world_id.empty() ? (r.source.empty() ? std::string("harmonics database") : r.source)
                                         : con::upper(r.source_key);
      if (!r.station_id.empty()) l.source_name += " " + r.station_id;
      l.place = catalog::place_names().of(r).text();
      const std::string licence = catalog::license_text(l.details.license);
      l.licence = licence.empty() ? "see the database's notes" : licence;
      // The way back to the catalogue: station() makes the station from this index, and a negative
      // one marks a listing that came from a file.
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
    // Where two listings share an id key the later one takes it, so a record comes before a file.
    d->by_id_[catalog::id_key(l.id)] = static_cast<int>(i);
    catalog::Record r;
    // The index is the listing's position here, not the record's index in the harmonics catalogue.
    r.index = static_cast<int>(i);
    r.name = l.name;
    r.search_key = catalog::fold_for_search(l.name);
    // What the ranking of a search weighs: kind, reference or subordinate, source.
    r.kind = l.kind == "tide" ? catalog::Kind::Tide : catalog::Kind::Current;
    r.subordinate = l.subordinate;
    // harmonics_ is there whenever record is not negative, as only the loop over its records sets
    // it.
    r.source_key = l.record < 0 ? "file" : d->harmonics_->record(l.record).source_key;
    if (l.latitude && l.longitude) catalog::set_position(r, *l.latitude, *l.longitude);
    records.push_back(std::move(r));
    // The version depends on the ids and names and on their order.
    add_fnv(h, l.id);
    add_fnv(h, l.name);
  }
  d->search_ = catalog::Catalog::from_parts({fs::path("stations")}, {{}}, std::move(records));
  char tag[24];
  // Always 16 digits, padded with zeros: 255 becomes 00000000000000ff. With the closing null that
  // is 17 of the 24 bytes.
  std::snprintf(tag, sizeof tag, "%016llx", static_cast<unsigned long long>(h));
  d->version_ = tag;
  return d;
}

const Listing* Directory::find(std::string_view id) const {
  const auto it = by_id_.find(catalog::id_key(id));
  // The pointer leads into listings_, so it holds as long as the directory lives and the list does
  // not grow.
  return it == by_id_.end() ? nullptr : &listings_[static_cast<size_t>(it->second)];
}

std::vector<int> Directory::find_by_name(std::string_view words) const {
  // The search picks the matches and the ranking then orders them by the words and by the kind,
  // subordinate flag and source key that load() gave each search record.
  return catalog::rank_by_name(search_, catalog::find_by_name(search_, words), words);
}

std::vector<std::string> Directory::nearest_names(std::string_view words) const {
  return catalog::nearest_names(search_, words);
}

std::pair<const Listing*, size_t> Directory::find_in_path(const std::vector<std::string>& segments, size_t at) const {
  // An id may itself hold a slash, so two segments are tried before one: for a/b/c at 0, "a/b" and
  // then "a". The number returned says how many segments the id took, 0 when nothing was found.
  if (at + 1 < segments.size())
    if (const Listing* l = find(segments[at] + "/" + segments[at + 1])) return {l, 2};
  if (at < segments.size())
    if (const Listing* l = find(segments[at])) return {l, 1};
  return {nullptr, 0};
}

std::vector<catalog::Nearby> Directory::nearest(double latitude, double longitude, int count) const {
  return catalog::nearest(search_, latitude, longitude, count);
}

std::shared_ptr<const LoadedStation> Directory::station(const Listing& listing) const {
  // The position comes from the address, so the listing must be the element of listings_ itself,
  // as find() returns it, and not a copy.
  const int index = static_cast<int>(&listing - listings_.data());
  {
    // The lock is let go before the station is made, so that requests for other stations do not
    // wait for that work.
    std::lock_guard<std::mutex> lock(mutex_);
    if (const auto it = loaded_.find(index); it != loaded_.end()) return it->second;
  }
  auto loaded = std::make_shared<LoadedStation>();
  // The record's station made in memory, as the command line makes it.
  catalog::RecordStation made = catalog::record_station(*harmonics_, harmonics_->record(listing.record));
  loaded->station = std::move(made.station);
  loaded->details = std::move(made.details);
  loaded->file = loaded->details.name;
  loaded->path = loaded->details.key;  // a record's key; the server writes no path of its files
  std::lock_guard<std::mutex> lock(mutex_);
  // Two threads may have made the same station meanwhile; emplace keeps the one stored first and
  // both get that one.
  return loaded_.emplace(index, std::move(loaded)).first->second;
}

}  // namespace web
