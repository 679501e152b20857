// Finding the catalogue's files and reading them into one list of records.
#include "catalog/catalog.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <map>

#include "catalog/station_id.h"
#include "catalog/tcd_reader.h"
#include "catalog/tidebase_reader.h"
#include "engine/angles.h"

namespace catalog {

namespace fs = std::filesystem;

std::string_view kind_name(Kind kind) {
  switch (kind) {
    case Kind::Tide: return "tide";
    case Kind::Current: return "current";
    case Kind::HydraulicCurrent: return "hydraulic current";
    case Kind::Unknown: break;
  }
  return "unknown";
}

std::string datum_short_name(std::string_view name) {
  std::string initials;
  int words = 0;
  bool in_word = false;
  for (char c : name) {
    const bool letter = std::isalnum(static_cast<unsigned char>(c)) != 0;
    if (letter && !in_word) {
      initials += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      ++words;
    }
    in_word = letter;
  }
  if (words <= 1) return std::string(name);
  return initials;
}

Kind kind_of_units(std::string_view units) {
  if (units == "feet" || units == "meters") return Kind::Tide;
  if (units == "knots") return Kind::Current;
  if (units == "knots^2") return Kind::HydraulicCurrent;
  return Kind::Unknown;
}

void set_position(Record& record, double latitude, double longitude) {
  record.latitude = latitude;
  record.longitude = longitude;
  record.has_position = std::isfinite(latitude) && std::isfinite(longitude) && std::fabs(latitude) <= 90 &&
                        std::fabs(longitude) <= 360 && !(latitude == 0 && longitude == 0);
  if (record.has_position && longitude > 180) record.longitude = longitude - 360;
}

namespace {

// The *.tcd and *.tidebase files of a folder in name order (the extension in
// any case).
std::vector<fs::path> tcd_files_in(const fs::path& folder) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string ext = it->path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if ((ext == ".tcd" || ext == ".tidebase") && it->is_regular_file(ec)) found.push_back(it->path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

// A file is taken as it is (its reading reports what is wrong with it); a
// folder gives its TCD files; anything else nothing.
void add_entry(const fs::path& entry, std::vector<fs::path>& files) {
  std::error_code ec;
  if (fs::is_directory(entry, ec)) {
    for (const fs::path& f : tcd_files_in(entry)) files.push_back(f);
  } else if (fs::exists(entry, ec)) {
    files.push_back(entry);
  }
}

}  // namespace

bool is_tidebase_file(const fs::path& file) {
  static constexpr char kMagic[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
  std::ifstream in(file, std::ios::binary);
  char head[16] = {};
  return in.read(head, sizeof head) && std::equal(head, head + sizeof head, kMagic);
}

std::vector<fs::path> catalogue_files(const std::optional<std::string>& explicit_path, const char* hfile_path,
                                      std::string_view standard_folder, const fs::path& world_database) {
  std::vector<std::string> tried;
  std::string source;
  if (explicit_path) {
    tried.push_back(*explicit_path);
  } else if (hfile_path && *hfile_path) {
    std::string_view list(hfile_path);
    while (!list.empty()) {
      const size_t colon = list.find(':');
      const std::string_view entry = list.substr(0, colon);
      if (!entry.empty()) tried.emplace_back(entry);
      list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    }
    source = " (from HFILE_PATH)";
  } else {
    tried.emplace_back(standard_folder);
    source = " (the folder of the xtide-data package, which may not be installed)";
  }
  std::vector<fs::path> files;
  for (const std::string& entry : tried) add_entry(entry, files);
  // Without --catalog the installed world catalogue follows the TCD files;
  // it stands alone only when the standard folder has none (HFILE_PATH
  // naming no file is a mistake to report).
  const bool from_hfile_path = !explicit_path && hfile_path && *hfile_path;
  std::error_code ec;
  if (!explicit_path && !world_database.empty() && (!files.empty() || !from_hfile_path)) {
    if (fs::is_regular_file(world_database, ec)) {
      files.push_back(world_database);
    } else if (files.empty()) {
      tried.push_back(world_database.string());
    }
  }
  if (files.empty()) {
    std::string message = "no TCD file found; tried ";
    for (size_t i = 0; i < tried.size(); ++i) message += (i ? ", " : "") + tried[i];
    if (tried.empty()) message += "nothing";
    message += source;
    throw CatalogError(message, tried);
  }
  return files;
}

Catalog Catalog::load(const std::vector<fs::path>& files) {
  Catalog catalog;
  for (const fs::path& file : files) {
    const bool world = is_tidebase_file(file);
    TcdReader::Contents contents = world ? TidebaseReader::read(file) : TcdReader::read(file);
    catalog.has_world_ = catalog.has_world_ || world;
    const int file_index = static_cast<int>(catalog.files_.size());
    const int first = static_cast<int>(catalog.records_.size());
    catalog.files_.push_back(file);
    catalog.constituents_.push_back(std::move(contents.constituents));
    catalog.records_.reserve(catalog.records_.size() + contents.records.size());
    for (Record& r : contents.records) {
      r.file = file_index;
      r.index = first + r.file_record;
      if (r.reference >= 0) r.reference += first;
      catalog.records_.push_back(std::move(r));
    }
  }
  catalog.mark_shadowed();
  catalog.index_positions();
  catalog.index_ids();
  return catalog;
}

namespace {

// A NOAA identifier without the depth of a current's bin: "ACT1616_1" in
// the TCD files, "ACT1616@11" in the world catalogue.
std::string_view noaa_station(std::string_view id) { return id.substr(0, id.find_first_of("_@")); }

}  // namespace

void Catalog::mark_shadowed() {
  // NOAA's identifiers of the TCD records (context NOS or NOAA), then the
  // world's NOAA records of the same station and kind.
  std::map<std::pair<std::string, Kind>, int> noaa;
  for (const Record& r : records_) {
    if (r.source_key == "tcd" && (r.station_id_context == "NOS" || r.station_id_context == "NOAA") &&
        !r.station_id.empty())
      noaa.emplace(std::make_pair(std::string(noaa_station(r.station_id)), r.kind), r.index);
  }
  if (noaa.empty()) return;
  for (Record& r : records_) {
    if (r.source_key != "noaa") continue;
    const auto it = noaa.find({std::string(noaa_station(r.station_id)), r.kind});
    if (it != noaa.end()) r.shadowed_by = it->second;
  }
}

int Catalog::find_id(std::string_view id) const {
  const auto it = by_id_.find(id_key(id));
  return it == by_id_.end() ? -1 : it->second;
}

void Catalog::index_ids() {
  assign_station_ids(records_);
  by_id_.clear();
  for (const Record& r : records_) by_id_.emplace(id_key(r.id), r.index);
}

Catalog Catalog::from_parts(std::vector<fs::path> files, std::vector<std::vector<Constituent>> constituents,
                           std::vector<Record> records) {
  Catalog catalog;
  catalog.files_ = std::move(files);
  catalog.constituents_ = std::move(constituents);
  catalog.records_ = std::move(records);
  catalog.index_positions();
  catalog.index_ids();
  return catalog;
}

void Catalog::index_positions() {
  positions_.clear();
  for (const Record& r : records_) {
    if (!r.has_position || r.shadowed_by >= 0) continue;
    const double lat = r.latitude * kDegToRad, lon = r.longitude * kDegToRad;
    positions_.push_back({std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat), r.index, r.subordinate});
  }
}

}  // namespace catalog
