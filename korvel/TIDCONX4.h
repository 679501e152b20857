// New station data files: harmonic constants with inferred constituents,
// subordinate stations from differences, and writing the file.
#pragma once
#include "korvel/state.h"

void NEWSTA(Program& P);   // menu H
void HCENTRY(Program& P);
void INFERCON(Program& P);
void SUBSTA(Program& P);
void STASAVE(Program& P);
double PHSOLVE(int G, int F, double E, double D);
