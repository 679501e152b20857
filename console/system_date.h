// The system date, as the programs see it.
#pragma once

namespace con {

struct SystemDate {
  int year = 2000, month = 1, day = 1;
};

// Today's local date from the clock, or the date of KORVEL_TODAY=YYYY-MM-DD
// when that is set to a plausible date (tests fix the date this way).
SystemDate system_date();

}  // namespace con
