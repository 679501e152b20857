// Cost of the command-line reports, as ratios within one run:
// - a year of highs and lows written as CSV against the menu's table of the
//   same year on the scripted console: the same evaluations (counted), and
//   the formatting adding nothing that shows;
// - thirty stations with a year of highs and lows each in one call against
//   thirty calls one after another (the call spreads the stations over the
//   cores).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "console/scripted.h"
#include "cli/report_commands.h"
#include "printed/printed.h"
#include "cli/formats.h"
#include "queries/rows.h"
#include "cli/command_line.h"
#include "korvel/reports.h"
#include "tests/korvel/reports_rig.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// The year 2027 at Boston as a command-line job.
reports::Job year_job(const Station& station) {
  reports::Job job;
  job.report = reports::Report::HighsLows;
  job.station = station;
  job.file = "BOSTON.TD4";
  job.start = *reports::date_record({2027, 1, 1}, reports::Calendar::ByDate);
  job.end = *reports::date_record({2027, 12, 31}, reports::Calendar::ByDate);
  job.clock = reports::Clock::station_time(station, false);
  return job;
}

// The menu's table is one walk of the finder; so is the CSV's with one
// thread. On all cores (as for a lone station on the command line) a year
// is two pieces walked at once, with a few days of overlap walked twice.
void BM_HighsAndLowsYearCsvAgainstTheMenusTable(benchmark::State& state) {
  const Station station = testing_support::bundled_station("BOSTON.TD4");
  reports::Job job = year_job(station);
  job.search_threads = 1;
  reports::Job all_cores = job;
  all_cores.search_threads = 0;
  double menu_seconds = 0, csv_seconds = 0, all_cores_seconds = 0;
  std::uint64_t menu_calls = 0, csv_calls = 0, all_cores_calls = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    // The menu's table on the screen: a key for each page pause, the first
    // spare one answering the closing prompt.
    testing_support::ReportRig rig(station, " 2027/01/01", " 2027/12/31", "N\n" + std::string(60, ' '));
    auto t0 = Clock::now();
    HILOTAB(rig.P);
    menu_seconds += seconds_since(t0);
    menu_calls += rig.P.EVALUATIONS + 1;  // and the call at midnight of the start date

    t0 = Clock::now();
    std::uint64_t calls = 0;
    reports::Result result;
    result.rows = reports::highs_lows(job, &calls);
    const std::string csv = reports::csv_header(job.report) + reports::csv_lines(job, result);
    csv_seconds += seconds_since(t0);
    csv_calls += calls;
    bytes += csv.size();
    benchmark::DoNotOptimize(csv.data());

    t0 = Clock::now();
    reports::Result pieces;
    pieces.rows = reports::highs_lows(all_cores, &all_cores_calls);
    const std::string csv_pieces = reports::csv_header(job.report) + reports::csv_lines(all_cores, pieces);
    all_cores_seconds += seconds_since(t0);
    if (csv_pieces != csv) state.SkipWithError("the pieces gave other rows than the one walk");
  }
  if (menu_calls != csv_calls) {
    state.SkipWithError(("the CSV rows and the table made different evaluations: " + std::to_string(menu_calls) + " and " + std::to_string(csv_calls)).c_str());
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["menu_hghtcalc_calls"] = static_cast<double>(menu_calls) / runs;
  state.counters["csv_hghtcalc_calls"] = static_cast<double>(csv_calls) / runs;
  state.counters["menu_seconds"] = menu_seconds / runs;
  state.counters["csv_seconds"] = csv_seconds / runs;
  state.counters["csv_bytes"] = static_cast<double>(bytes) / runs;
  state.counters["ratio_csv_to_menu"] = csv_seconds / menu_seconds;
  state.counters["all_cores_hghtcalc_calls"] = static_cast<double>(all_cores_calls) / runs;
  state.counters["ratio_all_cores_csv_to_menu"] = all_cores_seconds / menu_seconds;
}
BENCHMARK(BM_HighsAndLowsYearCsvAgainstTheMenusTable)->Unit(benchmark::kMillisecond)->Iterations(5);

