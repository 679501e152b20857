// Predictions at a subordinate station by the offset method its producers
// publish: the reference station's highs and lows (at a current station its
// maximum floods and ebbs, and its slacks) moved by the subordinate's time
// offsets, their values multiplied by its ratios and then its additions
// added; values between two events interpolated between them. Pure
// arithmetic on instants (seconds since 1970-01-01 00:00 UTC).
#pragma once
#include <optional>
#include <vector>

#include "catalog/catalog.h"

namespace catalog {

enum class EventKind {
  High,        // high water, maximum flood
  Low,         // low water, maximum ebb
  SlackFlood,  // slack before flood (currents)
  SlackEbb,    // slack before ebb (currents)
  MinFlood,    // a flood that weakens and strengthens again without turning: the flood's offsets
  MinEbb,      // the same of an ebb: the ebb's offsets
};

struct Event {
  double instant = 0;
  EventKind kind = EventKind::High;
  double value = 0;  // height, or current with flood positive (0 at a slack)
};

// The subordinate station's events from its reference's, in time order. A
// current's slacks are kept when the offsets give their own times (else
// they are left out); a tide has none.
std::vector<Event> offset_events(const std::vector<Event>& reference, const SubordinateOffsets& offsets);

// A value between the events and its first two derivatives (per hour, per
// hour squared).
struct Interpolated {
  double value = 0, rate = 0, acceleration = 0;
};

// The value at an instant between the first and the last event: between two
// extremes half a cosine wave from one to the other; between a slack and
// an extreme a quarter sine wave from 0 (as a current rises from slack and
// falls to it). Empty outside the events' times.
std::optional<Interpolated> interpolate(const std::vector<Event>& events, double instant);

}  // namespace catalog
