// The zone of a station file: the zone its comments line records
// ("TZ=America/New_York", as an import writes it), the zone a list beside
// the files gives it (the bundled stations, whose comments lines are shown
// by menu M and stay as they are), and for a file without the zone field
// (DEFAULT.TD4 as menu G writes it) the zone of the station file its name
// line names, else the standard time of its longitude. The station file
// reader leaves the missing field 0, as the menu reads it; this is where the
// reports learn what the file's times are.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/station.h"

namespace catalog {

// Where a station file's zone comes from.
enum class ZoneSource {
  Field,      // the file's own zone field, with no zone of the database known (its standard time)
  Comments,   // its comments line's "TZ=..."
  List,       // the list of zones beside the files
  NamedFile,  // the station file its name line names (a file without the zone field)
  Longitude,  // the standard time of its longitude (a file without the zone field)
};
// "zone field", "comments", "zone list", "named file", "longitude": as JSON writes it.
std::string_view zone_source_name(ZoneSource source);

// The list of zones kept beside station files: one "FILE ZONE" a line
// ("BOSTON.TD4 America/New_York"), "#" starting a comment. Keys are the file
// names in capitals; a zone the system's database lacks is left out.
std::map<std::string, std::string> parse_zone_list(std::string_view text);

// The zone name a comments line records ("TZ=..."), as the system's database
// spells it; empty when there is none or the database lacks it.
std::string recorded_zone(std::string_view comments);

// A station file's zone.
struct FileZone {
  std::string time_zone;  // a zone of the system's database; empty: standard time at hours_west
  double hours_west = 0;  // the standard time of the epochs and of the times told
  ZoneSource source = ZoneSource::Field;
  std::string named_file;  // for NamedFile, the file whose zone it is
};

// What is known of a station file beyond its own lines.
struct FileContext {
  bool zone_field = true;   // its line 4 holds the zone field
  std::string listed_zone;  // the zone the list beside it gives it, else empty
  // The station file its name line names, when that file is at hand and is
  // not the file itself: its station and its zone (as file_zone tells it
  // from that file's own context).
  std::optional<Station> named;
  std::string named_file;
  FileZone named_zone;
};

// The zone of a station file: its comments line's, else the list's, else
// with the zone field its standard time; without the field the named file's
// when its name line is this file's, else the standard time of its
// longitude (sf::nominal_zone).
FileZone file_zone(const Station& station, const FileContext& context);

// The words a text header says where a file's zone comes from when it was
// inferred ("zone of BOSTON.TD4 by its name line"; "standard time of its
// longitude"); empty when the file gives it.
std::string zone_source_words(const FileZone& zone);

}  // namespace catalog