// Runs korvel's command line on the arguments; the output is kept in memory.
std::size_t run_korvel(const std::vector<std::string>& args) {
  std::vector<const char*> argv = {"korvel"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  reports::ReportCommands commands(nullptr, {}, {}, reports::printed_report);
  cli::CommandSet* const sets[] = {&commands};
  std::ostringstream out, err;
  const auto status =
      cli::run_command_line(static_cast<int>(argv.size()), argv.data(), sets, out, err);
  if (!status || *status != 0) throw std::runtime_error("korvel failed: " + err.str());
  return out.str().size();
}

void BM_ThirtyStationsYearInOneCallAgainstThirtyCalls(benchmark::State& state) {
  // The bundled stations over and over, thirty in all.
  const char* files[] = {"ANCHORAG.TD4", "BATTERY.TD4",  "BOSTON.TD4",   "CHSHRBRC.CR4", "HELLGATE.CR4", "HONOLULU.TD4",
                         "KEYWEST.TD4",  "KWAJALEN.TD4", "PENSACOL.TD4", "SANFRAN.TD4",  "SEATTLE.TD4"};
  std::vector<std::string> stations;
  for (int i = 0; i < 30; ++i) stations.push_back((std::filesystem::path(KORVEL_STATIONS) / files[i % 11]).string());
  const std::vector<std::string> report = {"--highs-lows", "--from", "2027-01-01", "--to", "2027-12-31", "--format", "csv"};

  double one_call = 0, thirty_calls = 0;
  for (auto _ : state) {
    std::vector<std::string> args = stations;
    args.insert(args.end(), report.begin(), report.end());
    auto t0 = Clock::now();
    const std::size_t together = run_korvel(args);
    one_call += seconds_since(t0);

    t0 = Clock::now();
    std::size_t apart = 0;
    for (const std::string& s : stations) {
      std::vector<std::string> single = {s};
      single.insert(single.end(), report.begin(), report.end());
      apart += run_korvel(single);
    }
    thirty_calls += seconds_since(t0);
    // The same rows, the header once instead of thirty times.
    if (together + 29 * reports::csv_header(reports::Report::HighsLows).size() != apart)
      state.SkipWithError("one call and thirty calls wrote different rows");
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["one_call_seconds"] = one_call / runs;
  state.counters["thirty_calls_seconds"] = thirty_calls / runs;
  state.counters["speedup_thirty_calls_over_one"] = thirty_calls / one_call;
  state.counters["cores"] = static_cast<double>(std::thread::hardware_concurrency());
}
BENCHMARK(BM_ThirtyStationsYearInOneCallAgainstThirtyCalls)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// A year of highs and lows at Bar Harbor as whole processes of the program:
// from its catalogue record (read and predicted in memory) against its
// imported station file, with the cost of opening the catalogue alone
// (a name search) beside them. The record's run should cost at most 1.1
// times the file's plus the opening.
void BM_RecordAgainstItsImportedFilePlusOpeningTheCatalogue(benchmark::State& state) {
  const std::string tcd = "/usr/share/xtide/harmonics-dwf-20191229-free.tcd";
  if (!std::filesystem::exists(tcd)) {
    state.SkipWithError("needs the TCD file of Debian's xtide-data");
    return;
  }
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "korvel-bench-record";
  std::filesystem::create_directories(folder);
  const std::string in_folder = "cd '" + folder.string() + "' && '" + KORVEL_BINARY + "' --catalog '" + tcd + "' ";
  const auto run = [&](const std::string& args) {
    if (std::system((in_folder + args + " > /dev/null 2>&1").c_str()) != 0)
      throw std::runtime_error("korvel failed: " + args);
  };
  run("--import '#38' --replace");
  const std::string year = " --highs-lows --from 2027-01-01 --to 2027-12-31 --format csv";
  double record = 0, file = 0, opening = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    run("'#38'" + year);
    record += seconds_since(t0);
    t0 = Clock::now();
    run("BARHARBO.TD4" + year);
    file += seconds_since(t0);
    t0 = Clock::now();
    run("--find 'bar harbor' --harmonic");
    opening += seconds_since(t0);
  }
  std::filesystem::remove_all(folder);
  const double runs = static_cast<double>(state.iterations());
  state.counters["record_seconds"] = record / runs;
  state.counters["file_seconds"] = file / runs;
  state.counters["opening_seconds"] = opening / runs;
  state.counters["record_over_file_plus_opening"] = record / (file + opening);
}
BENCHMARK(BM_RecordAgainstItsImportedFilePlusOpeningTheCatalogue)->Unit(benchmark::kMillisecond)->Iterations(10);
