// Zone offsets from the system's time zone database (tzdata), read through
// the date library.
#include "catalog/time_zone.h"

#include <date/tz.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string>

namespace catalog {

namespace {

const date::time_zone& zone_of(const void* z) { return *static_cast<const date::time_zone*>(z); }

date::sys_seconds instant(long long seconds) { return date::sys_seconds(std::chrono::seconds(seconds)); }

}  // namespace

std::optional<Zone> Zone::find(std::string_view name) {
  if (name.empty()) return std::nullopt;
  try {
    return Zone(date::locate_zone(std::string(name)), std::string(name));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<Zone> Zone::find_any_case(std::string_view name) {
  if (std::optional<Zone> exact = find(name)) return exact;
  if (name.empty()) return std::nullopt;
  const auto same = [&](std::string_view other) {
    return other.size() == name.size() &&
           std::equal(other.begin(), other.end(), name.begin(), [](char a, char b) {
             return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
  };
  try {
    const date::tzdb& db = date::get_tzdb();
    for (const date::time_zone& z : db.zones)
      if (same(z.name())) return find(z.name());
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

long long Zone::offset_at(long long at) const {
  return zone_of(zone_).get_info(instant(at)).offset.count();
}

long long Zone::instant_of_civil(long long civil) const {
  const date::local_seconds local{std::chrono::seconds(civil)};
  const date::local_info info = zone_of(zone_).get_info(local);
  switch (info.result) {
    case date::local_info::unique:
    case date::local_info::ambiguous:
      return civil - info.first.offset.count();
    case date::local_info::nonexistent:
    default:
      return info.first.end.time_since_epoch().count();
  }
}

std::optional<long long> Zone::next_change(long long after, long long until) const {
  const date::sys_info info = zone_of(zone_).get_info(instant(after));
  const long long end = info.end.time_since_epoch().count();
  if (end > until) return std::nullopt;
  // Some transitions change only the zone's abbreviation or its daylight
  // flag; they are no change of offset.
  for (long long at = end; at <= until;) {
    const date::sys_info next = zone_of(zone_).get_info(instant(at));
    if (next.offset != info.offset) return at;
    at = next.end.time_since_epoch().count();
  }
  return std::nullopt;
}

std::optional<double> winter_hours_west(std::string_view name, std::chrono::sys_seconds at) {
  const std::optional<Zone> zone = Zone::find(name);
  if (!zone) return std::nullopt;
  const date::year y = date::year_month_day(std::chrono::floor<date::days>(at)).year();
  const auto offset_on = [&](date::month m) {
    return zone->offset_at(date::sys_seconds(date::sys_days(y / m / 15)).time_since_epoch().count());
  };
  const long long east = std::min(offset_on(date::January), offset_on(date::July));
  const double west = -static_cast<double>(east) / 3600;
  return west == 0 ? 0.0 : west;
}

}  // namespace catalog
