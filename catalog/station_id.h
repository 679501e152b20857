// The one identity of a station: an id that names it the same way on the
// command line ("#ticon/brest-822-fra-uhslc_fd"), in the server's paths
// ("/api/stations/ticon/brest-822-fra-uhslc_fd", "/station/boston"), in every
// document written for it and in the iCalendar UIDs of its events.
//
// - A world record: its source and its identifier there, as the world
//   catalogue gives them ("noaa/8443970", "ticon/brest-822-fra-uhslc_fd").
// - A TCD record: "tcd/" and the identifier its database gives it
//   ("tcd/8443970"); a subordinate record "-sub" after it ("tcd/8410714-sub"),
//   since a NOS identifier names a reference station and its subordinate
//   record alike. The id does not depend on the other files of the
//   catalogue, so it stays when catalogues are added or removed. A record
//   without an identifier takes its name's letters and digits; a repeat of
//   an id already given in the same file gets "-2", "-3", ...
// - A station file: its file name's stem in lower case ("boston" for
//   BOSTON.TD4), the name the command line finds it by.
//
// Record ids hold one slash, file ids none. Ids are found letter case free.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace catalog {

struct Record;

// Gives every record without an id its id (see above).
void assign_station_ids(std::vector<Record>& records);

// The id of a station file.
std::string file_station_id(const std::filesystem::path& file);

// Whether a text has the form of a record's id ("tcd/8443970", "noaa/...").
bool is_record_id(std::string_view text);

// An id in the form ids are compared in (lower case).
std::string id_key(std::string_view id);

// The UID of an event in iCalendar: the station's id, the event's kind and
// its UTC time to the minute ("tcd/8443970/high/20270101T1052Z@korvel"), so
// that it is unique across stations and the same whatever zone or range is
// asked for.
std::string event_uid(std::string_view station_id, std::string_view kind, double utc_instant);

}  // namespace catalog
