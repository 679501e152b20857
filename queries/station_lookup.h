// Finding the station files the command line names, and reading them.
#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "catalog/record_station.h"
#include "engine/station.h"

namespace reports {

// The folder of the installed stations: <prefix>/share/korvel/stations for
// a program, library or module installed under <prefix>
// (base::installed_data_folder), else, for a build that is not installed, the source tree's stations/.
std::filesystem::path stations_folder();

// A station found, with the name it is shown by: a station file (its file
// name), or a catalogue record (its whole name), read and made in memory.
struct StationFile {
  std::string name;
  std::filesystem::path path;  // the file; empty for a record
  std::shared_ptr<const catalog::RecordStation> record = nullptr;
};

// No station file of the name, or none that the pattern matches.
struct StationNotFound : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The station files an argument names: a path to a file; else a name in
// the current folder, else in the stations folder, letter case free, with
// .TD4 or .CR4 added when it has no extension ("boston"). A pattern with *,
// ? or [ ] gives every station file (.TD4, .CR4) it matches, letter case
// free, sorted by name: in its folder, or without one in the current folder
// and, where that has none, in the stations folder. Throws StationNotFound.
std::vector<StationFile> find_stations(const std::string& argument, const std::filesystem::path& folder);

// The stations the command line names, files first, then the records of
// the catalogue: the one place where a STATION argument is looked up.
class StationLookup {
 public:
  // catalog_path: --catalog when given; hfile_path: HFILE_PATH (null when
  // unset). The catalogue is read when a name is not a file, once.
  // world_database: the world catalogue's file, read after the TCD files.
  StationLookup(std::optional<std::string> catalog_path, const char* hfile_path,
                std::filesystem::path world_database = {})
      : catalog_path_(std::move(catalog_path)),
        hfile_path_(hfile_path ? hfile_path : ""),
        world_database_(std::move(world_database)) {}

  // The stations an argument names: the station files find_stations gives
  // (a path, a name here, an installed station, a pattern), else, for a name
  // that is no pattern and does not end in .TD4 or .CR4, the catalogue's
  // record of the name (catalog::match_record). Throws StationNotFound with
  // what was tried, or the candidates when several records fit, and
  // catalog::CatalogError when the catalogue is needed and cannot be read.
  std::vector<StationFile> find(const std::string& argument);

  // The catalogue, read on first use. Throws catalog::CatalogError.
  const catalog::Catalog& catalog();

 private:
  std::optional<std::string> catalog_path_;
  std::string hfile_path_;
  std::filesystem::path world_database_;
  std::optional<catalog::Catalog> catalog_;
};

// A station ready for a report: its constants and its details.
struct LoadedStation {
  Station station;
  catalog::StationDetails details;
};
// Reads a station file, or takes a record's station (see load_station).
LoadedStation load(const StationFile& found);

// Reads a station file. A file that cannot be read is failure
// (its number from the system's error) at kPlaceBatchStation; a file that
// breaks the layout is the program's own failure at kPlaceReadStation.
Station load_station(const std::filesystem::path& path);

}  // namespace reports
