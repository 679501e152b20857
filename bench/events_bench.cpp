// Cost of the events report, as ratios within one run: a year of events at
// a current station (highs and lows, slack water, two level crossings, the
// sun and the moon) against as many plain evaluations of the curve as the
// report made, and the whole command (options, station file, CSV) against
// the same rows computed alone.
#include <benchmark/benchmark.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/formats.h"
#include "cli/report_commands.h"
#include "printed/printed.h"
#include "queries/rows.h"
#include "engine/evaluation.h"
#include "tests/korvel/reports_rig.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

reports::Job events_year(const Station& station) {
  reports::Job job;
  job.report = reports::Report::Events;
  job.station = station;
  job.file = "CHSHRBRC.CR4";
  job.start = *reports::date_record({2027, 1, 1}, reports::Calendar::ByDate);
  job.end = *reports::date_record({2027, 12, 31}, reports::Calendar::ByDate);
  job.clock = reports::Clock::station_time(station, false);
  job.events.slack = job.events.sun = job.events.moon = true;
  job.events.levels = {1.0, -1.0};
  return job;
}

void BM_YearOfEventsAgainstPlainEvaluations(benchmark::State& state) {
  const Station station = testing_support::bundled_station("CHSHRBRC.CR4");
  const reports::Job job = events_year(station);
  double events_seconds = 0, plain_seconds = 0, command_seconds = 0;
  std::uint64_t evaluations = 0;
  std::size_t events = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    std::uint64_t calls = 0;
    const std::vector<reports::Row> rows = reports::event_rows(job, &calls);
    events_seconds += seconds_since(t0);
    events += rows.size();
    evaluations += calls;
    benchmark::DoNotOptimize(rows.data());

    // As many evaluations, one after another over the year.
    Engine e;
    LOADTBL(e);
    DATEREC dcur = job.start;
    ASTROEL(e, dcur.JD);
    CONPREP(e, station);
    const double step = 365.0 * 24.0 / static_cast<double>(calls);
    t0 = Clock::now();
    double sum = 0;
    for (std::uint64_t k = 0; k < calls; ++k) {
      e.THRS += step;
      HGHTCALC(e, dcur, 0, station);
      sum += e.HRES[1];
    }
    plain_seconds += seconds_since(t0);
    benchmark::DoNotOptimize(sum);

    // The whole command, as `korvel CHSHRBRC --events --crossing 1 --crossing -1 --format csv` runs it.
    const std::vector<std::string> args = {"korvel", std::string(KORVEL_STATIONS) + "/CHSHRBRC.CR4", "--events",
                                           "--from", "2027-01-01", "--to", "2027-12-31", "--crossing", "1",
                                           "--crossing", "-1", "--format", "csv"};
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    reports::ReportCommands commands(nullptr, {}, {}, reports::printed_report);
    cli::CommandSet* const sets[] = {&commands};
    std::ostringstream out, err;
    t0 = Clock::now();
    const auto status = cli::run_command_line(static_cast<int>(argv.size()), argv.data(), sets, out, err);
    command_seconds += seconds_since(t0);
    if (!status || *status != 0) state.SkipWithError(("the command failed: " + err.str()).c_str());
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["events"] = static_cast<double>(events) / runs;
  state.counters["hghtcalc_calls"] = static_cast<double>(evaluations) / runs;
  state.counters["events_seconds"] = events_seconds / runs;
  state.counters["events_per_second"] = static_cast<double>(events) / events_seconds;
  state.counters["plain_evaluations_per_second"] = static_cast<double>(evaluations) / plain_seconds;
  state.counters["ratio_events_to_plain_evaluations"] = events_seconds / plain_seconds;
  state.counters["command_seconds"] = command_seconds / runs;
}
BENCHMARK(BM_YearOfEventsAgainstPlainEvaluations)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
