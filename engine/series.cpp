/*
 * Advances a report's clock by one interval, carrying minutes into hours and hours into days.
 */
#include "engine/series.h"

#include <cmath>

#include "base/format.h"
#include "base/places.h"

namespace report {

bool next_given_time(DATEREC& date, int& hour, double& minutes, double interval) {
  minutes += interval;
  if (minutes >= 60.0) {
    // 50 + 90 minutes carries 2 hours and leaves 20.
    const double whole_hours = std::floor(minutes / 60.0);
    hour = con::to_int16(hour + whole_hours, kPlaceGivenTime);
    minutes -= whole_hours * 60.0;
  }
  if (hour <= 23) return false;
  // Hour 49 adds 2 days and leaves hour 1.
  date.DA = static_cast<int16_t>(date.DA + hour / 24);
  DATETOJD(date);
  hour %= 24;
  return true;
}

}  // namespace report
