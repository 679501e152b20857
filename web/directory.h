// The stations the server offers: the bundled station files and the
// records of the catalogue (the harmonics database and the world
// catalogue), each under its stable id (catalog/station_id.h: "boston",
// "tcd/8443970", "ticon/brest-822-fra-uhslc_fd"), searchable by name
// and by position with the catalogue's own search, and read into a station
// on first use (then kept).
#pragma once
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "catalog/catalog.h"
#include "catalog/record_station.h"
#include "catalog/search.h"
#include "catalog/time_zone.h"
#include "engine/station.h"

namespace web {

// One station as the server lists it.
struct Listing {
  std::string id;
  std::string name;        // UTF-8
  std::string kind;        // "tide", "current", "hydraulic current"
  std::string units;       // "ft", "m", "kn" (of the station's own values)
  std::optional<double> latitude, longitude;
  std::string time_zone;   // the zone of its own time ("America/New_York"), or empty: its standard time
  bool subordinate = false;  // predicted from a reference station by offsets
  std::string source;      // where its constants come from
  std::string source_name;  // the same in a few words ("TICON brest-822-fra-uhslc_fd"), for the map
  std::string place;       // its region and country ("Brittany, France"), or empty
  std::string licence;     // its licence as shown (catalog::license_text)
  catalog::StationDetails details;  // as a report's station object gives them
  std::filesystem::path file;  // a bundled station file, or empty
  int record = -1;             // its record in the harmonics database, or -1
};

// A station ready for reports: its constants and its details (whole name,
// zone, datums, source), as the command line reads a station file or makes
// a catalogue record's station in memory.
struct LoadedStation {
  Station station;
  catalog::StationDetails details;
  std::string file;  // the name reports show it by ("BOSTON.TD4", a record's whole name)
  std::string path;  // where it came from: the file, or the record's key ("#38")
};

class Directory {
 public:
  // The station files of the folder (DEFAULT.TD4 left out: it repeats a
  // station under another name) and, when given, the records of the
  // catalogue that give a tide or a current (reference and subordinate).
  // Files that cannot be read are left out.
  static std::unique_ptr<Directory> load(const std::filesystem::path& stations_folder,
                                         std::shared_ptr<const catalog::Catalog> harmonics);

  const std::vector<Listing>& listings() const { return listings_; }
  // The station of an id, letter case free.
  const Listing* find(std::string_view id) const;
  // The station a path names from its segment at: a file's id is one
  // segment, a record's id two ("tcd", "8443970") or one holding the slash.
  // The listing (null when none) and how many segments its id took.
  std::pair<const Listing*, size_t> find_in_path(const std::vector<std::string>& segments, size_t at) const;

  // The stations whose names hold every word, best fit first (as --find
  // ranks them), and the names offered when none does.
  std::vector<int> find_by_name(std::string_view words) const;
  std::vector<std::string> nearest_names(std::string_view words) const;
  // The count stations nearest to a position, nearest first.
  std::vector<catalog::Nearby> nearest(double latitude, double longitude, int count) const;

  // The station of a listing, read or made once; throws con::Failure or
  // catalog::ImportError when it cannot be.
  std::shared_ptr<const LoadedStation> station(const Listing& listing) const;

  // A tag that changes when the list does, for caching.
  const std::string& version() const { return version_; }

 private:
  std::vector<Listing> listings_;
  std::unordered_map<std::string, int> by_id_;
  catalog::Catalog search_;  // one record per listing, for the catalogue's search
  std::shared_ptr<const catalog::Catalog> harmonics_;
  std::string version_;
  mutable std::mutex mutex_;
  mutable std::unordered_map<int, std::shared_ptr<const LoadedStation>> loaded_;
};

}  // namespace web
