// Events of a tide or current curve besides its highs and lows: the times
// it passes through a level (a depth over a bar, a ramp's foot; zero at a
// current station, which is slack water), found between the extremes that
// bracket them and refined by root finding.
//
// Pure computation: the curve comes in as its extremes and a function that
// evaluates it.
#pragma once
#include <functional>
#include <vector>

namespace tide_events {

// A turn of the curve (a high or low, a maximum flood or ebb) or an end of
// the stretch examined: its time (any unit, increasing) and value.
struct Turn {
  double t = 0;
  double value = 0;
};

// The curve passing through a level: when, and whether it rises through it
// (at a current station: from ebb into flood, the slack before flood) or
// falls through it (the slack before ebb).
struct Crossing {
  double t = 0;
  bool rising = false;
};

// The crossings of level between consecutive turns (time order, the curve
// between two turns taken as monotone, as it is between a high and the next
// low): one for each pair of turns on opposite sides of the level, refined
// with value_at to within tolerance (the unit of t). A turn exactly at the
// level counts as above it.
std::vector<Crossing> level_crossings(const std::vector<Turn>& turns, double level,
                                      const std::function<double(double)>& value_at, double tolerance);

}  // namespace tide_events
