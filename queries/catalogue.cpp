/*
 * Finds the world catalogue's file and the folder for indexes, and opens a catalogue with that
 * folder; a record's licence and attribution are two fields of the same license_of result.
 */
#include "queries/catalogue.h"

#include <optional>
#include <system_error>

#include "base/installed_data.h"
#include "catalog/catalog_index.h"
#include "catalog/record_station.h"
#include "console/environment.h"

namespace reports {

namespace fs = std::filesystem;

std::string record_license(const catalog::Record& r) { return catalog::license_of(r).name; }
std::string record_attribution(const catalog::Record& r) { return catalog::license_of(r).attribution; }

fs::path world_database() {
  std::error_code ec;
  if (const std::optional<fs::path> data = base::installed_data_folder()) {
    // With the error code, a path that cannot be examined counts as absent instead of throwing.
    // The build's path is then returned without a test that it exists.
    if (fs::is_regular_file(*data / "world.tidebase", ec)) return *data / "world.tidebase";
  }
  return KORVEL_BUILD_WORLD;
}

fs::path catalogue_index_folder() {
  const std::string cache = con::env::cache_home(), home = con::env::home(), index = con::env::catalogue_index();
  return catalog::index_folder(cache.c_str(), home.c_str(), index.c_str());
}

catalog::Catalog open_catalogue(const std::vector<fs::path>& files) {
  return catalog::Catalog::open(files, catalogue_index_folder());
}

}  // namespace reports
