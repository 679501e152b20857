// The finder of the next high or low water (maximum flood or ebb).
#pragma once
#include <cstdint>

#include "engine/calendar.h"
#include "engine/evaluation.h"
#include "engine/station.h"

// One station's curve as the finder walks it: the engine tables with THRS
// and HRES, the date from whose 0 h THRS counts (HGHTCALC moves it by whole
// days past 720 hours), the station, and the daylight-time hour.
struct Curve {
  Engine& E;
  DATEREC& DCUR;
  const Station& station;
  double DSTHRS = 0;
  std::uint64_t* evaluations = nullptr;  // counts the HGHTCALC calls when set
};

// The next extreme after E.THRS: a maximum for EXTSGN -1, a minimum for +1.
// Walks forward in steps of 1 hour while the rate has the sign it has before
// the extreme, with steps a third as long whenever the acceleration does not
// agree, then refines with Newton steps on rate / acceleration, each at most
// 0.6 of the one before, until a step is below 0.005 hour. On return E.THRS
// is the extreme's time (hours after 0 h of DCUR) and E.HRES its value, rate
// and acceleration. Returns false, with E.THRS just past it, when the walk
// passes the instant limit_jd (a Julian day) or its step can no longer move
// THRS: a station whose curve never turns cannot walk for ever.
bool find_next_extreme(const Curve& c, int EXTSGN, double limit_jd);

// find_next_extreme without the answer.
void NEXTEXT(const Curve& c, int EXTSGN, double limit_jd);
