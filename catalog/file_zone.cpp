/*
 * Works out which clock a station file's times follow and where that answer came from. The two
 * parsers turn outside text into zone names that the system's database knows, and drop what it
 * doesn't. file_zone then tries the sources in a fixed order and returns at the first that
 * answers, so the order of its tests is the order of precedence. A zone name and hours west travel
 * together in the result, and zone_source_words puts only the inferred sources into words.
 */
#include "catalog/file_zone.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "catalog/text.h"
#include "catalog/time_zone.h"
#include "stationfile/stationfile.h"

namespace catalog {

std::string_view zone_source_name(ZoneSource source) {
  switch (source) {
    case ZoneSource::Field: break;
    case ZoneSource::Comments: return "comments";
    case ZoneSource::List: return "zone list";
    case ZoneSource::NamedFile: return "named file";
    case ZoneSource::Longitude: return "longitude";
  }
  return "zone field";
}

std::map<std::string, std::string> parse_zone_list(std::string_view text) {
  std::map<std::string, std::string> zones;
  while (!text.empty()) {
    const size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    // The last line may have no newline; end is then the size of the text, and end + 1 would
    // remove more than is left.
    text.remove_prefix(std::min(end + 1, text.size()));
    if (const size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    const auto word = [&](std::string_view& rest) {
      while (!rest.empty() && blank(rest.front())) rest.remove_prefix(1);
      size_t n = 0;
      while (n < rest.size() && !blank(rest[n])) ++n;
      const std::string_view w = rest.substr(0, n);
      rest.remove_prefix(n);
      return w;
    };
    const std::string_view file = word(line);
    const std::string_view zone = word(line);
    // Only lines of exactly two words count; blank lines, comment lines and lines with a third
    // word are passed over.
    if (file.empty() || zone.empty() || !word(line).empty()) continue;
    // A file listed twice keeps its later zone.
    if (const std::optional<Zone> z = Zone::find(zone)) zones[ascii_upper(file)] = z->name();
  }
  return zones;
}

std::string recorded_zone(std::string_view comments) {
  const std::string up = ascii_upper(comments);
  const size_t at = up.find("TZ=");
  // The mark must open the text or follow a space or semicolon, so that the end of a longer word
  // isn't taken for it.
  if (at == std::string::npos || (at > 0 && up[at - 1] != ' ' && up[at - 1] != ';')) return "";
  size_t end = at + 3;
  while (end < up.size() && up[end] != ';' && up[end] != ' ') ++end;
  // Positions found in the capitals copy are used on the original, so both must have the same
  // length. For "TZ=America/New_York; x", at is 0, end 19, and the 16 characters between are
  // looked up.
  const std::optional<Zone> zone = Zone::find_any_case(comments.substr(at + 3, end - at - 3));
  return zone ? zone->name() : "";
}

FileZone file_zone(const Station& station, const FileContext& context) {
  FileZone z;
  z.hours_west = station.TZONE;
  if (context.zone_field) {
    if (std::string recorded = recorded_zone(station.STACMNT); !recorded.empty()) {
      z.time_zone = std::move(recorded);
      z.source = ZoneSource::Comments;
    } else if (!context.listed_zone.empty()) {
      z.time_zone = context.listed_zone;
      z.source = ZoneSource::List;
    }
    return z;
  }
  // No zone field: the missing field read as 0 says nothing of the file.
  if (context.named && context.named->STANAME == station.STANAME) {
    // Takes both the zone name and the hours; the source is then overwritten, whatever the named
    // file's own zone came from.
    z = context.named_zone;
    z.source = ZoneSource::NamedFile;
    z.named_file = context.named_file;
    return z;
  }
  // A zone recorded in the comments (an imported station's DEFAULT.TD4)
  // still says the file's clock; its epochs are referred to its standard time.
  if (std::string recorded = recorded_zone(station.STACMNT); !recorded.empty()) {
    // When no winter hours are found for the recorded zone, it is dropped and the longitude
    // decides.
    if (const std::optional<double> hours = winter_hours_west(
            recorded, std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()))) {
      z.time_zone = std::move(recorded);
      z.hours_west = *hours;
      z.source = ZoneSource::Comments;
      return z;
    }
  }
  z.hours_west = sf::nominal_zone(station.STANAME);
  z.source = ZoneSource::Longitude;
  return z;
}

std::string zone_source_words(const FileZone& zone) {
  switch (zone.source) {
    case ZoneSource::NamedFile: return "zone of " + zone.named_file + " by its name line";
    case ZoneSource::Longitude: return "standard time of its longitude";
    default: break;
  }
  return "";
}

}  // namespace catalog
