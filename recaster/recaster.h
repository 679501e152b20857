// RECASTER: converts every old-layout station file (.TID, .CUR) of one
// directory into the current layout (.TD4, .CR4) in another directory.
#pragma once
#include <string>

#include "console/console.h"

// Failure places of the converter (shown by its failure trap).
inline constexpr int kPlaceListing = 7050;   // making or reading TIDELIST.ALL
inline constexpr int kPlaceOpenOld = 7100;   // opening an old station file
inline constexpr int kPlaceWriteNew = 7300;  // writing a converted file

// The whole program on a console. command_line is the text after the
// program name; the date is today's. Returns the exit status: 0 when the
// directory was converted, 1 after a failure shown by the trap.
int RECASTER_MAIN(con::Console& console, const std::string& command_line, int year, int month, int day);
