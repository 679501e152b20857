// Cost of the reports built on the finder, at a 37-constituent station: the
// highs and lows of one year, and the extreme search over 100 years on the
// scripted console, each with its number of HGHTCALC calls and its time
// against 2.5 million plain HGHTCALC calls timed in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "console/console.h"
#include "console/scripted.h"
#include "korvel/KORVEL01.h"
#include "korvel/reports.h"
#include "korvel/state.h"
#include "korvel/station.h"
#include "stationfile/stationfile.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr long kPlainCalls = 2'500'000;

// Anchorage with its first 37 constituents: a real curve, large range.
sf::StationRecord station37() {
  std::ifstream in(std::filesystem::path(KORVEL_STATIONS) / "ANCHORAG.TD4", std::ios::binary);
  sf::StationRecord s = sf::read_station(in);
  s.clist.resize(37);
  return s;
}

// A program on the scripted console with the station and range ready, as
// the menu leaves them before a command.
struct Setup {
  Setup(const std::string& start, const std::string& end, const std::string& script)
      : backend(script), console(backend), P(console, "", SystemDate{2027, 1, 1}) {
    LOADTBL(P.E);
    P.HDRLINE[1] = std::string(30, ' ') + "KORVEL01" + std::string(25, ' ') + "2027/01/01";
    install_station(P, station37(), "ANCHORAG.TD4");
    P.DSTART.DATESTR = start;
    P.DSTART.CAL = "XXX";
    PARSEDATE(P.DSTART);
    P.DEND.DATESTR = end;
    P.DEND.CAL = P.DSTART.CAL;
    PARSEDATE(P.DEND);
    P.DCUR = P.DSTART;
    ASTROEL(P);
    CONPREP(P);
  }
  con::ScriptedBackend backend;
  con::Console console;
  Program P;
};

// Seconds taken by 2.5 million HGHTCALC calls at the station, the times
// spread over the interval so that the date never moves.
double plain_calls_seconds() {
  Setup s(" 2027/01/01", " 2027/01/01", "");
  const auto t0 = Clock::now();
  double t = 0;
  for (long i = 0; i < kPlainCalls; ++i) {
    s.P.E.THRS = t;
    HGHTCALC(s.P);
    benchmark::DoNotOptimize(s.P.E.HRES[1]);
    t += 0.37;
    if (t > 700) t -= 700;
  }
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Runs the report, counting the finder's evaluations (plus the one call at
// midnight of the start date that each report makes itself).
void run_report(benchmark::State& state, const std::string& start, const std::string& end,
                const std::string& script, void (*report)(Program&)) {
  double report_seconds = 0, plain_seconds = 0;
  std::uint64_t calls = 0;
  long runs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Setup s(start, end, script);
    const std::uint64_t before = finder_evaluations();
    state.ResumeTiming();
    const auto t0 = Clock::now();
    report(s.P);
    report_seconds += std::chrono::duration<double>(Clock::now() - t0).count();
    state.PauseTiming();
    calls += finder_evaluations() - before + 1;
    plain_seconds += plain_calls_seconds();
    ++runs;
    state.ResumeTiming();
  }
  state.counters["hghtcalc_calls"] = static_cast<double>(calls) / static_cast<double>(runs);
  state.counters["seconds"] = report_seconds / static_cast<double>(runs);
  state.counters["plain_2.5M_seconds"] = plain_seconds / static_cast<double>(runs);
  state.counters["ratio_to_2.5M_calls"] = report_seconds / plain_seconds;
}

// One year of highs and lows on the screen: a key for each page pause (the
// first spare one answers the closing prompt).
void BM_HighsAndLowsYear(benchmark::State& state) {
  run_report(state, " 2027/01/01", " 2027/12/31", "N\n" + std::string(60, ' '), HILOTAB);
}
BENCHMARK(BM_HighsAndLowsYear)->Unit(benchmark::kMillisecond)->Iterations(3);

// The extreme search over 100 years, not printing.
void BM_ExtremeSearch100Years(benchmark::State& state) {
  run_report(state, " 2000/01/01", " 2099/12/31", "N\nx", EXTSRCH);
}
BENCHMARK(BM_ExtremeSearch100Years)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
