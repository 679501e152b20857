// Records as stations in memory, the details of a station file, and the
// lookup of a record by the name given on the command line.
#include "catalog/record_station.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>

#include "catalog/search.h"
#include "catalog/station_import.h"
#include "catalog/text.h"
#include "catalog/time_zone.h"
#include "stationfile/stationfile.h"

namespace catalog {

namespace {

std::string station_id(const Record& r) {
  std::string id = r.station_id_context;
  if (!r.station_id.empty()) id += (id.empty() ? "" : " ") + r.station_id;
  return id;
}

std::optional<int> direction(int degrees) {
  if (degrees >= 0 && degrees < 360) return degrees;
  return std::nullopt;
}

bool word_character(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || (c & 0x80) != 0; }

// Whether every word of text is a whole word of the folded name key.
bool holds_whole_words(std::string_view key, std::string_view text) {
  const std::string folded = fold_for_search(text);
  size_t pos = 0;
  bool any = false;
  while (pos < folded.size()) {
    while (pos < folded.size() && folded[pos] == ' ') ++pos;
    size_t end = pos;
    while (end < folded.size() && folded[end] != ' ') ++end;
    if (end == pos) break;
    const std::string_view word = std::string_view(folded).substr(pos, end - pos);
    bool found = false;
    for (size_t at = key.find(word); at != std::string_view::npos && !found; at = key.find(word, at + 1)) {
      const bool starts = at == 0 || !word_character(key[at - 1]) || !word_character(word.front());
      const size_t after = at + word.size();
      const bool ends = after >= key.size() || !word_character(key[after]) || !word_character(word.back());
      found = starts && ends;
    }
    if (!found) return false;
    any = true;
    pos = end;
  }
  return any;
}

}  // namespace

std::string license_text(const License& license) {
  if (license.name.empty()) return "";
  return license.commercial_use ? license.name : license.name + " (" + std::string(kNonCommercialNote) + ")";
}

std::string station_kind(const Station& st) {
  switch (st.KTIDTYP) {
    case 0: return "tide";
    case 2: return "hydraulic current";
    default: return "current";
  }
}

std::string station_units(const Station& st) {
  if (st.KTIDTYP != 0) return "kn";
  return st.UNITS == "METRIC" ? "m" : "ft";
}

std::string credit_line(const License& license) {
  if (!license.name.starts_with("CC BY") || license.attribution.empty()) return "";
  return license.attribution + (license.commercial_use ? "" : " (" + std::string(kNonCommercialNote) + ")");
}

std::string units_symbol(std::string_view level_units) {
  if (level_units == "feet") return "ft";
  if (level_units == "meters" || level_units == "metres") return "m";
  return "kn";
}

License license_of(const Record& r) {
  // A TCD record's terms are its restriction (else its legal notes); its
  // source is what it asks to be credited.
  if (r.world_id.empty()) return {!r.restriction.empty() ? r.restriction : r.legalese, "", r.source, true};
  return {r.license, r.license_url, r.attribution, r.commercial_use};
}

StationDetails record_details(const Catalog& catalog, const Record& r) {
  StationDetails d;
  d.id = r.id;
  d.name = r.name;
  d.key = record_key(r);
  d.kind = std::string(kind_name(r.kind));
  d.units = units_symbol(r.level_units);
  if (r.has_position) {
    d.latitude = r.latitude;
    d.longitude = r.longitude;
  }
  d.time_zone = Zone::find(r.time_zone) ? r.time_zone : "";
  // The chart datum (a subordinate's is its reference's) first, at 0.
  const Record& zero_of = r.subordinate && r.reference >= 0 && r.chart_datum.empty() ? catalog.record(r.reference) : r;
  if (r.kind == Kind::Tide && !zero_of.chart_datum.empty()) {
    d.datum = datum_short_name(zero_of.chart_datum);
    // A TICON station's datums are the database's own predictions; the
    // other sources' (NOAA's, a TCD file's) are published from observations.
    const std::string given = r.source_key == "ticon" ? "database" : "published";
    d.datums.push_back({d.datum, 0, given});
    for (const Datum& other : r.datums)
      if (other.name != d.datum) d.datums.push_back({other.name, other.height, given});
  }
  d.source_key = r.source_key;
  d.station_id = station_id(r);
  d.source = r.source;
  d.license = license_of(r);
  if (r.kind != Kind::Tide) {
    d.flood_direction = direction(r.flood_direction);
    d.ebb_direction = direction(r.ebb_direction);
  }
  if (r.subordinate && r.reference >= 0) {
    d.offsets = r.offsets.value_or(SubordinateOffsets{});
    const Record& ref = catalog.record(r.reference);
    d.reference_name = ref.name;
    d.reference_id = ref.id;
    d.reference_key = record_key(ref);
  }
  return d;
}

std::string record_key(const Record& record) {
  return "#" + (record.id.empty() ? std::to_string(record.index) : record.id);
}

bool is_record_key(std::string_view text) {
  return text.size() > 1 && text.size() <= 10 && text[0] == '#' &&
         text.find_first_not_of("0123456789", 1) == std::string_view::npos;
}

RecordStation record_station(const Catalog& catalog, const Record& record, std::chrono::sys_seconds when) {
  ImportOptions options;
  options.when = when;
  RecordStation out;
  if (record.subordinate) {
    if (record.reference < 0)
      throw ImportError(ImportError::Reason::Unconvertible,
                        "record " + std::to_string(record.index) + " (" + record.name + ") has no reference station");
    // The reference's constants under the subordinate's name, position and zone.
    Record as_sub = catalog.record(record.reference);
    as_sub.name = record.name;
    as_sub.latitude = record.latitude;
    as_sub.longitude = record.longitude;
    as_sub.has_position = record.has_position;
    as_sub.time_zone = record.time_zone;
    out.station = convert(catalog, as_sub, options).station;
  } else {
    out.station = convert(catalog, record, options).station;
  }
  // As the station file would hold it, so that a record predicts exactly as
  // its imported file does.
  std::istringstream file(station_file_content(out.station));
  out.station = sf::read_station(file);
  // The name line's file field (columns 65-76) names the record, by the
  // command line's short form, not a file that does not exist.
  if (out.station.STANAME.size() >= 76) {
    std::string key = "#" + std::to_string(record.index);
    key.resize(12, ' ');
    out.station.STANAME.replace(64, 12, key);
  }
  out.details = record_details(catalog, record);
  return out;
}

StationDetails file_details(const Station& station, std::string name, const FileContext& context) {
  StationDetails d;
  d.name = std::move(name);
  const FileZone zone = file_zone(station, context);
  d.time_zone = zone.time_zone;
  d.zone_source = std::string(zone_source_name(zone.source));
  d.zone_words = zone_source_words(zone);
  if (!context.zone_field) d.standard_hours = zone.hours_west;
  d.kind = station_kind(station);
  d.units = station_units(station);
  if (const std::optional<sf::Position> position = sf::name_line_position(station.STANAME)) {
    // The name line's degrees and minutes, to five decimals of a degree.
    d.latitude = std::round(position->latitude * 1e5) / 1e5;
    d.longitude = std::round(position->longitude * 1e5) / 1e5;
  }
  // An import's comments line holds the whole name after the zone
  // ("TZ=...; THE NARROWS, NORTH END (MIDSTREAM) (DEPTH 20FT), ...; ..."): it
  // stands for the name line's first 40 letters of it.
  if (!d.time_zone.empty()) {
    const size_t start = station.STACMNT.find("; ");
    const size_t end = start == std::string::npos ? start : station.STACMNT.find("; ", start + 2);
    if (end != std::string::npos) {
      const std::string whole = station.STACMNT.substr(start + 2, end - start - 2);
      if (whole.size() > d.name.size() && whole.rfind(d.name, 0) == 0) d.name = whole;
    }
  }
  if (station.KTIDTYP == 0) {
    // "Z0 = MSL ABOVE MLLW": the zero is the datum after ABOVE.
    const std::string notes = ascii_upper(station.STANOTES);
    const size_t above = notes.find(" ABOVE ");
    const size_t z0 = notes.find("Z0");
    if (above != std::string::npos && z0 != std::string::npos && z0 < above) {
      size_t start = above + 7, end = start;
      while (end < notes.size() && std::isalnum(static_cast<unsigned char>(notes[end]))) ++end;
      if (end > start) {
        d.datum = notes.substr(start, end - start);
        d.datums.push_back({d.datum, 0, "station file"});
        const std::string between = notes.substr(z0, above - z0);
        if (between.find("MSL") != std::string::npos && d.datum != "MSL")
          d.datums.push_back({"MSL", station.Z0, "station file"});
      }
    }
  } else {
    d.flood_direction = static_cast<int>(station.AZFLOOD);
    d.ebb_direction = static_cast<int>(station.AZEBB);
  }
  return d;
}

RecordMatch match_record(const Catalog& catalog, std::string_view text, MatchRules rules) {
  RecordMatch m;
  const size_t count = static_cast<size_t>(catalog.size());
  // "#tcd/8443970", "#noaa/8413320": a record's stable id.
  if (text.size() > 1 && text[0] == '#' && !is_record_key(text)) {
    m.index = catalog.find_id(text.substr(1));
    if (m.index < 0) m.problem = "there is no station " + std::string(text) + " in the catalogue";
    return m;
  }
  const bool bare = rules.bare_index && !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
  if (is_record_key(text) || bare) {
    const std::string_view digits = bare ? text : text.substr(1);
    const std::string hash = bare ? "" : "#";
    if (digits.size() > 9 || std::stoul(std::string(digits)) >= count) {
      m.problem = "there is no record " + std::string(text) +
                  (count == 0 ? " (the catalogue has no records)"
                              : " (the catalogue has records " + hash + "0 to " + hash + std::to_string(count - 1) + ")");
      return m;
    }
    m.index = static_cast<int>(std::stoul(std::string(digits)));
    return m;
  }
  m.index = find_exact_name(catalog, text);
  if (m.index >= 0) return m;
  std::vector<int> found = find_by_name(catalog, text);
  if (found.empty()) {
    m.problem = "no station name holds \"" + std::string(text) + "\"";
    return m;
  }
  if (found.size() == 1) {
    m.index = found.front();
    return m;
  }
  // Words that are whole words of one name only ("bar harbor" in "Bar
  // Harbor, Frenchman Bay" but not in "Barnstable Harbor") mean that name.
  std::vector<int> whole;
  for (int i : found)
    if (holds_whole_words(catalog.record(i).search_key, text)) whole.push_back(i);
  if (whole.size() == 1) {
    m.index = whole.front();
    return m;
  }
  std::vector<int> harmonic;
  for (int i : found)
    if (!catalog.record(i).subordinate) harmonic.push_back(i);
  if (rules.prefer_harmonic && harmonic.size() == 1) {
    m.index = harmonic.front();
    return m;
  }
  std::stable_partition(found.begin(), found.end(), [&](int i) { return !catalog.record(i).subordinate; });
  m.candidates = std::move(found);
  return m;
}

std::vector<std::string> candidate_lines(const Catalog& catalog, const std::vector<int>& candidates, size_t shown) {
  std::vector<std::string> lines;
  for (size_t i = 0; i < candidates.size() && i < shown; ++i) {
    const Record& r = catalog.record(candidates[i]);
    lines.push_back(record_key(r) + "  " + r.name + " (" + (r.subordinate ? "subordinate " : "") +
                    std::string(kind_name(r.kind)) + ")");
  }
  if (candidates.size() > shown) lines.push_back("and " + std::to_string(candidates.size() - shown) + " more");
  return lines;
}

}  // namespace catalog
