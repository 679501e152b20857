// The constituents: their arguments, speeds, node factors and equilibrium
// arguments for an interval, and the station's factored amplitudes and phases.
#pragma once
#include "engine/engine_state.h"
#include "engine/station.h"

// For the interval of the last ASTROEL: each constituent's speed SPEED
// (radians per hour, the coefficients of its argument V applied to 15
// degrees per hour and the element rates), node factor FNODE and
// equilibrium argument EQARG = V0 + u in [0, 2 pi); then for the station
// FAMP = f H (the station's units) and PHASE = EQARG - EPOCH (radians), and
// SUMAMP, the sum of f H (its square root for a hydraulic current). The
// constituents beyond the 64 are prepared when the station lists any of
// them (EXTRA), and then all of them.
void CONPREP(Engine& e, const Station& st);
