#include "engine/tide_events.h"

#include "engine/roots.h"

namespace tide_events {

std::vector<Crossing> level_crossings(const std::vector<Turn>& turns, double level,
                                      const std::function<double(double)>& value_at, double tolerance) {
  std::vector<Crossing> out;
  const auto above = [&](double v) { return v >= level; };
  for (size_t i = 1; i < turns.size(); ++i) {
    const Turn& a = turns[i - 1];
    const Turn& b = turns[i];
    if (above(a.value) == above(b.value)) continue;
    const auto off = [&](double t) { return value_at(t) - level; };
    const double t = roots::refine_root(off, a.t, a.value - level, b.t, b.value - level, tolerance);
    out.push_back({t, b.value > a.value});
  }
  return out;
}

}  // namespace tide_events
