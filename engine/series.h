// The times of a series of values and how far a report walks past its
// range: the date arithmetic the menu's reports and the command line's rows
// share.
#pragma once
#include "engine/calendar.h"

namespace report {

// The next time of a series of the values report: the interval (minutes)
// added to the minutes, whole hours carried into the hour and hours past 23
// into the date. The hour is a 16-bit integer: an interval that carries it
// past that range is failure 6 at kPlaceGivenTime. Returns whether the date
// moved.
bool next_given_time(DATEREC& date, int& hour, double& minutes, double interval);

// How far past the end of its range a report lets the finder walk. The
// tables print, and the search examines, the first extreme after the range,
// so the finder gets a year more (beyond the half-period of the slowest
// constituent) before it gives up on a station whose curve never turns.
inline constexpr double kFinderReachDays = 366.0;

}  // namespace report
