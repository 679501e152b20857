// Start-up, the failure trap and the main menu of KORVEL.
#pragma once
#include "base/places.h"
#include "korvel/state.h"

// Runs the whole program: start-up, then the main menu until Q or a fatal
// failure. Returns the process exit status (0 after Q). A fatal failure
// writes "ERROR #" n " AT LINE " place in print zones first.
int KORVEL_MAIN(Program& P);

// The start-up steps up to the first menu.
void STARTUP(Program& P);
// The fatal failure message on the screen.
void ERRTRAP_MESSAGE(Program& P, int number, int place);

// One pass of the main menu: refresh, draw, read, dispatch.
void MAINMENU(Program& P);

