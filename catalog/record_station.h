// A station to predict at, made in memory from a catalogue record, and what
// a report says about a station beyond its constants: its whole name, its
// zone, its datums, its source. The same details come from a station file
// (what its lines hold) or from a record (what the database holds), so that
// the reports treat both alike. Another catalogue source fills a Record and
// gets its station from here.
#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog.h"
#include "catalog/file_zone.h"
#include "engine/station.h"

namespace catalog {

// The terms a station's data come under: the licence's short name ("CC BY
// 4.0", "Public domain", a TCD record's restriction), the URL of its text, the
// notice to show with the data, and whether commercial use is allowed.
struct License {
  std::string name;
  std::string url;
  std::string attribution;
  bool commercial_use = true;
};
// The one wording of a licence that rules out commercial use, wherever the
// licence is shown.
inline constexpr std::string_view kNonCommercialNote = "non-commercial use only";
// The licence as shown: its name, and "(non-commercial use only)" after it
// when it rules commercial use out; empty when not known.
std::string license_text(const License& license);
// The credit a licence asks to be shown with the data, in every document
// written from them: a CC BY licence's attribution, with the note of a
// non-commercial one; empty for a licence that asks for none.
std::string credit_line(const License& license);

// What a report says about its station besides the constants.
struct StationDetails {
  std::string id;          // the stable id (catalog/station_id.h): "tcd/8443970", "boston"
  std::string name;        // whole, UTF-8 ("The Narrows, North End (Midstream) (Depth 20ft), ...")
  std::string key;         // a record's name on the command line, "#" and its id; empty for a file
  std::string kind;        // "tide", "current", "hydraulic current"
  std::string units;       // of its own values: "ft", "m", "kn"
  std::optional<double> latitude, longitude;  // degrees, as its record or name line gives them
  std::string time_zone;   // a zone of the system's database; empty when not known
  // A station file's: where its zone comes from (catalog::zone_source_name;
  // empty for a record), the words a text header says of an inferred one,
  // and for a file without the zone field the standard time its epochs are
  // referred to (hours west), which the reports use for the field's 0.
  std::string zone_source, zone_words;
  std::optional<double> standard_hours;
  std::string datum;       // short name of the heights' zero ("MLLW"); empty when not known or a current
  std::vector<Datum> datums;  // the datums whose heights above the zero are known, the zero first
  std::string datums_epoch;  // the years of the datums "computed" among them ("1983-2001")
  std::string source_key = "file";  // "tcd", a world catalogue's source ("noaa", "ticon"), or "file"
  std::string station_id;  // its identifier at the source, "NOS 8413320"
  std::string source;      // the data's source, short
  License license;         // the terms of use
  std::optional<int> flood_direction, ebb_direction;  // degrees true, currents
  // A subordinate station predicted from its reference by the offsets.
  std::optional<SubordinateOffsets> offsets;
  std::string reference_name;  // its reference station's whole name
  std::string reference_id;    // its id ("tcd/8443970")
  std::string reference_key;   // and key ("#tcd/8443970")
};

// A station's kind ("tide", "current", "hydraulic current") and the symbol
// of its values' units ("ft", "m", "kn").
std::string station_kind(const Station& station);
std::string station_units(const Station& station);
// The units symbol of a record's level units: "ft", "m", "kn".
std::string units_symbol(std::string_view level_units);

// The licence of a record.
License license_of(const Record& record);

// The details of a record, as its database gives them (nothing converted).
StationDetails record_details(const Catalog& catalog, const Record& record);

// A catalogue record made ready to predict: the constants in the program's
// layout (a subordinate record's are its reference station's) and its
// details.
struct RecordStation {
  Station station;
  StationDetails details;
};

// The key a record is named by on the command line: "#" and its stable id
// ("#tcd/8443970", "#noaa/8413320"); "#" and its index is the short form
// the command line also takes.
std::string record_key(const Record& record);

// The station of a record, nothing written. The constants follow the import's
// conversion rules (when: the instant whose year's standard time gives the
// time zone). Throws ImportError (Unconvertible) when the record (or a
// subordinate's reference) cannot be converted.
RecordStation record_station(const Catalog& catalog, const Record& record,
                             std::chrono::sys_seconds when = std::chrono::floor<std::chrono::seconds>(
                                 std::chrono::system_clock::now()));

// The details a station file gives: its name (name: the name line's, as
// UTF-8), its zone (catalog::file_zone: the zone its comments line records,
// "TZ=AMERICA/NEW_YORK" as an import writes it, read in any letter case, or
// what the context tells), and the zero that its notes name ("Z0 = MSL ABOVE
// MLLW" names MLLW, with MSL at Z0).
StationDetails file_details(const Station& station, std::string name, const FileContext& context = {});

// How a name on the command line finds a record: "#tcd/8443970" its stable
// id, "#807" its index (a form no
// file name on the command line takes; with bare_index also "807"), else the
// whole name (letter case and accents free), else the words of the name, in
// any order. With several records fitting the words, a reference one among
// subordinate ones is that one when prefer_harmonic.
struct RecordMatch {
  int index = -1;                // the record found, else -1
  std::vector<int> candidates;   // the records fitting when several do (reference ones first)
  std::string problem;           // why none was found (empty when one was or several fit)
};
struct MatchRules {
  bool bare_index = false;
  bool prefer_harmonic = false;
};
RecordMatch match_record(const Catalog& catalog, std::string_view text, MatchRules rules = {});

// The lines that name the candidates of a match, at most shown of them and
// then "and N more": "#74  Boston, Boston Harbor, Massachusetts (tide)".
std::vector<std::string> candidate_lines(const Catalog& catalog, const std::vector<int>& candidates, size_t shown = 10);

// Whether a command-line name is a record's key ("#807").
bool is_record_key(std::string_view text);

}  // namespace catalog
