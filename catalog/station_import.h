// Turning one harmonic record of the catalogue into a station file of the
// program's own layout, and writing it with its station list line.
#pragma once
#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog.h"
#include "stationfile/stationfile.h"

namespace catalog {

// The largest amplitude and the range of Z0 that the station file's
// "##.####" fields hold, and the smallest amplitude they do not show as 0.
inline constexpr double kLargestAmplitude = 99.9999;
inline constexpr double kLowestZ0 = -9.9999;
inline constexpr double kHighestZ0 = 99.9999;
inline constexpr double kSmallestAmplitude = 0.00005;

struct ImportOptions {
  std::string base;      // file base name; empty: made from the record's name
  bool metric = false;   // a station in feet written in metres
  bool feet = false;     // a station in metres written in feet
  bool replace = false;  // an existing station file of that name may be replaced
  // The instant whose year's standard time gives the file's time zone.
  std::chrono::sys_seconds when = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
};

// A constituent of the record that is not in the station file.
struct DroppedConstituent {
  std::string name;
  double amplitude = 0;  // in the station file's units
  std::string reason;
};

// How far a subordinate station made harmonic is from the offset method:
// its highs and lows (floods and ebbs) of a year against the method's.
struct ApproximationCheck {
  int year = 0;
  int events = 0;               // compared
  double median_minutes = 0;    // time differences
  double largest_minutes = 0;
  double largest_height = 0;    // in the station's units
};

struct Conversion {
  Station station;
  std::string file_name;    // base name and extension, .TD4 or .CR4
  std::string units_label;  // of the amplitudes: "ft", "m", "kn" or "kn^2"
  int kept = 0;             // constituents written
  int total = 0;            // constituents of the record
  std::vector<DroppedConstituent> dropped;  // largest amplitude first
  std::vector<std::string> remarks;         // anything else the user should know
  std::optional<ApproximationCheck> approximation;  // a subordinate record's
};

class ImportError : public std::runtime_error {
 public:
  enum class Reason {
    Subordinate,    // the record has differences to a reference station, no constants
    Unconvertible,  // units, option or values the station file cannot take
    Exists,         // the station file exists and may not be replaced
    Write,          // a file could not be written
  };
  ImportError(Reason why, const std::string& message) : std::runtime_error(message), reason(why) {}
  Reason reason;
};

// The name line of a station file: the name (cut to its field), the
// position when known, the file name.
std::string station_name_line(std::string_view name, std::optional<double> latitude, double longitude,
                              const std::string& file_name);

// A base name the program can use for a station file: 1 to 8 printable
// characters, no blank and none of / \ " * ? < > | :.
// An angle in [0, 360) that also shows below 360 to hundredths (an epoch
// or a direction as a station file writes it).
double reduced_degrees(double a);

bool usable_base_name(std::string_view base);

// The base name made from a record's name: the letters and digits of the
// name up to its first comma (of all of it when that gives none), upper case,
// at most 8; "STATION" when the name has no such characters.
std::string base_name_for(std::string_view record_name);

// The station file record for a reference record, by the conversion rules
// of the import (units, time zone, phases, constituent names and speeds).
// Throws ImportError (Subordinate, Unconvertible).
Conversion convert(const Catalog& catalog, const Record& record, const ImportOptions& options);

// The station file for a subordinate record: its reference's conversion
// turned by the program's subordinate-station arithmetic from the record's
// offsets (time differences, ratios or height differences, current
// speeds), with the comparison against the offset method over a year.
// Throws ImportError (Subordinate without a reference, Unconvertible).
Conversion convert_subordinate(const Catalog& catalog, const Record& record, const ImportOptions& options);

// The station file's text: the new-station writer's name, notes and comments
// lines, then the header, Z0 and constituent lines as the bundled station
// files have them (no blank after the epoch).
std::string station_file_content(const Station& station);

struct ImportResult {
  Conversion conversion;
  std::filesystem::path station_file;  // as written
  std::filesystem::path station_list;  // STALIST.T&C
  bool replaced = false;               // an existing station file was replaced
  bool listed = false;                 // a line was appended to the list
};

// Converts the record and writes its station file into folder (a temporary
// file renamed into place), then appends its line to the folder's
// STALIST.T&C, unless a replaced file's identical line is already there.
// Throws ImportError.
ImportResult import_station(const Catalog& catalog, const Record& record, const ImportOptions& options,
                            const std::filesystem::path& folder);

// Writes a station made elsewhere (a fit's) as import_station writes an
// imported one: under the folder's lock, its file then its list line.
// Throws ImportError (Exists, Write).
ImportResult write_station(const Conversion& conversion, bool replace, const std::filesystem::path& folder);

}  // namespace catalog
