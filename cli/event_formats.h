// The events as people and calendars read them: a list of text, one line
// an event with its kind in words, and an iCalendar (RFC 5545) file of one
// VEVENT an event for a calendar subscription. The CSV and JSON forms are
// those of the other reports (csv_lines, json_report).
#pragma once
#include <string>
#include <vector>

#include "queries/report_job.h"
#include "queries/rows.h"

namespace reports {

// The event in words, as a list line and a calendar's summary have it:
// "High tide 9.7 ft", "Slack before ebb", "Rising through 5.0 ft",
// "Full moon", "Polar night (the sun stays below the horizon)". decimals
// is the number of decimals of a value.
std::string event_words(const Row& row, const Station& station, int decimals);

// The list: the station's name and file, its position and what the times
// are, then one line an event: the date (on a day's first event), the time
// to the second with its offset, the event in words and the value.
std::string events_text(const Job& job, const std::vector<Row>& rows);

// One VCALENDAR of the rows of several jobs (one a station): a VEVENT an
// event, its UID made of the station file, the kind, the event's civil date
// and its ordinal among the events of that kind on that date (so that a
// calendar that imports an overlapping range again updates the events it
// has and adds the others), DTSTART in UTC, SUMMARY the event in words,
// LOCATION the station and its position, DESCRIPTION the source of the
// constants and the time in the report's clock. stamp is the DTSTAMP
// (seconds since 1970). Lines end in CR LF and are folded at 75 octets.
struct IcsStation {
  const Job* job = nullptr;
  const std::vector<Row>* rows = nullptr;
};
std::string ics_calendar(const std::vector<IcsStation>& stations, long long stamp);

}  // namespace reports
