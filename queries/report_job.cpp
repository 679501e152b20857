// The reports' names and a job's clock and range for the value now.
#include "queries/report_job.h"

#include <cmath>

namespace reports {

const char* report_option(Report report) {
  switch (report) {
    case Report::HighsLows: return "--highs-lows";
    case Report::Hourly: return "--hourly";
    case Report::At: return "--at";
    case Report::Extremes: return "--extremes";
    case Report::Factors: return "--factors";
    case Report::Plot: return "--plot";
    case Report::Events: return "--events";
    case Report::Month: return "--month";
    case Report::Datums: return "--datums";
    // Leaves the switch for the return below it, so even a value outside the enum gives a valid
    // string, which report_name relies on.
    case Report::Now: break;
  }
  return "--now";
}

// Points past the two dashes that the options above all begin with: "--month" gives "month".
const char* report_name(Report report) { return report_option(report) + 2; }

void set_now(Job& job, long long now_instant, const std::optional<catalog::Zone>& zone, bool utc, bool dst) {
  const Station& st = job.station;
  // The frame's date of now, and the time of day on it.
  const double now = static_cast<double>(now_instant);
  if (zone) {
    // The offset is added before rounding down to a day, so the date is the zone's own: at 02:00
    // UTC with an offset of -5 h it is still the day before.
    const double civil_jd =
        std::floor((now + static_cast<double>(zone->offset_at(now_instant))) / kSecondsPerDay) + kUnixEpochJd;
    job.clock = Clock::zone_time(st, *zone, civil_jd);
  } else {
    job.clock = utc ? Clock::utc(st) : Clock::station_time(st, dst);
  }
  DATEREC d;
  d.CAL = "XXX";
  // Julian dates change at noon, so this goes back to the frame's last midnight: 2451545.2 gives
  // 2451544.5. The clock has to be set by now.
  d.JD = std::floor(job.clock.frame_jd(now) - 0.5) + 0.5;
  JDTODATE(d);
  // Whole seconds since 0 h of that date: 45015 gives hour 12 and 30.25 minutes.
  const long long second =
      std::llround(now + static_cast<double>(job.clock.frame_offset()) - (d.JD - kUnixEpochJd) * kSecondsPerDay);
  job.at_date = job.start = job.end = d;
  job.at_hour = static_cast<int>(second / 3600);
  job.at_minutes = static_cast<double>(second % 3600) / 60.0;
}

}  // namespace reports
