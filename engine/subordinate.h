// The arithmetic of a subordinate station: the harmonic constants of a
// reference station turned into those of a station known by its differences.
#pragma once
#include <string>
#include <string_view>

#include "engine/evaluation.h"
#include "engine/station.h"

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

// Turns the reference station into the subordinate station, with the
// constituent speeds of e (SPEED, rad/h, prepared by CONPREP): phase shift, level
// and amplitudes, the M2/M4 rebuild, the mean-level model and the current
// flip. Anything but Valid leaves the values half-changed: callers work on
// copies.
SubordinateOutcome subordinate_constants(Station& station, const Engine& e, const SubordinateInput& in);


// The phase, in degrees, at which the curve cos(x) + E cos(F x - D) (an M2
// term with an overtide of order F, relative amplitude E and relative phase
// D degrees) has its high (G = +1) or low (G = -1) water nearest x = 0:
// the zero of sin(x) - G F E sin(D - F x), bracketed from -90 degrees in
// 10-degree steps, then Newton steps damped to 0.6 of the one before, to
// 0.001 degree.
double PHSOLVE(int G, int F, double E, double D);
