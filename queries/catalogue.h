// The catalogue as the programs and the library open it: the world
// catalogue's installed file, the folder of the files' indexes from the
// environment, and a record's licence and attribution as every listing and
// station object tells them.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "catalog/catalog.h"

namespace reports {

// A record's licence and attribution: a world record's own, a TCD record's
// restriction and source.
std::string record_license(const catalog::Record& r);
std::string record_attribution(const catalog::Record& r);

// The world catalogue's file: the installed one beside the program
// (<prefix>/share/korvel/world.tidebase), else the build's.
std::filesystem::path world_database();

// The folder of the catalogue's indexes, from the environment
// (catalog::index_folder): empty for none.
std::filesystem::path catalogue_index_folder();

// The catalogue of the files, through their indexes where the environment
// allows (catalog::Catalog::open). Throws catalog::CatalogError.
catalog::Catalog open_catalogue(const std::vector<std::filesystem::path>& files);

}  // namespace reports
