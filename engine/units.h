// The units of a tide station's heights: feet (ENGLISH) or metres (METRIC).
#pragma once
#include "engine/station.h"

// Metres in a foot (the international foot).
inline constexpr double kMetresPerFoot = 0.3048;

// A tide station in the other units: ENGLISH becomes METRIC and METRIC
// ENGLISH, with Z0 and the amplitudes of the listed constituents scaled by
// 0.3048 (feet to metres) or 1 / 0.3048. Epochs and speeds are unchanged.
void switch_units(Station& station);
