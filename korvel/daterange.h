// The date range: the default week at start-up and menu F.
#pragma once
#include "korvel/state.h"

// Sets TODAY, DSTART, DEND (today + 6) and DCUR.
void DATEINIT(Program& P);
// Menu F: both dates edited in place until the end is not before the start.
void DATEIN(Program& P);
