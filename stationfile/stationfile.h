// The station file layouts: station files (.TD4, .CR4, DEFAULT.TD4), the
// station list line, the name line, and the old .TID/.CUR layout. Pure
// functions over strings and streams.
#pragma once
#include <array>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/constituent_names.h"
#include "base/places.h"
#include "engine/station.h"

namespace sf {

// One text item taken from the start of text: leading blanks skipped; a
// quoted text is taken whole (commas included) up to its closing quote;
// otherwise up to the next comma or the end, trailing blanks dropped.
// When rest is given it receives what follows the item and its comma.
std::string text_item(std::string_view text, std::string_view* rest = nullptr);

// The value of columns a to b (1-based, inclusive) by the number-from-text
// rule; fewer or no characters where the line is shorter; no number gives 0.
double value_of_columns(std::string_view line, int a, int b);

// Reads a station file (lines end with CR LF or LF). A file shorter than five
// lines throws Failure(62); a line 4 or a constituent line without a blank
// throws Failure(5); both with place kPlaceReadStation.
Station read_station(std::istream& in);

enum class Writer {
  NewStation,  // with TZONE; every CLIST entry; blank after the epoch
  Default,     // DEFAULT.TD4: no TZONE; amplitudes > 0 only; blank after the epoch
  Converter,   // with TZONE; amplitudes > 0 only; no blank after the epoch
  Catalogue,   // as the converter, with the notes line: stations imported from a harmonics database
};
// The file text in the writer's layout, lines ending with CR LF.
std::string write_station(const Station& station, Writer writer);

// The entries of a station list text (STALIST.T&C), one text item per line:
// CR LF or LF line ends, no entry for the final line end, and a DOS
// end-of-file mark (Ctrl-Z) ends the list.
std::vector<std::string> station_list_entries(std::string text);

// The quoted station list line for a name line, with CR LF.
std::string station_list_line(std::string_view name_line);

// The 61-character name-line template: 40 "-", then
// " 00<248>00. 'N 000<248>00. 'W".
std::string name_line_template();

// The nominal time zone of a name line from its longitude columns (52-54,
// 56-59, 61), hours west positive.
double nominal_zone(std::string_view name_line);

// The station's name in a name line: its 40-column name field without the
// dashes and blanks that fill it.
std::string name_line_name(std::string_view name_line);

// The station file a name line names in columns 65-76 ("BOSTON.TD4"),
// without the blanks that fill the field; empty when the line is shorter.
std::string name_line_file(std::string_view name_line);

// Whether a station file's line 4 holds the time zone field (columns
// 20-25): DEFAULT.TD4 as menu G writes it has none, and reads as zone 0.
bool has_zone_field(std::string_view line4);

// The position of a name line in degrees, north and east positive: latitude
// from columns 42-43 (degrees), 45-48 (minutes) and 50 (N or S), longitude
// from 52-54, 56-59 and 61 (E or W). Empty when the hemisphere letters are
// not there.
struct Position {
  double latitude = 0, longitude = 0;
};
std::optional<Position> name_line_position(std::string_view name_line);

// A station in the old layout.
struct OldStation {
  double azflood = 0, azebb = 0, z0 = 0;
  int16_t kind = 0;
  // Amplitude and epoch of constituents 1..37 (epochs as absolute values).
  std::array<double, kOldConstituents + 1> amp{};
  std::array<double, kOldConstituents + 1> epoch{};
  std::string title, units, comments;
};
// Reads an old station file; an early end throws Failure(62, kPlaceReadOld).
OldStation read_old_station(std::istream& in);

}  // namespace sf
