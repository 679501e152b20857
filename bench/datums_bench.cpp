// Cost of the tidal datums, as ratios within one run:
// - the datums of 1983-2001 at one station on one thread against a year of
//   its highs and lows (the same finder), at bundled stations of different
//   tides;
// - the datums of every tide reference station of the world catalogue in
//   one call on all cores against a year of highs and lows at all of them,
//   on all cores the same way.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "catalog/catalog.h"
#include "catalog/record_station.h"
#include "engine/datums.h"
#include "stationfile/stationfile.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
const fs::path kWorld = KORVEL_WORLD_DATABASE;
constexpr datums::Epoch kYear{2027, 2027};

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

Station bundled(const std::string& file) {
  std::ifstream in(std::string(KORVEL_STATIONS) + "/" + file, std::ios::binary);
  return sf::read_station(in);
}

void BM_DatumsOfNineteenYearsAgainstAYearOfHighsAndLows(benchmark::State& state, const char* file) {
  const Station st = bundled(file);
  double year_s = 0, datums_s = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    benchmark::DoNotOptimize(datums::epoch_extremes(st, kYear, 1).data());
    year_s += seconds_since(t0);
    t0 = Clock::now();
    const datums::TidalDatums d = datums::station_datums(st, datums::kNationalEpoch, 1);
    benchmark::DoNotOptimize(d.value.data());
    datums_s += seconds_since(t0);
  }
  state.counters["ratio_datums_to_year"] = datums_s / year_s;
}
BENCHMARK_CAPTURE(BM_DatumsOfNineteenYearsAgainstAYearOfHighsAndLows, Seattle, "SEATTLE.TD4")
    ->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_DatumsOfNineteenYearsAgainstAYearOfHighsAndLows, Pensacola, "PENSACOL.TD4")
    ->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_DatumsOfNineteenYearsAgainstAYearOfHighsAndLows, Anchorage, "ANCHORAG.TD4")
    ->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_WorldDatumsAllCoresAgainstAYearOfHighsAndLows(benchmark::State& state) {
  if (!fs::exists(kWorld)) {
    state.SkipWithError("the world catalogue was not made (setup.sh, then the build)");
    return;
  }
  const catalog::Catalog world = catalog::Catalog::load({kWorld});
  std::vector<Station> stations;
  for (const catalog::Record& r : world.records()) {
    if (r.subordinate || r.kind != catalog::Kind::Tide) continue;
    try {
      stations.push_back(catalog::record_station(world, r).station);
    } catch (const std::exception&) {
    }
  }
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  double year_s = 0, datums_s = 0;
  for (auto _ : state) {
    // A year of highs and lows at every station, a station a thread.
    auto t0 = Clock::now();
    std::atomic<size_t> next{0}, extremes{0};
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < cores; ++t)
      pool.emplace_back([&] {
        for (size_t i = next++; i < stations.size(); i = next++) extremes += datums::epoch_extremes(stations[i], kYear, 1).size();
      });
    for (std::thread& t : pool) t.join();
    year_s += seconds_since(t0);
    benchmark::DoNotOptimize(extremes.load());
    t0 = Clock::now();
    const auto all = datums::datums_of_stations(stations, datums::kNationalEpoch, cores);
    datums_s += seconds_since(t0);
    benchmark::DoNotOptimize(all.data());
  }
  state.counters["stations"] = static_cast<double>(stations.size());
  state.counters["ratio_datums_to_year"] = datums_s / year_s;
}
BENCHMARK(BM_WorldDatumsAllCoresAgainstAYearOfHighsAndLows)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
