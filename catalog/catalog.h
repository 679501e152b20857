// The station catalogue: every record of one or more harmonics database
// files (TCD or TideBase), read whole into memory, or read on demand through
// each file's index (catalog/catalog_index.h). A record once read stays in
// memory; lookups and conversions never go back to the files.
#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace catalog {

// What a record predicts, from its level units.
enum class Kind {
  Tide,              // feet or meters
  Current,           // knots
  HydraulicCurrent,  // knots^2: the signed square root of the sum is the current
  Unknown,
};
std::string_view kind_name(Kind kind);  // "tide", "current", "hydraulic current", "unknown"

// One harmonic constant of a reference record: the constituent's entry in its
// file's constituent table, amplitude in the record's level units, and the
// epoch in degrees as stored (referred to the record's zone_offset meridian).
struct Constant {
  int constituent = 0;
  double amplitude = 0;
  double epoch = 0;
};

// A constituent of a file's table: name and speed in degrees per hour.
struct Constituent {
  std::string name;
  double speed = 0;
};

// A subordinate record's differences to its reference station, as the
// database's producers publish them: the reference's highs and lows (at a
// current station its maximum floods and ebbs) shifted by the time offsets,
// their values multiplied by the ratios and then the additions added; at a
// current station the slacks shifted by their own offsets when given.
struct SubordinateOffsets {
  double high_minutes = 0, low_minutes = 0;  // high (max flood), low (max ebb)
  std::optional<double> slack_flood_minutes, slack_ebb_minutes;  // slack before flood, before ebb
  double high_ratio = 1, low_ratio = 1;
  double high_add = 0, low_add = 0;  // in the record's level units
  // Whether the heights are given as ratios (else as additions).
  bool ratio() const { return high_ratio != 1 || low_ratio != 1; }
};

// A datum of a station: its short name ("MLLW", "MSL"), the height of its
// zero above the station's chart datum, in the level units, and where the
// height comes from ("published": by the source, from observations;
// "database": a database's own prediction, as TICON's; "station file": a
// station file's notes; "computed": by this program from the constants,
// over the epoch StationDetails::datums_epoch names).
struct Datum {
  std::string name;
  double height = 0;
  std::string source = "database";
};

// The short name of a datum of the database ("Mean Lower Low Water" is
// "MLLW", "Mean Sea Level" "MSL"): the initials of its words, upper case;
// a name of one word, or already short, as it is.
std::string datum_short_name(std::string_view name);

// One record. Texts are UTF-8.
struct Record {
  int index = 0;            // in the catalogue (the files' records one after another)
  std::string id;           // its stable id ("tcd/8443970", "noaa/8443970"; catalog/station_id.h)
  int file = 0;             // the file it comes from (Catalog::files)
  int file_record = 0;      // its record number within that file
  std::string name;
  bool subordinate = false;
  int reference = -1;       // a subordinate's reference station (catalogue index), else -1
  double latitude = 0;      // degrees north
  double longitude = 0;     // degrees east
  bool has_position = false;  // the database's 0, 0 means no position
  std::string level_units;  // "feet", "meters", "knots", "knots^2"
  Kind kind = Kind::Unknown;
  std::string time_zone;    // zone of the system's database, e.g. "America/New_York"
  std::string source, restriction, legalese, station_id_context, station_id;
  double datum_offset = 0;  // Z0, in the level units
  int zone_offset = 0;      // meridian of the epochs, hours * 100 + minutes east of UTC
  int flood_direction = 361, ebb_direction = 361;  // degrees; 361 for none
  std::vector<Constant> constants;  // amplitude > 0 only
  std::string search_key;   // the name folded for search
  // Where the record comes from: "tcd" for a TCD file, else the world
  // catalogue's source ("noaa", "ticon", "chs", ...); world_id its own
  // identifier there ("noaa/8413320"), empty for a TCD record.
  std::string source_key = "tcd";
  std::string world_id;
  // A world record's country (ISO 3166-1 code, "FR") and region (a name,
  // "Brittany", or a subdivision's code, "FL"); empty when not given and for
  // a TCD record (whose name ends in its state).
  std::string country_code, region;
  // The licence of a world record: its short name ("CC BY 4.0"), the URL of
  // its text, the notice to show with the data, and whether it allows
  // commercial use. Empty for a TCD record (its legalese and restriction say).
  std::string license, license_url, attribution;
  bool commercial_use = true;
  // The datum the heights are above, as the database names it (a TCD
  // record's "Mean Lower Low Water", a world record's "LAT"); empty for a
  // current station or when not given. datums: other datums of the record
  // (mean sea level "MSL", ...) with their heights above it, in the level
  // units.
  std::string chart_datum;
  std::vector<Datum> datums;
  // A world record of a station the catalogue also holds from a TCD file:
  // that record's index. Such a record is left out of name and position
  // searches and found by its world_id only. -1 otherwise.
  int shadowed_by = -1;
  // A subordinate record's differences to its reference.
  std::optional<SubordinateOffsets> offsets;
};

