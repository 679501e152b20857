// The library's public interface (include/korvel/korvel.h) on the station
// queries the command line itself uses (queries/: the lookup and the rows):
// a Station is the job the command line would make for it, told in UTC,
// with its engine prepared once and kept.
#include <korvel/korvel.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <tuple>

#include "base/failure.h"
#include "catalog/search.h"
#include "queries/catalogue.h"
#include "queries/failure_text.h"
#include "queries/rows.h"
#include "queries/station_datums.h"
#include "queries/station_lookup.h"
#include "queries/times.h"
#include "stationfile/stationfile.h"

namespace korvel {

namespace {

// The instants of the years 1 to 9999: 0001-01-01 and 10000-01-01, 0 h UTC.
constexpr double kFirstInstant = -62135596800.0;
constexpr double kEndInstant = 253402300800.0;

// The command line's lookup of the sources, kept for the process: the
// catalogue is read once, on first use, and shared by every call.
struct Lookup {
  std::mutex mutex;
  reports::StationLookup lookup;
};

Lookup& lookup_of(const Sources& sources) {
  static std::mutex mutex;
  static std::map<std::tuple<std::optional<std::string>, std::optional<std::string>>, std::unique_ptr<Lookup>> lookups;
  std::optional<std::string> hfile = sources.hfile_path;
  if (!hfile) {
    if (const char* env = std::getenv("HFILE_PATH")) hfile = env;
  }
  const std::lock_guard<std::mutex> lock(mutex);
  std::unique_ptr<Lookup>& kept = lookups[{sources.catalog, hfile}];
  if (!kept) {
    kept.reset(new Lookup{{}, reports::StationLookup(sources.catalog, hfile ? hfile->c_str() : nullptr,
                                                     reports::world_database())});
  }
  return *kept;
}

const catalog::Catalog& catalogue(Lookup& l) {
  try {
    return l.lookup.catalog();
  } catch (const catalog::CatalogError& e) {
    throw Error(std::string("no catalogue to look it up in: ") + e.what());
  }
}

EventKind event_kind(reports::Kind k) {
  using K = reports::Kind;
  switch (k) {
    case K::High: return EventKind::High;
    case K::Low: return EventKind::Low;
    case K::Flood: return EventKind::Flood;
    case K::Ebb: return EventKind::Ebb;
    case K::SlackBeforeFlood: return EventKind::SlackBeforeFlood;
    case K::SlackBeforeEbb: return EventKind::SlackBeforeEbb;
    case K::RisingThrough: return EventKind::RisingThrough;
    case K::FallingThrough: return EventKind::FallingThrough;
    case K::Sunrise: return EventKind::Sunrise;
    case K::Sunset: return EventKind::Sunset;
    case K::Moonrise: return EventKind::Moonrise;
    case K::Moonset: return EventKind::Moonset;
    case K::NewMoon: return EventKind::NewMoon;
    case K::FirstQuarter: return EventKind::FirstQuarter;
    case K::FullMoon: return EventKind::FullMoon;
    case K::LastQuarter: return EventKind::LastQuarter;
    case K::PolarDay: return EventKind::PolarDay;
    case K::PolarNight: return EventKind::PolarNight;
    case K::MinFlood: return EventKind::MinFlood;
    case K::MinEbb: return EventKind::MinEbb;
    case K::Value:
    case K::Range: break;
  }
  throw Error("a row that is no event");
}

// The Gregorian date record of 0 h UTC of the day holding an instant.
DATEREC utc_date(double instant) {
  DATEREC d;
  d.CAL = "GRG";
  d.JD = std::floor(instant / reports::kSecondsPerDay) + reports::kUnixEpochJd;
  JDTODATE(d);
  return d;
}

void check_instant(double t, const char* what) {
  if (!(t >= kFirstInstant && t < kEndInstant))
    throw InvalidArgument(std::string(what) + " " + std::to_string(t) +
                          ": not an instant of the years 1 to 9999 (seconds since 1970-01-01 00:00 UTC)");
}

Record record_of(const catalog::Catalog& c, int index, double km) {
  const catalog::Record& r = c.record(index);
  Record out;
  out.id = r.id;
  out.key = catalog::record_key(r);
  out.name = r.name;
  out.kind = std::string(catalog::kind_name(r.kind));
  if (r.has_position) out.position = Position{r.latitude, r.longitude};
  out.subordinate = r.subordinate;
  out.source = reports::record_attribution(r);
  out.licence = reports::record_license(r);
  out.distance_km = km;
  return out;
}

}  // namespace

// The station as the command line's job holds it, its times in UTC, and the
// engine prepared for it (reports::Prepared, on the tables every row of the
// command line is computed on: renewed each day at a fixed hour), kept with
// the station so that one height remakes nothing; a mutex makes the calls
// take turns on it.
struct Station::Impl {
  reports::Job job;   // the station, its details and the UTC clock; no range
  ::Station station;  // as the reports compute on it (metres or feet applied)
  mutable std::mutex mutex;
  mutable std::optional<reports::Prepared> prepared;

