// New station data files: harmonic constants with inferred constituents,
// subordinate stations from differences, and writing the file.
#pragma once
#include <string>
#include <string_view>

#include "korvel/state.h"

void NEWSTA(Program& P);   // menu H
void HCENTRY(Program& P);
void INFERCON(Program& P);
void SUBSTA(Program& P);
void STASAVE(Program& P);
double PHSOLVE(int G, int F, double E, double D);

// The arithmetic of a subordinate station, apart from its dialogue.

// A time difference text ("+H:MM", "-0:45", "12:30") in hours: the hours
// from its first two characters, the minutes from its last two, subtracted
// after a leading "-". A sign followed by two or more hour digits before the
// colon ("-10:30") takes those digits whole. An empty text is 0.
double time_difference_hours(std::string_view text);

// The answers of the subordinate-station input loop.
struct SubordinateInput {
  std::string high_time, low_time;  // time differences as typed
  bool ratio = false;               // tide station: ranges instead of height differences
  double high_diff = 0, low_diff = 0;                   // tide, height differences
  double sub_range = 0, ref_range = 0, mean_level = 0;  // tide, ratio
  double sub_flood = 0, sub_ebb = 0;                    // current, subordinate speeds
  double ref_flood = 0, ref_ebb = 0;                    // current, reference speeds
  double azflood = 0, azebb = 0;                        // current, subordinate azimuths
};

enum class SubordinateOutcome {
  Valid,
  ZeroReferenceSpeeds,  // reference flood + ebb is 0
  ZeroReferenceRange,   // reference range is 0
  ZeroTimeDivisor,      // the M2/M4 rebuild divides by 0
  ZeroM2Amplitude,      // the mean-level model divides by the M2 amplitude 0
  NoRoomForM4,          // M4 would be a 65th list entry
  TooLarge,             // rebuilt M2 or M4 amplitude outside 0..99
};

// Turns the reference station held in station and e (AMP, EPOCH, CLIST,
// NCON; SPEED prepared) into the subordinate station: phase shift, level
// and amplitudes, the M2/M4 rebuild, the mean-level model and the current
// flip. Anything but Valid leaves the values half-changed: callers work on
// copies.
SubordinateOutcome subordinate_constants(Station& station, Engine& e, const SubordinateInput& in);

// Whether a file of this base name (extension still to come) can be made in
// the current directory: refuses empty names, path separators and characters
// DOS file names cannot hold, then tries creating and removing a scratch file
// of that name.
bool data_file_name_usable(const std::string& base);
