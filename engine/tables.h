// The engine's built-in tables: the element polynomials, the constituent
// names and the constituents inference may add.
#pragma once
#include "engine/engine_state.h"

// Fills the built-in tables: ELCOEF (the element polynomials: degrees and
// degrees per day, per day squared and cubed), CNAME (the names of the 64 and of those beyond them) and
// INFLIST (the 16 constituents inference may add). Called once before the
// first ASTROEL.
void LOADTBL(Engine& e);
