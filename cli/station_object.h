// The station object: how every JSON document that describes a station
// writes it (the --find and --near lists, a report's "station", the
// server's /api/stations), so that they all agree on its fields, their
// spelling and their units.
#pragma once
#include "catalog/record_station.h"
#include "cli/csv_json.h"

namespace cli {

// The station object of these details, its heights in the details' units:
//   id, name, kind, subordinate, latitude, longitude (as the record or the
//   name line gives them), time_zone {name, source, and
//   inferred when the zone was inferred}, units ("ft", "m", "kn"),
//   source ("tcd", "noaa", "ticon", ..., "file"), source_id ("NOS 8443970"),
//   license {name, url, commercial_use, attribution, note (the one wording
//   of a non-commercial licence, else null)},
//   at a tide station datum (the heights' zero) and datums [{name, value,
//   source, and epoch of a computed one}], at a current station flood_direction and ebb_direction;
//   reference: a subordinate station's reference {id, name}, else null.
// Callers add the fields of their own document after these.
json station_object(const catalog::StationDetails& details);

}  // namespace cli
