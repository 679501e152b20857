// The library's cost for others (libkorvel, include/korvel): a million
// heights in one call at a station of 50 constituents, one height alone;
// python_bench.cpp times the same through the Python module, in the same
// run, for the ratios.
#include <benchmark/benchmark.h>

#include <vector>

#include "korvel/korvel.h"

namespace {

// Aasiaat (TICON, 50 constituents) and the times of the benchmark: a
// million minutes from 2027-01-01 00:00 UTC.
constexpr const char* kStation = "#ticon/aasiaat-aas-grl-gloss";
constexpr double kStart = 1798761600.0;
constexpr int kMillion = 1000000;

void BM_LibraryMillionHeights(benchmark::State& state) {
  const korvel::Station station = korvel::Station::open(kStation);
  std::vector<double> times(kMillion), out(kMillion);
  for (int i = 0; i < kMillion; ++i) times[i] = kStart + 60.0 * i;
  for (auto _ : state) {
    station.heights(times.data(), times.size(), out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kMillion);
}
BENCHMARK(BM_LibraryMillionHeights)->Unit(benchmark::kMillisecond);

void BM_LibraryOneHeight(benchmark::State& state) {
  const korvel::Station station = korvel::Station::open(kStation);
  double t = kStart;
  for (auto _ : state) {
    benchmark::DoNotOptimize(station.height(t));
    t += 1.0;  // within the day: the tables stay
    if (t > kStart + 80000) t = kStart;
  }
}
BENCHMARK(BM_LibraryOneHeight);

}  // namespace
