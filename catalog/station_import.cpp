// Conversion of a harmonic record into a station file: units and kind, the
// time zone, the phases referred to the zone's meridian, the constituent
// table's names and speeds; and the writing of the file and its list line.
// With the constituent mapping, the only part of the catalogue that knows the
// station file and the engine.
#include "catalog/station_import.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <sstream>

#include "catalog/constituent_match.h"
#include "catalog/text.h"
#include "catalog/time_zone.h"
#include "base/failure.h"
#include "base/constituent_names.h"
#include "stationfile/dosfiles.h"

namespace catalog {

namespace fs = std::filesystem;

namespace {

constexpr double kFeetToMetres = 0.3048;
// The longest notes line: one screen row.
constexpr size_t kNotesWidth = 80;
constexpr size_t kNameField = 40;
constexpr const char* kListName = "STALIST.T&C";

std::string format_number(const char* format, double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, v);
  return buffer;
}

// An amplitude with at least 2 and at most 4 decimals.
std::string amplitude_text(double v) {
  std::string s = format_number("%.4f", v);
  while (s.size() > 2 && s.back() == '0' && s[s.size() - 3] != '.') s.pop_back();
  return s;
}

// zone_offset (hours * 100 + minutes east) in hours east.
double zone_hours_east(int zone_offset) {
  const int magnitude = std::abs(zone_offset);
  const double hours = magnitude / 100 + (magnitude % 100) / 60.0;
  return zone_offset < 0 ? -hours : hours;
}

// Degrees and minutes to tenths into the name line's position columns: the
// degrees from column first_degree, then the degree sign, the minutes in the
// 4 columns after it, an apostrophe and the hemisphere letter.
void put_position(std::string& line, double value, size_t first_degree, int degree_digits, char positive,
                  char negative) {
  const long long tenths = std::llround(std::fabs(value) * 600);
  const long long degrees = tenths / 600;
  const long long minute_tenths = tenths % 600;
  char deg[24], min[24];
  std::snprintf(deg, sizeof deg, "%0*lld", degree_digits, degrees);
  std::snprintf(min, sizeof min, "%02lld.%lld", minute_tenths / 10, minute_tenths % 10);
  const size_t d = first_degree - 1;
  line.replace(d, static_cast<size_t>(degree_digits), deg);
  const size_t m = d + static_cast<size_t>(degree_digits) + 1;
  line.replace(m, 4, min);
  line[m + 5] = (value < 0 && tenths > 0) ? negative : positive;
}

std::string name_line(const Record& r, const std::string& file_name) {
  return station_name_line(r.name, r.has_position ? std::optional<double>(r.latitude) : std::nullopt, r.longitude,
                           file_name);
}

// The notes line, shown in every report's header: the station's id, its
// datum as the bundled files give it ("Z0 = MSL ABOVE MLLW"), then its source
// and terms of use as far as they fit. The datum is what reading the file
// back takes the heights' datum from, so an id too long to leave room for it
// is cut short (the whole id is in the comments line too).
std::string notes_line(const Record& r) {
  std::vector<std::string> parts;
  std::string id = r.station_id_context;
  if (!r.station_id.empty()) id += (id.empty() ? "" : " ") + r.station_id;
  std::string datum;
  if (r.kind == Kind::Tide && !r.chart_datum.empty() && datum_short_name(r.chart_datum) != "MSL")
    datum = station_file_text("Z0 = MSL ABOVE " + datum_short_name(r.chart_datum));
  for (const std::string& part : {id, datum, r.legalese, r.source, r.restriction}) {
    const std::string text = station_file_text(part);
    if (!text.empty()) parts.push_back(text);
  }
  std::string notes;
  for (const std::string& part : parts) {
    const std::string next = notes.empty() ? part : notes + "; " + part;
    if (next.size() <= kNotesWidth) {
      notes = next;
    } else if (notes.empty()) {
      notes = part.substr(0, kNotesWidth);
    } else if (part == datum && part.size() + 3 <= kNotesWidth) {
      notes = notes.substr(0, kNotesWidth - part.size() - 2) + "; " + part;
    }
  }
  return notes;
}

}  // namespace

double reduced_degrees(double a) {
  a = std::fmod(a, 360);
  if (a < 0) a += 360;
  if (a >= 359.995) a = 0;
  return a;
}

