// Start-up, header lines, the failure trap, the main menu and the settings
// commands of KORVEL.
#pragma once
#include "korvel/state.h"

// Failure places of the recovering openings.
inline constexpr int kPlaceStationList = 1111;
inline constexpr int kPlaceStartupFile = 2222;
inline constexpr int kPlaceTypedFile = 2224;
// Fixed places naming other failing operations.
inline constexpr int kPlaceOutchanOpen = 1410;
inline constexpr int kPlaceOutchanWrite = 1420;
inline constexpr int kPlaceDefaultWrite = 2310;
inline constexpr int kPlaceStationSave = 6310;
inline constexpr int kPlaceStationListAppend = 6320;
inline constexpr int kPlaceTypedNumber = 1210;

// Runs the whole program: start-up, then the main menu until Q or a fatal
// failure. Returns the process exit status (0 after Q). A fatal failure
// writes "ERROR #" n " AT LINE " place in print zones first.
int KORVEL_MAIN(Program& P);

// The start-up steps up to the first menu.
void STARTUP(Program& P);
// Writes header lines 1..count, skipping empty ones; mode 0 screen, 1
// OUTCHAN only, above 1 both, negative nothing.
void PRTHDR(Program& P, int count, int mode);
// Header lines 2 to 4 and the words QTYWORD, UNITLBL, EXTWORD.
void SETHDR(Program& P);
// The notes page after a load, when the station has notes.
void SHOWNOTES(Program& P);
// The fatal failure message on the screen.
void ERRTRAP_MESSAGE(Program& P, int number, int place);

// One pass of the main menu: refresh, draw, read, dispatch.
void MAINMENU(Program& P);

// Settings commands.
void TOGDST(Program& P);
void TOGUNITS(Program& P);
void SETOUT(Program& P);
void SHELL(Program& P);

// The opening screen and the notices.
void OPENSCR(Program& P);
