// Finding the station files the command line names, and reading them.
#pragma once
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/station.h"

namespace reports {

// The folder of the installed stations: <prefix>/share/korvel/stations for
// a program installed as <prefix>/bin/korvel (found from /proc/self/exe),
// else, for a build that is not installed, the source tree's stations/.
std::filesystem::path stations_folder();

// A station file found, with the name it is shown by (its file name).
struct StationFile {
  std::string name;
  std::filesystem::path path;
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

// Reads a station file. A file that cannot be read is failure
// (its number from the system's error) at kPlaceBatchStation; a file that
// breaks the layout is the program's own failure at kPlaceReadStation.
Station load_station(const std::filesystem::path& path);

}  // namespace reports
