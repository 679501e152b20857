// New station data files: harmonic constants with inferred constituents,
// subordinate stations from differences, and writing the file.
#pragma once
#include <string>
#include <string_view>

#include "korvel/state.h"

void NEWSTA(Program& P);   // menu H
void HCENTRY(Program& P);
void SUBSTA(Program& P);
void STASAVE(Program& P);

