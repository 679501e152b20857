// Constituents inferred from the major ones of their groups.
#pragma once
#include "engine/evaluation.h"
#include "engine/station.h"

// Adds to the station's list the inferable constituents of e.INFLIST that it
// lacks, and gives each one that has no amplitude yet the amplitude and epoch
// inferred from its group: the diurnal ones from O1 and K1, the semidiurnal
// ones from M2, S2 and N2 (N2 itself from M2 and S2 when it is missing), by
// the standard ratios of their equilibrium amplitudes and epochs interpolated
// linearly in speed. Every epoch is then reduced to [0, 360) degrees, and
// amplitudes below 0.0005 are dropped.
void INFERCON(Station& st, const Engine& e);
