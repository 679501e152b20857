// Zones of the system's time zone database: the offset in force at an
// instant, the instant of a civil time, the changes of offset, and a zone's
// standard time.
#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace catalog {

// One zone ("America/New_York"). Instants and civil times are whole seconds
// since 1970-01-01 00:00 (UTC for instants, the zone's clock for civil
// times), on the proleptic Gregorian day count.
class Zone {
 public:
  // The zone of this name; empty when the database has none.
  static std::optional<Zone> find(std::string_view name);
  // The same with the name in any letter case ("AMERICA/NEW_YORK"), as the
  // database spells it.
  static std::optional<Zone> find_any_case(std::string_view name);

  const std::string& name() const { return name_; }
  // The offset east of UTC in force at the instant, in seconds (New York in
  // January -18000).
  long long offset_at(long long instant) const;
  // The instant of a civil time. A civil time that occurs twice (the clocks
  // go back) is its first instant; one that is skipped (the clocks go
  // forward) is the instant the clocks jump.
  long long instant_of_civil(long long civil) const;
  // The first instant after `after` and at or before `until` at which the
  // offset changes; empty when it stays the same.
  std::optional<long long> next_change(long long after, long long until) const;

 private:
  Zone(const void* zone, std::string name) : zone_(zone), name_(std::move(name)) {}
  const void* zone_;  // the database's date::time_zone
  std::string name_;
};

// The winter (standard) offset of the zone ("America/New_York") in hours
// west of Greenwich, as in force in the year of the instant at: the smaller
// of the offsets on 15 January and 15 July, since daylight saving time adds
// to the offset in either hemisphere. New York +5, Guam -10. Empty when the
// zone is not in the database.
std::optional<double> winter_hours_west(std::string_view zone, std::chrono::sys_seconds at);

}  // namespace catalog