std::string station_name_line(std::string_view whole_name, std::optional<double> latitude, double longitude,
                              const std::string& file_name) {
  std::string line = sf::name_line_template();
  std::string name = station_file_text(whole_name);
  if (name.size() > kNameField) name.resize(kNameField);
  line.replace(0, name.size(), name);
  if (latitude) {
    put_position(line, *latitude, 42, 2, 'N', 'S');
    put_position(line, longitude, 52, 3, 'E', 'W');
    // A longitude of 0 is written as the template has it, west.
    if (std::llround(std::fabs(longitude) * 600) == 0) line[60] = 'W';
  }
  std::string file = file_name.substr(0, 12);
  file.resize(12, ' ');
  return line + "--(" + file + ")";
}

bool usable_base_name(std::string_view base) {
  if (base.empty() || base.size() > 8 || base == "." || base == "..") return false;
  for (unsigned char c : base) {
    if (c <= ' ' || c >= 127) return false;
    if (std::string_view("/\\\"*?<>|:").find(static_cast<char>(c)) != std::string_view::npos) return false;
  }
  return true;
}

std::string base_name_for(std::string_view record_name) {
  const auto letters_and_digits = [](std::string_view text) {
    std::string out;
    for (char c : station_file_text(text)) {
      if (((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) && out.size() < 8) out += c;
    }
    return out;
  };
  std::string base = letters_and_digits(record_name.substr(0, record_name.find(',')));
  if (base.empty()) base = letters_and_digits(record_name);
  return base.empty() ? "STATION" : base;
}

Conversion convert(const Catalog& catalog, const Record& r, const ImportOptions& options) {
  const auto refuse = [&](const std::string& why) {
    throw ImportError(ImportError::Reason::Unconvertible, "record " + std::to_string(r.index) + " (" + r.name + "): " + why);
  };
  if (r.subordinate) {
    std::string message = "record " + std::to_string(r.index) + " (" + r.name +
                          ") is a subordinate station: it has differences to a reference station, no harmonic constants";
    if (r.reference >= 0)
      message += "; its reference station is record " + std::to_string(r.reference) + " (" + catalog.record(r.reference).name + ")";
    throw ImportError(ImportError::Reason::Subordinate, message);
  }
  if (!options.base.empty() && !usable_base_name(options.base)) refuse("\"" + options.base + "\" cannot be a station file name");

  Conversion out;
  Station& st = out.station;
  double scale = 1;
  switch (r.kind) {
    case Kind::Tide:
      if ((r.level_units == "feet" && !options.metric) || options.feet) {
        st.UNITS = "ENGLISH";
        out.units_label = "ft";
        if (r.level_units == "meters") scale = 1 / kFeetToMetres;
      } else {
        st.UNITS = "METRIC";
        out.units_label = "m";
        if (r.level_units == "feet") scale = kFeetToMetres;
      }
      st.KTIDTYP = 0;
      break;
    case Kind::Current:
    case Kind::HydraulicCurrent:
      if (options.metric || options.feet)
        refuse("a current station in " + r.level_units + " has no " + (options.metric ? "metric" : "feet") + " form");
      st.UNITS = "ENGLISH";
      st.KTIDTYP = r.kind == Kind::Current ? 1 : 2;
      out.units_label = r.kind == Kind::Current ? "kn" : "kn^2";
      st.AZFLOOD = (r.flood_direction >= 0 && r.flood_direction < 360) ? r.flood_direction : 0;
      st.AZEBB = (r.ebb_direction >= 0 && r.ebb_direction < 360) ? r.ebb_direction : 0;
      break;
    case Kind::Unknown:
      refuse("its level units \"" + r.level_units + "\" are none of feet, meters, knots, knots^2");
  }

  out.file_name = (options.base.empty() ? base_name_for(r.name) : options.base) + (st.KTIDTYP == 0 ? ".TD4" : ".CR4");
  st.STANAME = name_line(r, out.file_name);

  if (const auto west = winter_hours_west(r.time_zone, options.when)) {
    st.TZONE = *west;
  } else {
    st.TZONE = sf::nominal_zone(st.STANAME);
    out.remarks.push_back("time zone \"" + r.time_zone + "\" is not in the system's time zone database; the zone of the longitude, " +
                          format_number("%+.2f", st.TZONE) + ", is used");
  }

  st.Z0 = r.datum_offset * scale;
  if (!(st.Z0 >= kLowestZ0 && st.Z0 <= kHighestZ0))
    refuse("its Z0 " + format_number("%.4f", st.Z0) + " is beyond what a station file holds");

  // Each database constituent to the engine's (the 64 and those beyond
  // them): a TCD file's in NOAA's convention, the world catalogue's by the
  // engine's own names; an exact name wins over another spelling, the first
  // spelling over later ones.
  const Convention convention = r.world_id.empty() ? Convention::Noaa : Convention::Engine;
  const std::vector<Constituent>& table = catalog.constituents(r);
  struct Chosen {
    const Constant* constant = nullptr;
    ConstituentMatch mapping;
  };
  std::array<Chosen, sf::kAllConstituents + 1> chosen{};
  const auto drop = [&](const Constant& c, const std::string& reason) {
    out.dropped.push_back({table.at(static_cast<size_t>(c.constituent)).name, c.amplitude * scale, reason});
  };
  for (const Constant& c : r.constants) {
    const Constituent& named = table.at(static_cast<size_t>(c.constituent));
    ConstituentMatch m = match_constituent(named.name, named.speed, convention);
    if (m.number == 0) {
      drop(c, m.reason);
      continue;
    }
    if (!std::isfinite(c.amplitude) || !std::isfinite(c.epoch))
      refuse("its amplitude or epoch of " + named.name + " is not a finite number");
    if (c.amplitude * scale < kSmallestAmplitude) {
      drop(c, "amplitude rounds to 0 in the station file");
      continue;
    }
    if (c.amplitude * scale > kLargestAmplitude) refuse("its amplitude of " + named.name + " is beyond what a station file holds");
    Chosen& slot = chosen[static_cast<size_t>(m.number)];
    if (slot.constant == nullptr || (m.exact && !slot.mapping.exact)) {
      if (slot.constant) drop(*slot.constant, "same constituent as " + named.name + ", which is kept");
      slot = {&c, m};
    } else {
      drop(c, "same constituent as " + table[static_cast<size_t>(slot.constant->constituent)].name + ", which is kept");
    }
  }

  // Epochs: G = stored - a Z with Z the meridian of the stored epochs (hours
  // east), then kappa' = G - a TZONE for the file's zone (hours west). The 64
  // in table order, then those beyond them.
  const double Z = zone_hours_east(r.zone_offset);
  for (int k = 1; k <= sf::kAllConstituents; ++k) {
    const Chosen& slot = chosen[static_cast<size_t>(k)];
    if (!slot.constant) continue;
    const double a = constituent_speed(k);
    const double greenwich = slot.constant->epoch - a * Z;
    (k <= sf::kConstituents ? st.CLIST : st.EXTRA).push_back(static_cast<int16_t>(k));
    st.AMP[static_cast<size_t>(k)] = slot.constant->amplitude * scale;
    st.EPOCH[static_cast<size_t>(k)] = reduced_degrees(greenwich - a * st.TZONE + slot.mapping.epoch_added);
  }
  out.kept = static_cast<int>(st.CLIST.size() + st.EXTRA.size());
  out.total = static_cast<int>(r.constants.size());
  std::stable_sort(out.dropped.begin(), out.dropped.end(),
                   [](const DroppedConstituent& a, const DroppedConstituent& b) { return a.amplitude > b.amplitude; });
  if (out.kept == 0) refuse("none of its constituents is in the constituent table");

  st.STANOTES = notes_line(r);
  // Where the record comes from: its file and record number, or its world
  // identifier.
  const std::string origin =
      r.world_id.empty() ? catalog.files().at(static_cast<size_t>(r.file)).filename().string() + " REC " +
                               std::to_string(r.file_record)
                         : "#" + r.world_id;
  // The zone first, so that it is never cut off; then the whole name.
  std::string comment = (Zone::find(r.time_zone) ? "TZ=" + station_file_text(r.time_zone) + "; " : std::string()) +
                        station_file_text(r.name) + "; " + station_file_text(origin) + "; " +
                        std::to_string(out.kept) + " OF " +
                        std::to_string(out.total) + " CONSTITUENTS KEPT; " + std::to_string(out.dropped.size()) +
                        " DROPPED";
  if (!out.dropped.empty()) {
    const DroppedConstituent& largest = out.dropped.front();
    comment += ", LARGEST " + station_file_text(largest.name) + " " + amplitude_text(largest.amplitude) + " " +
               station_file_text(out.units_label);
  }
  st.STACMNT = comment;
  return out;
}

std::string station_file_content(const Station& station) {
  return sf::write_station(station, sf::Writer::Catalogue);
}

namespace {

// Writes result's conversion as its station file in folder and adds its
// line to the list, the folder's lock held: refused when the file exists
// and may not be replaced.
void write_locked(ImportResult& result, bool replace, const fs::path& folder) {
  const Conversion& c = result.conversion;
  std::error_code ec;
  // Station files are found by name regardless of letter case, so a file
  // that differs only in case is the same station file.
  const fs::path spelled = (folder / c.file_name).lexically_normal();
  const fs::path existing = sf::resolve_existing(spelled.string());
  const bool exists = fs::exists(fs::symlink_status(existing, ec));
  if (exists && !replace)
    throw ImportError(ImportError::Reason::Exists, existing.string() + " already exists");
  result.station_file = exists ? existing : spelled;
  result.replaced = exists;

  const fs::path list_spelled = (folder / kListName).lexically_normal();
  const fs::path list_existing = sf::resolve_existing(list_spelled.string());
  result.station_list = fs::exists(list_existing, ec) ? list_existing : list_spelled;
  const std::string list_line = sf::station_list_line(c.station.STANAME);

  try {
    sf::replace_file(result.station_file, station_file_content(c.station), 0);
  } catch (const con::Failure& f) {
    throw ImportError(ImportError::Reason::Write,
                      "cannot write " + result.station_file.string() + " (" + con::failure_words(f.number) + ")");
  }
  // The list is added to only after the station file was written.
  if (result.replaced && fs::exists(result.station_list, ec)) {
    try {
      const std::string list = sf::read_file(result.station_list, 0);
      if (list.find(list_line) != std::string::npos) return;
    } catch (const con::Failure&) {
      // Unreadable: appending below reports it.
    }
  }
  try {
    sf::append_file(result.station_list, list_line, 0);
    result.listed = true;
  } catch (const con::Failure& f) {
    throw ImportError(ImportError::Reason::Write, "wrote " + result.station_file.string() + " but cannot add it to " +
                                                      result.station_list.string() + " (" + con::failure_words(f.number) + ")");
  }
}

}  // namespace

ImportResult import_station(const Catalog& catalog, const Record& record, const ImportOptions& options,
                            const fs::path& folder) {
  ImportResult result;
  const auto conversion_of = [&](const ImportOptions& o) {
    return record.subordinate ? convert_subordinate(catalog, record, o) : convert(catalog, record, o);
  };
  result.conversion = conversion_of(options);
  const Conversion& c = result.conversion;

  std::error_code ec;
  if (!fs::is_directory(folder, ec))
    throw ImportError(ImportError::Reason::Write, "the folder " + folder.string() + " does not exist");
  // From the look for an existing file to the list's new line, no other
  // writer changes the folder's station files or list.
  std::optional<sf::FolderLock> lock;
  try {
    lock.emplace(folder, 0);
  } catch (const con::Failure&) {
    throw ImportError(ImportError::Reason::Write,
                      "another program is writing station files in " + folder.string() + "; gave up after " +
                          std::to_string(sf::kFolderLockWait.count() / 1000) + " seconds");
  }
  // A made base name taken by another station's file gets a number
  // (THENARRO, THENARR2, ... THENAR10); the same station's file stays taken.
  if (options.base.empty() && !options.replace) {
    const auto holder = [&](const std::string& file_name) -> std::optional<std::string> {
      const fs::path path = sf::resolve_existing((folder / file_name).lexically_normal().string());
      if (!fs::exists(fs::symlink_status(path, ec))) return std::nullopt;
      try {
        std::istringstream in(sf::read_file(path, 0));
        const Station held = sf::read_station(in);
        return held.STANAME + held.STACMNT;  // the comments hold the whole name and the record
      } catch (const std::exception&) {  // unreadable, or no station file: another's
        return std::string();
      }
    };
    const std::string made = c.file_name.substr(0, c.file_name.size() - 4), extension = c.file_name.substr(c.file_name.size() - 4);
    for (int n = 2; n < 100; ++n) {
      const std::optional<std::string> held = holder(result.conversion.file_name);
      if (!held || *held == result.conversion.station.STANAME + result.conversion.station.STACMNT) break;
      const std::string number = std::to_string(n);
      ImportOptions numbered = options;
      numbered.base = made.substr(0, std::min(made.size(), 8 - number.size())) + number;
      result.conversion = conversion_of(numbered);
    }
    if (result.conversion.file_name != made + extension)
      result.conversion.remarks.push_back(made + extension + " holds another station: the file is " +
                                          result.conversion.file_name);
  }
  write_locked(result, options.replace, folder);
  return result;
}

ImportResult write_station(const Conversion& conversion, bool replace, const fs::path& folder) {
  ImportResult result;
  result.conversion = conversion;
  std::error_code ec;
  if (!fs::is_directory(folder, ec))
    throw ImportError(ImportError::Reason::Write, "the folder " + folder.string() + " does not exist");
  std::optional<sf::FolderLock> lock;
  try {
    lock.emplace(folder, 0);
  } catch (const con::Failure&) {
    throw ImportError(ImportError::Reason::Write,
                      "another program is writing station files in " + folder.string() + "; gave up after " +
                          std::to_string(sf::kFolderLockWait.count() / 1000) + " seconds");
  }
  write_locked(result, replace, folder);
  return result;
}

}  // namespace catalog