  explicit Impl(reports::Job j) : job(std::move(j)), station(reports::report_station(job)) {
    job.clock = reports::Clock::utc(station);
    job.start = job.end = utc_date(0);
    prepared.emplace(job);
  }

  // The value (index 1) or rate (2) at each instant.
  void evaluate(const double* times, std::size_t count, double* out, int index) const {
    if (job.details.offsets) {
      evaluate_subordinate(times, count, out, index);
      return;
    }
    const std::lock_guard<std::mutex> lock(mutex);
    // The instants within the range gathered a run at a time and evaluated
    // together; the others are NaN.
    constexpr std::size_t kRun = 1024;
    double jd[kRun], values[kRun];
    std::size_t where[kRun];
    std::size_t i = 0;
    while (i < count) {
      std::size_t m = 0;
      for (; i < count && m < kRun; ++i) {
        const double t = times[i];
        if (!(t >= kFirstInstant && t < kEndInstant)) {
          out[i] = std::nan("");
          continue;
        }
        jd[m] = job.clock.frame_jd(t);
        where[m++] = i;
      }
      prepared->evaluate_many(jd, m, values, index);
      for (std::size_t k = 0; k < m; ++k) out[where[k]] = values[k];
    }
  }

  // A subordinate station's values, interpolated between its events as the
  // command line's rows are: each instant between the events the command
  // line finds for a range of its day (found once a day).
  void evaluate_subordinate(const double* times, std::size_t count, double* out, int index) const {
    std::map<double, std::vector<catalog::Event>> events_of_day;
    for (std::size_t i = 0; i < count; ++i) {
      const double t = times[i];
      out[i] = std::nan("");
      if (!(t >= kFirstInstant && t < kEndInstant)) continue;
      const double day = std::floor(t / reports::kSecondsPerDay);
      auto at = events_of_day.find(day);
      if (at == events_of_day.end()) at = events_of_day.emplace(day, reports::subordinate_events(ranged(t, t))).first;
      if (const std::optional<catalog::Interpolated> v = catalog::interpolate(at->second, t))
        out[i] = index == 1 ? v->value : v->rate;
    }
  }

  // The job over the UTC days from the one holding first to the one holding last.
  reports::Job ranged(double first, double last) const {
    reports::Job j = job;
    j.start = utc_date(first);
    j.end = utc_date(std::max(first, last));
    j.search_threads = 1;
    return j;
  }

