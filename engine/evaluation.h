// The evaluation of the height or current of a station, with its rate and
// acceleration; with it the engine's state, tables, astronomy and
// constituents that every caller of the evaluation prepares.
#pragma once
#include <cstddef>

#include "engine/astronomy.h"
#include "engine/calendar.h"
#include "engine/constituents.h"
#include "engine/engine_state.h"
#include "engine/sincos_batch.h"
#include "engine/station.h"
#include "engine/tables.h"

// The station's value at THRS hours after 0 h of DCUR, less DSTHRS hours
// (the clock's daylight-time offset): HRES[1] = Z0 + sum of f H cos(speed t
// + PHASE) over the listed constituents with f H > 0 (the signed square root
// of the sum for a hydraulic current), HRES[2] its rate per hour and HRES[3]
// its acceleration per hour squared (of the sum before the root). When
// |THRS| exceeds 720 hours, DCUR moves by whole days toward THRS (THRS
// shrinks to match) and the elements and tables are renewed. The sines and
// cosines of the terms come from sincos_of, by default the fastest vector
// path of this processor (SLEEF, 1 ulp).
void HGHTCALC(Engine& e, DATEREC& DCUR, double DSTHRS, const Station& st,
              SinCosBatch sincos_of = sincos_best_batch());

// The values (as HRES[1]) and, where rate is not null, the rates (as
// HRES[2]) at count intervals thrs[i] hours after 0 h of the tables' date,
// each the same to the bit as HGHTCALC's at that THRS, with the tables as
// they are: every |thrs[i]| at most 720 hours, which HGHTCALC would not
// renew. Faster than one HGHTCALC an interval for runs of intervals.
void HGHTMANY(const Engine& e, double DSTHRS, const Station& st, const double* thrs, std::size_t count, double* value,
              double* rate, SinCosBatch sincos_of = sincos_best_batch());
