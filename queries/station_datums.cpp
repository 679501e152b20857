/*
 * Works out a station's tidal datums over an epoch and keeps each result for the life of the
 * process in one map behind a mutex. A station with offsets has them built from its reference's
 * highs and lows; others come straight from the engine. Lookup, listing and unit conversion go
 * through station_datums and work on copies, so what is kept stays in the station's own units.
 * apply_datum changes the job itself, and a moved zero is part of the key, so later calls look
 * under another one.
 */
#include "queries/station_datums.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "catalog/offset_method.h"
#include "engine/units.h"
#include "queries/rows.h"

namespace reports {

namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr double kUnixEpochJd = 2440587.5;

// What identifies the datums of a station: its name, epoch and the bytes
// of everything they are computed from.
std::string cache_key(const Job& job, datums::Epoch epoch) {
  const Station& st = job.station;
  std::string key = job.path + '\n' + job.file + '\n' + st.UNITS + '\n' + std::to_string(epoch.first_year) + '-' +
                    std::to_string(epoch.last_year) + '\n';
  // Values go in as raw bytes, so only constants equal bit for bit share an entry.
  const auto bytes = [&](const void* p, std::size_t n) { key.append(static_cast<const char*>(p), n); };
  bytes(&st.Z0, sizeof st.Z0);
  bytes(&st.KTIDTYP, sizeof st.KTIDTYP);
  bytes(st.CLIST.data(), st.CLIST.size() * sizeof st.CLIST[0]);
  bytes(st.EXTRA.data(), st.EXTRA.size() * sizeof st.EXTRA[0]);
  bytes(st.AMP.data(), st.AMP.size() * sizeof st.AMP[0]);
  bytes(st.EPOCH.data(), st.EPOCH.size() * sizeof st.EPOCH[0]);
  // Without this a subordinate station could find the datums of its reference, whose constants it
  // shares.
  if (const auto& o = job.details.offsets) {
    const double numbers[] = {o->high_minutes, o->low_minutes, o->high_ratio, o->low_ratio, o->high_add, o->low_add};
    bytes(numbers, sizeof numbers);
  }
  return key;
}

// The datums of a subordinate station: its reference's highs and lows of
// the epoch moved by the offset method (catalog::offset_events), their
// means and extremes; the mean level that of its curve, half a cosine from
// each high or low to the next (the mean of each half wave is the mean of
// its ends); the spring and neap means its reference's moved as its highs
// and lows are.
datums::TidalDatums subordinate_datums(const Job& job, datums::Epoch epoch, unsigned threads) {
  const Station& st = job.station;
  const std::vector<datums::Extreme> reference = datums::epoch_extremes(st, epoch, threads);
  std::vector<catalog::Event> events;
  events.reserve(reference.size());
  // offset_events takes seconds from 1970, the extremes hold Julian days: 2440588.5 becomes 86400,
  // and the second loop turns the moved instants back.
  for (const datums::Extreme& e : reference)
    events.push_back({(e.jd - kUnixEpochJd) * kSecondsPerDay, e.high ? catalog::EventKind::High : catalog::EventKind::Low,
                      e.level});
  const std::vector<catalog::Event> moved = catalog::offset_events(events, *job.details.offsets);
  std::vector<datums::Extreme> extremes;
  extremes.reserve(moved.size());
  for (const catalog::Event& e : moved)
    extremes.push_back({e.instant / kSecondsPerDay + kUnixEpochJd, e.value, e.kind == catalog::EventKind::High});

  const datums::EpochSpan span = datums::span_of(epoch);
  double weighted = 0, spanned = 0;
  for (std::size_t i = 1; i < extremes.size(); ++i) {
    // A half wave that crosses an end of the epoch counts for its part inside. A high of 4 and a
    // low of 0 a quarter day apart add 0.25 * 2 = 0.5 to weighted and 0.25 to spanned, a mean of
    // 2.
    const double from = std::max(extremes[i - 1].jd, span.start_jd), to = std::min(extremes[i].jd, span.end_jd);
    // Skips pairs outside the epoch and pairs that the offsets brought to one instant or out of
    // order; the negated test also skips a NaN.
    if (!(to > from)) continue;
    weighted += (to - from) * (extremes[i - 1].level + extremes[i].level) / 2;
    spanned += to - from;
  }
  if (!(spanned > 0)) throw std::invalid_argument("the tide has no highs and lows in the epoch");

  const datums::MeanLevel level = datums::mean_level(st, epoch);
  const datums::TidalDatums ref =
      datums::datums_of_extremes(reference, span.start_jd, span.end_jd, level.msl, level.spring_neap, epoch);
  using datums::Name;
  datums::TidalDatums d =
      datums::datums_of_extremes(extremes, span.start_jd, span.end_jd, weighted / spanned, {}, epoch);
  // Moves one level as if it were a single event. The instant 0 does not matter, since only the
  // value is read; the kind tells whether the level moves as a high or as a low.
  const auto moved_level = [&](Name name, catalog::EventKind kind) {
    d[name] = catalog::offset_events({{0, kind, ref[name]}}, *job.details.offsets).at(0).value;
  };
  moved_level(Name::MHWS, catalog::EventKind::High);
  moved_level(Name::MHWN, catalog::EventKind::High);
  moved_level(Name::MLWN, catalog::EventKind::Low);
  moved_level(Name::MLWS, catalog::EventKind::Low);
  return d;
}

bool same_name(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many characters of b as a has; the
  // casts keep a negative char from tolower, where it is undefined.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

// The lock is held for the search and the insert but not for the computation, so a slow station
// does not hold up the others. Two threads may then compute the same key, and emplace keeps the
// first result. A computation that throws keeps nothing.
datums::TidalDatums station_datums(const Job& job, datums::Epoch epoch) {
  if (job.station.KTIDTYP != 0) throw std::invalid_argument("a current station has no tidal datums");
  static std::mutex mutex;
  static std::map<std::string, datums::TidalDatums> kept;
  const std::string key = cache_key(job, epoch);
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (const auto found = kept.find(key); found != kept.end()) return found->second;
  }
  const unsigned threads = job.search_threads;
  const datums::TidalDatums d = job.details.offsets ? subordinate_datums(job, epoch, threads)
                                                    : datums::station_datums(job.station, epoch, threads);
  std::lock_guard<std::mutex> lock(mutex);
  kept.emplace(key, d);
  return d;
}

datums::TidalDatums report_datums(const Job& job, datums::Epoch epoch) {
  datums::TidalDatums d = station_datums(job, epoch);
  const std::string shown = report_station(job).UNITS;
  if (shown != job.station.UNITS) {
    // Units other than METRIC are taken as feet. A factor is enough because the zero stays the
    // same: 10 feet become about 3.05 metres.
    const double scale = shown == "METRIC" ? kMetresPerFoot : 1 / kMetresPerFoot;
    for (double& v : d.value) v *= scale;
  }
  return d;
}

std::string epoch_text(datums::Epoch epoch) {
  return std::to_string(epoch.first_year) + "-" + std::to_string(epoch.last_year);
}

std::optional<catalog::Datum> find_datum(const Job& job, std::string_view name) {
  if (job.station.KTIDTYP != 0) return std::nullopt;
  for (const catalog::Datum& d : job.details.datums)
    if (same_name(d.name, name)) return d;
  const std::optional<datums::Name> computed = datums::name_of(name);
  if (!computed || datums::is_range(*computed)) return std::nullopt;
  const datums::TidalDatums d = station_datums(job);
  return catalog::Datum{std::string(datums::kNames[static_cast<std::size_t>(*computed)]), d[*computed], kComputed};
}

std::vector<catalog::Datum> datum_list(const Job& job, datums::Epoch epoch) {
  std::vector<catalog::Datum> list;
  if (job.station.KTIDTYP != 0) return list;
  list = job.details.datums;
  const datums::TidalDatums computed = station_datums(job, epoch);
  for (std::size_t i = 0; i < datums::kCount; ++i) {
    const auto name = static_cast<datums::Name>(i);
    if (datums::is_range(name)) continue;
    const std::string_view n = datums::kNames[i];
    if (std::any_of(list.begin(), list.end(), [&](const catalog::Datum& s) { return same_name(s.name, n); })) continue;
    list.push_back({std::string(n), computed[name], kComputed});
  }
  return list;
}

void apply_datum(Job& job, const std::string& name) {
  if (job.station.KTIDTYP != 0) throw DatumError("--datum " + name + ": a current station has no datum");
  // A copy, so its height holds still while the list it may have come from is shifted below.
  const std::optional<catalog::Datum> datum = find_datum(job, name);
  if (!datum) {
    std::string names;
    for (const catalog::Datum& d : job.details.datums) names += (names.empty() ? "" : ", ") + d.name;
    std::string computed;
    for (std::size_t i = 0; i < datums::kCount; ++i)
      if (!datums::is_range(static_cast<datums::Name>(i))) computed += std::string(computed.empty() ? "" : ", ") + std::string(datums::kNames[i]);
    throw DatumError("--datum " + name + ": the station has no such datum; " +
                     (names.empty() ? std::string() : "it has " + names + ", and ") + "the computed " + computed);
  }
  // Every height moves by the datum's: at a subordinate station, whose
  // heights are its reference's by its ratios and additions, the additions.
  if (job.details.offsets) {
    // Z0 belongs to the reference and would pass through the ratio: at 0.8, lowering it by 1 would
    // lower these heights by only 0.8.
    job.details.offsets->high_add -= datum->height;
    job.details.offsets->low_add -= datum->height;
  } else {
    job.station.Z0 -= datum->height;
  }
  job.details.datum = datum->name;
  // A computed one joins the station's datums; their heights above it.
  if (datum->source == kComputed) {
    job.details.datums.push_back(*datum);
    job.details.datums_epoch = epoch_text(datums::kNationalEpoch);
  }
  // The chosen datum's own entry ends at 0, a computed one too because it was added before this
  // loop. With MLLW at 2 and MSL at 5, choosing MLLW leaves 0 and 3.
  for (catalog::Datum& other : job.details.datums) other.height -= datum->height;
}

}  // namespace reports
