// The tidal datums from the predicted highs and lows of an epoch.
#include "engine/datums.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <stdexcept>
#include <thread>

#include "engine/evaluation.h"
#include "engine/search.h"

namespace datums {

namespace {

// The evaluation renews its node factors and arguments every 30 days of a
// forward walk; the mean level sums the hours of each such interval.
constexpr double kIntervalDays = 30.0;
// How far past the epoch the finder may walk for its last extreme.
constexpr double kReachDays = 40.0;

// With n of 0 this would give NaN or an infinity. datums_of_extremes throws before its first call
// unless the epoch has both a high and a low, which also makes the daily counts at least 1.
double mean(double sum, std::size_t n) { return sum / static_cast<double>(n); }

}  // namespace

bool is_range(Name name) {
  return name == Name::GT || name == Name::MN || name == Name::DHQ || name == Name::DLQ;
}

std::string_view description(Name name) {
  // Indexed by the enumerator's value, so the order here must stay that of Name and of kNames.
  static constexpr std::array<std::string_view, kCount> kDescriptions = {
      "mean higher high water",
      "mean high water",
      "diurnal tide level",
      "mean tide level",
      "mean sea level",
      "mean low water",
      "mean lower low water",
      "great diurnal range",
      "mean range of tide",
      "mean diurnal high water inequality",
      "mean diurnal low water inequality",
      "highest astronomical tide",
      "lowest astronomical tide",
      "mean high water springs",
      "mean high water neaps",
      "mean low water neaps",
      "mean low water springs"};
  return kDescriptions[static_cast<std::size_t>(name)];
}

std::optional<Name> name_of(std::string_view text) {
  for (std::size_t i = 0; i < kCount; ++i) {
    const std::string_view n = kNames[i];
    if (n.size() != text.size()) continue;
    bool same = true;
    // The equal lengths checked above keep text[c] in range. Only the given text is raised to
    // capitals, so the entries of kNames must stay in capitals: "mllw" matches entry 6, MLLW. The
    // cast matters because toupper is undefined for negative char values.
    for (std::size_t c = 0; c < n.size() && same; ++c)
      same = std::toupper(static_cast<unsigned char>(text[c])) == static_cast<unsigned char>(n[c]);
    if (same) return static_cast<Name>(i);
  }
  return std::nullopt;
}

EpochSpan span_of(Epoch epoch) {
  const auto new_year = [](int year) {
    DATEREC d;
    d.YR = static_cast<int16_t>(year);
    d.MO = 1;
    d.DA = 1;
    d.CAL = "GRG";
    DATETOJD(d);
    return d.JD;
  };
  // The end is exclusive: 1983-2001 runs from 1 January 1983 to 1 January 2002, 6940 days.
  return {new_year(epoch.first_year), new_year(epoch.last_year + 1)};
}

TidalDatums datums_of_extremes(std::span<const Extreme> extremes, double start_jd, double end_jd, double msl,
                               SpringNeap spring_neap, Epoch epoch) {
  TidalDatums d;
  d.epoch = epoch;
  double high_sum = 0, low_sum = 0, higher_sum = 0, lower_sum = 0;
  double highest = -INFINITY, lowest = INFINITY;
  std::size_t higher_count = 0, lower_count = 0;
  const double tidal_day = kTidalDayHours / 24.0;

  // Walks the tidal days in turn, keeping the day's highest high and lowest
  // low until the next day begins.
  long day = -1;
  double day_high = -INFINITY, day_low = INFINITY;  // none yet while infinite
  // A day with highs but no lows still counts towards the mean higher high water, though not in
  // tidal_days. The two means therefore divide by their own counts.
  const auto close_day = [&] {
    const bool has_high = day_high > -INFINITY, has_low = day_low < INFINITY;
    if (has_high) higher_sum += day_high, ++higher_count;
    if (has_low) lower_sum += day_low, ++lower_count;
    if (has_high && has_low) ++d.tidal_days;
    day_high = -INFINITY;
    day_low = INFINITY;
  };
  for (const Extreme& e : extremes) {
    // Half-open, so an extreme exactly at end_jd is left out. Written as a negation, the test also
    // drops a NaN instant.
    if (!(e.jd >= start_jd && e.jd < end_jd)) continue;
    // A tidal day is about 1.035 days, so an extreme 2.5 days after the start falls in day 2 (2.5
    // / 1.035 = 2.4). The extremes must come in time order, since returning to an earlier day
    // would count that day twice.
    const long its_day = static_cast<long>(std::floor((e.jd - start_jd) / tidal_day));
    if (its_day != day) {
      close_day();
      day = its_day;
    }
    if (e.high) {
      high_sum += e.level, ++d.highs;
      day_high = std::max(day_high, e.level);
    } else {
      low_sum += e.level, ++d.lows;
      day_low = std::min(day_low, e.level);
    }
    highest = std::max(highest, e.level);
    lowest = std::min(lowest, e.level);
  }
  // No later extreme closes the last day, so it is added here.
  close_day();
  if (d.highs == 0 || d.lows == 0) throw std::invalid_argument("the tide has no highs and lows in the epoch");

  d[Name::MHW] = mean(high_sum, d.highs);
  d[Name::MLW] = mean(low_sum, d.lows);
  d[Name::MHHW] = mean(higher_sum, higher_count);
  d[Name::MLLW] = mean(lower_sum, lower_count);
  d[Name::MSL] = msl;
  // From here to DLQ each value is read back from the four means stored above, which must come
  // first. With MHHW 2.0, MHW 1.8, MLW 0.4 and MLLW 0.1: MTL 1.1, DTL 1.05, GT 1.9, MN 1.4, DHQ
  // 0.2, DLQ 0.3.
  d[Name::MTL] = (d[Name::MHW] + d[Name::MLW]) / 2;
  d[Name::DTL] = (d[Name::MHHW] + d[Name::MLLW]) / 2;
  d[Name::GT] = d[Name::MHHW] - d[Name::MLLW];
  d[Name::MN] = d[Name::MHW] - d[Name::MLW];
  d[Name::DHQ] = d[Name::MHHW] - d[Name::MHW];
  d[Name::DLQ] = d[Name::MLW] - d[Name::MLLW];
  d[Name::HAT] = highest;
  d[Name::LAT] = lowest;
  // With msl 1.0, m2 0.5 and s2 0.2 the four levels are 1.7, 1.3, 0.7 and 0.3.
  d[Name::MHWS] = msl + spring_neap.m2 + spring_neap.s2;
  d[Name::MHWN] = msl + spring_neap.m2 - spring_neap.s2;
  d[Name::MLWN] = msl - spring_neap.m2 + spring_neap.s2;
  d[Name::MLWS] = msl - spring_neap.m2 - spring_neap.s2;
  return d;
}

MeanLevel mean_level(const Station& station, Epoch epoch) {
  const EpochSpan span = span_of(epoch);
  const long hours = std::lround((span.end_jd - span.start_jd) * 24.0);
  const long per_interval = std::lround(kIntervalDays * 24.0);
  // Each call has its own engine, so the workers of datums_of_stations share no tables.
  Engine E;
  LOADTBL(E);
  double sum = 0, m2_factor = 0, s2_factor = 0;
  // For 1983-2001 the 166560 hours make 231 intervals of 720 hours and a last one of 240.
  for (long first = 0; first < hours; first += per_interval) {
    const long n = std::min(per_interval, hours - first);
    // CONPREP works from the interval of the last ASTROEL, so the order matters. The phases then
    // refer to this interval's first hour, and k in the sum starts again from 0.
    ASTROEL(E, span.start_jd + static_cast<double>(first) / 24.0);
    CONPREP(E, station);
    // The sum over k = 0 .. n-1 of cos(w k + phase) is
    // sin(n w / 2) / sin(w / 2) * cos(phase + (n - 1) w / 2).
    const auto add = [&](int k) {
      const double A = E.FAMP[k], w = E.SPEED[k];
      if (!(A > 0)) return;
      const double half = std::sin(w / 2);
      // At a speed of 0 the quotient would be 0 / 0. Every hour then has the same cosine, so the
      // sum is n times it.
      const double terms = std::fabs(half) < 1e-12 ? static_cast<double>(n) * std::cos(E.PHASE[k])
                                                    : std::sin(static_cast<double>(n) * w / 2) / half *
                                                          std::cos(E.PHASE[k] + static_cast<double>(n - 1) * w / 2);
      sum += A * terms;
    };
    // The same choice of terms as in the evaluation, so the mean belongs to the same curve as the
    // extremes.
    const std::size_t listed = std::min<std::size_t>(station.CLIST.size(), sf::kConstituents);
    for (std::size_t a = 0; a < listed; ++a) add(station.CLIST[a]);
    const std::size_t more = std::min<std::size_t>(station.EXTRA.size(), sf::kMoreConstituents);
    for (std::size_t a = 0; a < more; ++a) {
      const int k = station.EXTRA[a];
      if (k > sf::kConstituents && k <= sf::kAllConstituents) add(k);
    }
    // Weighted by hours, so a last interval of 240 hours counts a third as much as a full one.
    m2_factor += E.FNODE[sf::constituent::kM2] * static_cast<double>(n);
    s2_factor += E.FNODE[sf::constituent::kS2] * static_cast<double>(n);
  }
  const double count = static_cast<double>(hours);
  MeanLevel m;
  m.msl = station.Z0 + sum / count;
  // Starts from AMP, not FAMP, which already contains the node factor.
  m.spring_neap.m2 = station.AMP[sf::constituent::kM2] * m2_factor / count;
  m.spring_neap.s2 = station.AMP[sf::constituent::kS2] * s2_factor / count;
  return m;
}

std::vector<Extreme> epoch_extremes(const Station& station, Epoch epoch, unsigned threads) {
  if (station.KTIDTYP != 0) throw std::invalid_argument("a current station has no datums");
  const EpochSpan span = span_of(epoch);
  DATEREC start;
  start.CAL = "GRG";
  start.JD = span.start_jd;
  JDTODATE(start);
  ExtremeSearch search(station, start,
                       {.end_jd = span.end_jd, .limit_jd = span.end_jd + kReachDays, .dsthrs = 0, .threads = threads});
  std::vector<Extreme> out;
  // Room for 4.2 extremes a day; a semidiurnal tide has about 3.9 (four in 1.035 days).
  out.reserve(static_cast<std::size_t>((span.end_jd - span.start_jd) * 4.2));
  while (const std::optional<FoundExtreme> found = search.next()) {
    // The search may run past the epoch, up to limit_jd; the first extreme at or after the end
    // stops the collection.
    if (found->jd >= span.end_jd) break;
    out.push_back({found->jd, found->hres[1], found->sign < 0});
  }
  return out;
}

TidalDatums station_datums(const Station& station, Epoch epoch, unsigned threads) {
  // Comes first because it rejects a current station, which mean_level does not check.
  const std::vector<Extreme> extremes = epoch_extremes(station, epoch, threads);
  const MeanLevel level = mean_level(station, epoch);
  const EpochSpan span = span_of(epoch);
  return datums_of_extremes(extremes, span.start_jd, span.end_jd, level.msl, level.spring_neap, epoch);
}

std::vector<std::optional<TidalDatums>> datums_of_stations(std::span<const Station> stations, Epoch epoch,
                                                           unsigned threads) {
  std::vector<std::optional<TidalDatums>> out(stations.size());
  // hardware_concurrency may return 0 when the number of cores is unknown.
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    // The atomic counter gives each index to one worker, and out already has its full size, so the
    // results need no lock.
    for (std::size_t i = next++; i < stations.size(); i = next++) {
      try {
        out[i] = station_datums(stations[i], epoch, 1);
      } catch (const std::invalid_argument&) {
        out[i].reset();
      }
    }
  };
  std::vector<std::thread> pool;
  const std::size_t count = std::min<std::size_t>(threads, stations.size());
  // Counts from 1 because the calling thread works too: 3 stations on 8 threads start two more.
  for (std::size_t t = 1; t < count; ++t) pool.emplace_back(work);
  work();
  // The workers use out, next and stations by reference, so all must end before the return.
  for (std::thread& t : pool) t.join();
  return out;
}

}  // namespace datums