// The kind of a record of these level units.
Kind kind_of_units(std::string_view units);

// Sets a record's position from the database's latitude and longitude in
// degrees: a longitude beyond 180 counted west of Greenwich; 0, 0, values
// that are not numbers and values out of range mean no position.
void set_position(Record& record, double latitude, double longitude);

// A catalogue file could not be found or read. paths: what was tried.
class CatalogError : public std::runtime_error {
 public:
  CatalogError(const std::string& message, std::vector<std::string> paths)
      : std::runtime_error(message), tried(std::move(paths)) {}
  std::vector<std::string> tried;
};

// The folder where Debian's xtide-data package installs its TCD files.
inline constexpr std::string_view kStandardFolder = "/usr/share/xtide";

// Whether a file is a TideBase (SQLite) file, by its first 16 bytes.
bool is_tidebase_file(const std::filesystem::path& file);

// The TCD files to read: the explicit path when given, else the entries of
// hfile_path (the HFILE_PATH variable: files or folders separated by
// colons) when it is set and not empty, else the standard folder. A folder
// stands for its *.tcd files in name order. Throws CatalogError naming every
// path tried when none is found.
// Without an explicit path, the world catalogue's file world_database (when
// given and there) follows the TCD files; it is the only file when the
// standard folder has none, but not when HFILE_PATH names no file. A folder
// also gives its *.tidebase files.
std::vector<std::filesystem::path> catalogue_files(const std::optional<std::string>& explicit_path,
                                                   const char* hfile_path,
                                                   std::string_view standard_folder = kStandardFolder,
                                                   const std::filesystem::path& world_database = {});

class CatalogIndex;

class Catalog {
 public:
  Catalog();  // no records
  // Reads every record of the files, TCD or TideBase, in their order; throws
  // CatalogError when a file cannot be read or is not a sound file of its
  // kind. A NOAA station of a TideBase file that a TCD file of the list also
  // holds (same NOAA identifier) is marked shadowed_by that record.
  static Catalog load(const std::vector<std::filesystem::path>& files);
  // The same records, read on demand through each file's index in the
  // folder (catalog/catalog_index.h): an index that is missing, not current
  // or damaged is made anew from the file read whole, and a file whose
  // index cannot be made is read whole, as load does. An empty folder reads
  // every file whole. An index found damaged later is dropped and its file
  // read whole. Throws CatalogError as load does.
  static Catalog open(const std::vector<std::filesystem::path>& files, const std::filesystem::path& index_folder);
  // The record of a stable id ("tcd/8443970", "noaa/8413320"; letter case
  // free), -1 when none.
  int find_id(std::string_view id) const;
  // Whether any record comes from a TideBase file.
  bool has_world_records() const { return has_world_; }

  // A catalogue of given parts: files, one constituent table per file, and
  // records whose index is their position and whose file indexes files.
  static Catalog from_parts(std::vector<std::filesystem::path> files,
                            std::vector<std::vector<Constituent>> constituents, std::vector<Record> records);

  // The number of records.
  int size() const { return count_; }
  // A record, read when first asked for; the reference stays valid as long
  // as the catalogue.
  const Record& record(int index) const;
  // Every record (all read, on first use).
  const std::vector<Record>& records() const;
  const std::vector<std::filesystem::path>& files() const { return files_; }
  // The records with a position as unit vectors from the earth's centre (x
  // towards 0 N 0 E, z towards the north pole), in catalogue order, records
  // shadowed by another left out: a scan over these needs no trigonometry.
  struct Position {
    double x, y, z;
    int index;
    bool subordinate;
    Kind kind;
  };
  const std::vector<Position>& positions() const;
  // What a name search needs to know of a record.
  struct NameEntry {
    int index;
    bool subordinate;
    Kind kind;
    bool shadowed;
  };
  // The records whose folded names (Record::search_key) hold every one of
  // the folded words, in catalogue order; none for no words.
  std::vector<NameEntry> name_matches(const std::vector<std::string>& folded_words) const;
  // The names of the records another does not shadow, with their indexes,
  // in catalogue order.
  std::vector<std::pair<int, std::string>> names() const;
  // The records whose folded name is the key, in catalogue order.
  std::vector<NameEntry> exact_matches(const std::string& key) const;
  // The constituent table of the record's file.
  const std::vector<Constituent>& constituents(const Record& record) const {
    return constituents_.at(static_cast<size_t>(record.file));
  }

 private:
  struct State;
  std::vector<std::filesystem::path> files_;
  std::vector<std::vector<Constituent>> constituents_;
  bool has_world_ = false;
  int count_ = 0;
  std::shared_ptr<State> state_;
  void add_whole(std::vector<Record> records);
};

}  // namespace catalog
