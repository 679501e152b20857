// Small fixtures of the engine tests: stations built from a table of
// constituents, and the highs and lows of a station walked with the finder
// alone, as the reports walk them.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/numbers.h"
#include "engine/calendar.h"
#include "engine/evaluation.h"
#include "engine/finder.h"
#include "engine/station.h"

namespace engine_testing {

// One listed constituent: its number, amplitude and epoch (degrees).
struct Term {
  int k;
  double amp, epoch;
};

// A station of the given kind and Z0 listing the terms in order.
inline Station station_of(std::initializer_list<Term> terms, double z0 = 0, int16_t kind = 0) {
  Station st;
  st.UNITS = kind == 0 ? "ENGLISH" : "KNOTS";
  st.KTIDTYP = kind;
  st.Z0 = z0;
  for (const Term& t : terms) {
    st.CLIST.push_back(static_cast<int16_t>(t.k));
    st.AMP[t.k] = t.amp;
    st.EPOCH[t.k] = t.epoch;
  }
  return st;
}

// The date record of 0 h of a Julian day (x.5) in the Gregorian calendar.
inline DATEREC day_of(double jd) {
  DATEREC d;
  d.JD = jd;
  d.CAL = "GRG";
  JDTODATE(d);
  return d;
}

// The engine with its tables, elements and constituent values for the
// station at 0 h of the Julian day jd.
inline Engine prepared(const Station& st, double jd) {
  Engine e;
  LOADTBL(e);
  ASTROEL(e, jd);
  CONPREP(e, st);
  return e;
}

// A high (maximum flood) or low (maximum ebb) water.
struct Extreme {
  double jd;     // the instant
  double value;  // height or current
  bool high;
};

// Every extreme from 0 h of start_jd until the instant end_jd, walked with
// find_next_extreme as the tables walk them: the first one sought is the
// one the rate at the start heads for.
inline std::vector<Extreme> extremes(const Station& st, double start_jd, double end_jd,
                                     std::uint64_t* evaluations = nullptr) {
  Engine e = prepared(st, start_jd);
  DATEREC dcur = day_of(start_jd);
  const Curve curve{e, dcur, st, 0, evaluations};
  e.THRS = 0;
  HGHTCALC(e, dcur, 0, st);
  int EXTSGN = -con::sign_of(e.HRES[2]);
  std::vector<Extreme> out;
  while (find_next_extreme(curve, EXTSGN, end_jd)) {
    const double at = dcur.JD + e.THRS / 24;
    if (at > end_jd) break;
    out.push_back({at, e.HRES[1], EXTSGN < 0});
    EXTSGN = -EXTSGN;
  }
  return out;
}

// The whole-day Julian day of a date, 0 h.
inline double jd_of(int year, int month, int day) {
  DATEREC d;
  d.YR = static_cast<int16_t>(year);
  d.MO = static_cast<int16_t>(month);
  d.DA = static_cast<int16_t>(day);
  d.CAL = "GRG";
  DATETOJD(d);
  return d.JD;
}

}  // namespace engine_testing
