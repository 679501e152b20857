#include "cli/station_object.h"

namespace cli {

namespace {

json text_or_null(const std::string& s) { return s.empty() ? json(nullptr) : json(s); }

}  // namespace

json station_object(const catalog::StationDetails& d) {
  json j;
  j["id"] = text_or_null(d.id);
  j["name"] = d.name;
  j["kind"] = d.kind;
  j["subordinate"] = d.offsets.has_value();
  j["latitude"] = d.latitude ? json(*d.latitude) : json(nullptr);
  j["longitude"] = d.longitude ? json(*d.longitude) : json(nullptr);
  j["time_zone"] = {{"name", text_or_null(d.time_zone)}, {"source", d.zone_source.empty() ? "record" : d.zone_source}};
  if (!d.zone_words.empty()) j["time_zone"]["inferred"] = d.zone_words;
  j["units"] = d.units;
  j["source"] = d.source_key;
  j["source_id"] = text_or_null(d.station_id);
  j["license"] = {{"name", text_or_null(d.license.name)},
                  {"url", text_or_null(d.license.url)},
                  {"commercial_use", d.license.commercial_use},
                  {"attribution", text_or_null(d.license.attribution)},
                  {"note", d.license.commercial_use ? json(nullptr) : json(catalog::kNonCommercialNote)}};
  if (d.kind == "tide") {
    j["datum"] = text_or_null(d.datum);
    json datums = json::array();
    for (const catalog::Datum& datum : d.datums) {
      json entry = {{"name", datum.name}, {"value", rounded(datum.height, 4)}, {"source", datum.source}};
      if (datum.source == "computed") entry["epoch"] = d.datums_epoch;
      datums.push_back(entry);
    }
    j["datums"] = datums;
  } else {
    j["flood_direction"] = d.flood_direction ? json(*d.flood_direction) : json(nullptr);
    j["ebb_direction"] = d.ebb_direction ? json(*d.ebb_direction) : json(nullptr);
  }
  j["reference"] = d.offsets ? json{{"id", text_or_null(d.reference_id)}, {"name", d.reference_name}} : json(nullptr);
  return j;
}

}  // namespace cli
