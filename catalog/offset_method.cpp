#include "catalog/offset_method.h"

#include <algorithm>
#include <cmath>

namespace catalog {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kSecondsPerHour = 3600;

bool is_slack(EventKind k) { return k == EventKind::SlackFlood || k == EventKind::SlackEbb; }

}  // namespace

std::vector<Event> offset_events(const std::vector<Event>& reference, const SubordinateOffsets& o) {
  std::vector<Event> out;
  for (const Event& e : reference) {
    Event s = e;
    switch (e.kind) {
      case EventKind::High:
      case EventKind::MinFlood:
        s.instant += o.high_minutes * 60;
        s.value = e.value * o.high_ratio + o.high_add;
        break;
      case EventKind::Low:
      case EventKind::MinEbb:
        s.instant += o.low_minutes * 60;
        s.value = e.value * o.low_ratio + o.low_add;
        break;
      case EventKind::SlackFlood:
        if (!o.slack_flood_minutes) continue;
        s.instant += *o.slack_flood_minutes * 60;
        s.value = 0;
        break;
      case EventKind::SlackEbb:
        if (!o.slack_ebb_minutes) continue;
        s.instant += *o.slack_ebb_minutes * 60;
        s.value = 0;
        break;
    }
    out.push_back(s);
  }
  std::stable_sort(out.begin(), out.end(), [](const Event& a, const Event& b) { return a.instant < b.instant; });
  return out;
}

std::optional<Interpolated> interpolate(const std::vector<Event>& events, double instant) {
  if (events.size() < 2 || instant < events.front().instant || instant > events.back().instant) return std::nullopt;
  const auto after = std::upper_bound(events.begin(), events.end(), instant,
                                      [](double t, const Event& e) { return t < e.instant; });
  const Event& b = after == events.end() ? events.back() : *after;
  const Event& a = after == events.end() ? events[events.size() - 2] : *(after - 1);
  const double span = (b.instant - a.instant) / kSecondsPerHour;
  Interpolated r;
  if (!(span > 0)) {
    r.value = b.value;
    return r;
  }
  const double f = (instant - a.instant) / kSecondsPerHour / span;
  if (is_slack(a.kind) != is_slack(b.kind)) {
    // A quarter wave between a slack (0) and an extreme.
    const double peak = is_slack(a.kind) ? b.value : a.value;
    const double w = kPi / 2 / span;
    const double x = is_slack(a.kind) ? f * kPi / 2 : (1 - f) * kPi / 2;
    const double sign = is_slack(a.kind) ? 1 : -1;
    r.value = peak * std::sin(x);
    r.rate = sign * peak * w * std::cos(x);
    r.acceleration = -peak * w * w * std::sin(x);
    return r;
  }
  // Half a cosine wave between two extremes (or two slacks).
  const double d = b.value - a.value;
  const double w = kPi / span;
  r.value = a.value + d * (1 - std::cos(kPi * f)) / 2;
  r.rate = d * w / 2 * std::sin(kPi * f);
  r.acceleration = d * w * w / 2 * std::cos(kPi * f);
  return r;
}

}  // namespace catalog