  // The job over [start, end), checked.
  reports::Job range(double start, double end) const {
    check_instant(start, "start");
    check_instant(end, "end");
    if (end < start) throw InvalidArgument("the range ends before it starts");
    return ranged(start, std::nextafter(end, start));
  }
};

std::string version() { return KORVEL_VERSION_STRING; }

const char* kind_name(EventKind kind) {
  switch (kind) {
    case EventKind::High: return reports::kind_name(reports::Kind::High);
    case EventKind::Low: return reports::kind_name(reports::Kind::Low);
    case EventKind::Flood: return reports::kind_name(reports::Kind::Flood);
    case EventKind::Ebb: return reports::kind_name(reports::Kind::Ebb);
    case EventKind::SlackBeforeFlood: return reports::kind_name(reports::Kind::SlackBeforeFlood);
    case EventKind::SlackBeforeEbb: return reports::kind_name(reports::Kind::SlackBeforeEbb);
    case EventKind::RisingThrough: return reports::kind_name(reports::Kind::RisingThrough);
    case EventKind::FallingThrough: return reports::kind_name(reports::Kind::FallingThrough);
    case EventKind::Sunrise: return reports::kind_name(reports::Kind::Sunrise);
    case EventKind::Sunset: return reports::kind_name(reports::Kind::Sunset);
    case EventKind::Moonrise: return reports::kind_name(reports::Kind::Moonrise);
    case EventKind::Moonset: return reports::kind_name(reports::Kind::Moonset);
    case EventKind::NewMoon: return reports::kind_name(reports::Kind::NewMoon);
    case EventKind::FirstQuarter: return reports::kind_name(reports::Kind::FirstQuarter);
    case EventKind::FullMoon: return reports::kind_name(reports::Kind::FullMoon);
    case EventKind::LastQuarter: return reports::kind_name(reports::Kind::LastQuarter);
    case EventKind::PolarDay: return reports::kind_name(reports::Kind::PolarDay);
    case EventKind::PolarNight: return reports::kind_name(reports::Kind::PolarNight);
    case EventKind::MinFlood: return reports::kind_name(reports::Kind::MinFlood);
    case EventKind::MinEbb: return reports::kind_name(reports::Kind::MinEbb);
  }
  return "";
}

Station Station::open(std::string_view name, const Sources& sources) {
  Lookup& l = lookup_of(sources);
  std::vector<reports::StationFile> found;
  {
    const std::lock_guard<std::mutex> lock(l.mutex);
    try {
      found = l.lookup.find(std::string(name));
    } catch (const reports::StationNotFound& e) {
      // A world identifier given without its "#" ("noaa/8413320") reads as
      // a path; it is the record's key when no such file is there.
      if (name.empty() || name[0] == '#' || name.find('/') == std::string_view::npos) throw NotFound(e.what());
      try {
        found = l.lookup.find("#" + std::string(name));
      } catch (const reports::StationNotFound&) {
        throw NotFound(e.what());
      }
    } catch (const catalog::CatalogError& e) {
      throw NotFound(std::string(name) + ": no such station file, and no catalogue to look it up in: " + e.what());
    }
  }
  if (found.size() != 1)
    throw InvalidArgument(std::string(name) + " names " + std::to_string(found.size()) + " station files; open one");
  reports::Job job;
  job.file = found[0].name;
  try {
    reports::LoadedStation loaded = reports::load(found[0]);
    job.station = std::move(loaded.station);
    job.details = std::move(loaded.details);
  } catch (const con::Failure& e) {
    throw Error(found[0].name + ": " + reports::failure_text(e));
  }
  job.path = found[0].record ? job.details.key : found[0].path.string();
  if (!reports::values_fit_reports(job.station))
    throw Error(found[0].name + ": its mean level and amplitudes could give values beyond " +
                std::to_string(static_cast<long long>(reports::kLargestValue)) +
                " (or are not finite numbers): no report can show them");
  return Station(std::make_shared<const Impl>(std::move(job)));
}

const std::string& Station::name() const { return impl_->job.details.name; }
const std::string& Station::id() const { return impl_->job.details.id; }
const std::string& Station::key() const { return impl_->job.path; }
std::optional<Position> Station::position() const {
  const std::optional<sf::Position> p = sf::name_line_position(impl_->station.STANAME);
  if (!p) return std::nullopt;
  return Position{p->latitude, p->longitude};
}
const std::string& Station::time_zone() const { return impl_->job.details.time_zone; }
std::string Station::kind() const { return reports::station_kind(impl_->station); }
bool Station::is_current() const { return impl_->station.KTIDTYP != 0; }
bool Station::is_subordinate() const { return impl_->job.details.offsets.has_value(); }
std::string Station::units() const { return reports::units_of(impl_->station); }
const std::string& Station::datum() const { return impl_->job.details.datum; }
std::vector<Datum> Station::datums() const {
  std::vector<Datum> out;
  for (const catalog::Datum& d : reports::report_details(impl_->job).datums) out.push_back({d.name, d.height});
  return out;
}
const std::string& Station::station_id() const { return impl_->job.details.station_id; }
const std::string& Station::source() const { return impl_->job.details.source; }
const std::string& Station::licence() const { return impl_->job.details.license.name; }
const std::string& Station::attribution() const { return impl_->job.details.license.attribution; }

Station Station::with_datum(std::string_view datum) const {
  reports::Job job = impl_->job;
  try {
    reports::apply_datum(job, std::string(datum));
  } catch (const reports::DatumError& e) {
    if (job.station.KTIDTYP != 0) throw InvalidArgument(job.file + ": " + e.what());
    throw NotFound(job.file + ": " + e.what());
  }
  return Station(std::make_shared<const Impl>(std::move(job)));
}

Station Station::in_metres() const {
  reports::Job job = impl_->job;
  job.metric = true;
  job.feet = false;
  return Station(std::make_shared<const Impl>(std::move(job)));
}

Station Station::in_feet() const {
  reports::Job job = impl_->job;
  job.metric = false;
  job.feet = true;
  return Station(std::make_shared<const Impl>(std::move(job)));
}

double Station::height(double time) const {
  double v = 0;
  impl_->evaluate(&time, 1, &v, 1);
  return v;
}

double Station::rate(double time) const {
  double v = 0;
  impl_->evaluate(&time, 1, &v, 2);
  return v;
}

void Station::heights(const double* times, std::size_t count, double* out) const { impl_->evaluate(times, count, out, 1); }
void Station::rates(const double* times, std::size_t count, double* out) const { impl_->evaluate(times, count, out, 2); }

std::vector<double> Station::heights(const std::vector<double>& times) const {
  std::vector<double> out(times.size());
  heights(times.data(), times.size(), out.data());
  return out;
}

std::vector<double> Station::rates(const std::vector<double>& times) const {
  std::vector<double> out(times.size());
  rates(times.data(), times.size(), out.data());
  return out;
}

namespace {

std::vector<Event> events_in(const std::vector<reports::Row>& rows, double start, double end) {
  std::vector<Event> out;
  for (const reports::Row& r : rows)
    if (r.instant >= start && r.instant < end) out.push_back({r.instant, event_kind(r.kind), reports::told_value(r)});
  return out;
}

}  // namespace

std::vector<Event> Station::extremes(double start, double end) const {
  const reports::Job job = impl_->range(start, end);
  try {
    return events_in(reports::highs_lows(job), start, end);
  } catch (const con::Failure& e) {
    throw Error(job.file + ": " + reports::failure_text(e));
  }
}

std::vector<Event> Station::events(double start, double end, const EventOptions& options) const {
  reports::Job job = impl_->range(start, end);
  job.report = reports::Report::Events;
  job.events.extremes = options.extremes;
  job.events.slack = options.slack;
  job.events.sun = options.sun;
  job.events.moon = options.moon;
  for (const double level : options.crossings) {
    if (!std::isfinite(level)) throw InvalidArgument("a crossing's level is not a number");
    job.events.levels.push_back(level);
  }
  try {
    return events_in(reports::event_rows(job), start, end);
  } catch (const con::Failure& e) {
    throw Error(job.file + ": " + reports::failure_text(e));
  } catch (const std::runtime_error& e) {
    // A subordinate station asked for level crossings, a station without a
    // position asked for the sun and moon.
    throw InvalidArgument(job.file + ": " + e.what());
  }
}

std::vector<Record> find(std::string_view words, const Sources& sources) {
  Lookup& l = lookup_of(sources);
  const std::lock_guard<std::mutex> lock(l.mutex);
  const catalog::Catalog& c = catalogue(l);
  std::vector<Record> out;
  for (const int index : catalog::find_by_name(c, words)) out.push_back(record_of(c, index, 0));
  return out;
}

std::vector<Record> near(double latitude, double longitude, int count, const Sources& sources) {
  if (!(std::fabs(latitude) <= 90) || !(std::fabs(longitude) <= 180))
    throw InvalidArgument("not a position: latitude -90 to 90, longitude -180 to 180 degrees");
  if (count < 1) throw InvalidArgument("count " + std::to_string(count) + ": give at least 1");
  Lookup& l = lookup_of(sources);
  const std::lock_guard<std::mutex> lock(l.mutex);
  const catalog::Catalog& c = catalogue(l);
  std::vector<Record> out;
  for (const catalog::Nearby& n : catalog::nearest(c, latitude, longitude, count)) out.push_back(record_of(c, n.index, n.km));
  return out;
}

}  // namespace korvel
