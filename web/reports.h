// The reports the server gives, as jobs of the command line's reports: the
// query's range, times and units checked against the limits that keep a
// request bounded, then computed and written by the command line's own
// functions (the same rows, the same JSON and CSV).
#pragma once
#include <optional>
#include <stdexcept>
#include <string>

#include "cli/formats.h"
#include "queries/report_job.h"
#include "web/directory.h"
#include "web/request.h"

namespace web {

// The longest ranges and series a request may ask for.
inline constexpr int kMaxHighsLowsDays = 366;  // a year
inline constexpr int kMaxHourlyDays = 31;      // a month
inline constexpr int kMaxSeriesValues = 1000;
inline constexpr int kMaxStations = 1000;      // count of a station search
inline constexpr int kWeekDays = 7;

// A request the server refuses: the status, the message, and the limit it
// passes when it is one ("range", "count").
struct RequestError : std::runtime_error {
  RequestError(int status_, const std::string& message, std::string limit_ = {}, long maximum_ = 0)
      : std::runtime_error(message), status(status_), limit(std::move(limit_)), maximum(maximum_) {}
  int status;
  std::string limit;
  long maximum;
};

// The clock a query asks for: tz=station (the default: the station's own
// time, its zone when known), standard (its standard time), utc, or a zone
// name. Throws RequestError.
reports::TimeRequest time_request(const Target& query);

// Today's date at the station in the clock asked for (KORVEL_TODAY when
// set) as YYYY-MM-DD: the day its default ranges start on.
std::string today_text(const LoadedStation& station, const reports::TimeRequest& times);

// The job of a report at a station from the query's parameters: from and
// to (dates, by default today and six days on), tz (see time_request),
// units ("feet", "metres" or "station"), datum ("station", or another datum
// of the station such as MSL), and for the values report
// time (its first time), every (minutes) and count. The events report
// lists slack water, sun and moon with the highs and lows. Throws
// RequestError.
reports::Job report_job(reports::Report report, const LoadedStation& station, const Target& query);

// The same for the station's week from today, in its own time.
reports::Job week_job(reports::Report report, const LoadedStation& station);

}  // namespace web
