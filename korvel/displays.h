// Menu L and M: the astronomical and constituent factor displays.
#pragma once
#include "korvel/state.h"

void ASTRDSP(Program& P);
void CONDSP(Program& P);
