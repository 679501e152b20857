// Cost of the world catalogue against the TCD file, as ratios within one run:
// - opening the catalogue and the ten stations nearest to a position, in the
//   program (reading the file into records, the search) and as a whole
//   process (`korvel --near ... --catalog FILE`);
// - every tide reference station of each with a year of highs and lows, in
//   one call of the command line: the stations written as station files
//   first (not timed), then one `korvel FILES... --highs-lows` for the year
//   2027, its CSV into a file; and the same straight from the records
//   (`korvel '#ticon/...' ... --catalog FILE`).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <unistd.h>
#include <vector>

#include "catalog/catalog.h"
#include "catalog/search.h"
#include "catalog/station_import.h"
#include "cli/command_line.h"
#include "cli/report_commands.h"
#include "printed/printed.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
const fs::path kDebianFile = "/usr/share/xtide/harmonics-dwf-20191229-free.tcd";
const fs::path kWorld = KORVEL_WORLD_DATABASE;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

bool have_both(benchmark::State& state) {
  if (!fs::exists(kDebianFile)) {
    state.SkipWithError("xtide-data is not installed");
    return false;
  }
  if (!fs::exists(kWorld)) {
    state.SkipWithError("the world catalogue was not made (setup.sh, then the build)");
    return false;
  }
  return true;
}

void BM_OpenAndNearWorldAgainstTcd(benchmark::State& state) {
  if (!have_both(state)) return;
  const std::string near = " --near 48.38,-4.49 --catalog ";
  const std::string korvel = std::string("'") + KORVEL_BINARY + "'";
  double world_s = 0, tcd_s = 0, world_process_s = 0, tcd_process_s = 0;
  size_t world_records = 0, tcd_records = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    const catalog::Catalog w = catalog::Catalog::load({kWorld});
    benchmark::DoNotOptimize(catalog::nearest(w, 48.38, -4.49, 10).data());
    world_s += seconds_since(t0);
    t0 = Clock::now();
    const catalog::Catalog t = catalog::Catalog::load({kDebianFile});
    benchmark::DoNotOptimize(catalog::nearest(t, 48.38, -4.49, 10).data());
    tcd_s += seconds_since(t0);
    world_records = w.records().size();
    tcd_records = t.records().size();

    t0 = Clock::now();
    if (std::system((korvel + near + "'" + kWorld.string() + "' >/dev/null").c_str()) != 0)
      return state.SkipWithError("korvel --near on the world catalogue failed");
    world_process_s += seconds_since(t0);
    t0 = Clock::now();
    if (std::system((korvel + near + "'" + kDebianFile.string() + "' >/dev/null").c_str()) != 0)
      return state.SkipWithError("korvel --near on the TCD file failed");
    tcd_process_s += seconds_since(t0);
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["world_records"] = static_cast<double>(world_records);
  state.counters["tcd_records"] = static_cast<double>(tcd_records);
  state.counters["world_ms"] = world_s / runs * 1e3;
  state.counters["tcd_ms"] = tcd_s / runs * 1e3;
  state.counters["ratio_world_to_tcd"] = world_s / tcd_s;
  state.counters["world_process_ms"] = world_process_s / runs * 1e3;
  state.counters["tcd_process_ms"] = tcd_process_s / runs * 1e3;
  state.counters["ratio_world_to_tcd_process"] = world_process_s / tcd_process_s;
}
BENCHMARK(BM_OpenAndNearWorldAgainstTcd)->Unit(benchmark::kMillisecond)->Iterations(5);

// Writes every tide reference record with constants of the catalogue file as
// a station file PREFIXnnnnn.TD4 in folder; returns their paths.
std::vector<std::string> tide_stations_as_files(const fs::path& file, char prefix, const fs::path& folder) {
  const catalog::Catalog c = catalog::Catalog::load({file});
  std::vector<std::string> paths;
  for (const catalog::Record& r : c.records()) {
    if (r.subordinate || r.kind != catalog::Kind::Tide || r.constants.empty()) continue;
    catalog::ImportOptions options;
    char base[16];
    std::snprintf(base, sizeof base, "%c%05zu", prefix, paths.size());
    options.base = base;
    try {
      const catalog::Conversion conversion = catalog::convert(c, r, options);
      const fs::path path = folder / conversion.file_name;
      std::ofstream(path, std::ios::binary) << catalog::station_file_content(conversion.station);
      paths.push_back(path.string());
    } catch (const catalog::ImportError&) {
      // A record the station file cannot take is not part of the work.
    }
  }
  return paths;
}

// The keys of the same records ("#ticon/...", "#807"), for predictions
// straight from the catalogue.
std::vector<std::string> tide_station_keys(const fs::path& file) {
  const catalog::Catalog c = catalog::Catalog::load({file});
  std::vector<std::string> keys;
  for (const catalog::Record& r : c.records()) {
    if (r.subordinate || r.kind != catalog::Kind::Tide || r.constants.empty()) continue;
    keys.push_back("#" + (r.world_id.empty() ? std::to_string(r.index) : r.world_id));
  }
  return keys;
}

// One call of the command line over the stations: a year of highs and lows
// each, as CSV into out (the records of catalog when given).
void one_call(const std::vector<std::string>& stations, const fs::path& out, const fs::path& catalog = {}) {
  std::vector<std::string> args = stations;
  if (!catalog.empty()) {
    args.emplace_back("--catalog");
    args.push_back(catalog.string());
  }
  for (const char* a : {"--highs-lows", "--from", "2027-01-01", "--to", "2027-12-31", "--utc", "--format", "csv", "--out"})
    args.emplace_back(a);
  args.push_back(out.string());
  std::vector<const char*> argv = {"korvel"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  reports::ReportCommands commands(nullptr, {}, {}, reports::printed_report);
  cli::CommandSet* const sets[] = {&commands};
  std::ostringstream output, errors;
  const auto status = cli::run_command_line(static_cast<int>(argv.size()), argv.data(), sets, output, errors);
  if (!status || *status != 0) throw std::runtime_error("korvel failed: " + errors.str());
}

void BM_AllWorldTideStationsYearInOneCallAgainstTcd(benchmark::State& state) {
  if (!have_both(state)) return;
  const fs::path folder = fs::temp_directory_path() / ("korvel-world-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const std::vector<std::string> world = tide_stations_as_files(kWorld, 'W', folder);
  const std::vector<std::string> tcd = tide_stations_as_files(kDebianFile, 'T', folder);
  const std::vector<std::string> world_keys = tide_station_keys(kWorld);
  const std::vector<std::string> tcd_keys = tide_station_keys(kDebianFile);
  double world_s = 0, tcd_s = 0, world_records_s = 0, tcd_records_s = 0;
  std::uintmax_t world_bytes = 0, tcd_bytes = 0;
  try {
    for (auto _ : state) {
      auto t0 = Clock::now();
      one_call(world, folder / "world.csv");
      world_s += seconds_since(t0);
      t0 = Clock::now();
      one_call(tcd, folder / "tcd.csv");
      tcd_s += seconds_since(t0);
      t0 = Clock::now();
      one_call(world_keys, folder / "world-records.csv", kWorld);
      world_records_s += seconds_since(t0);
      t0 = Clock::now();
      one_call(tcd_keys, folder / "tcd-records.csv", kDebianFile);
      tcd_records_s += seconds_since(t0);
      world_bytes = fs::file_size(folder / "world.csv");
      tcd_bytes = fs::file_size(folder / "tcd.csv");
    }
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
  fs::remove_all(folder);
  const double runs = static_cast<double>(state.iterations());
  state.counters["world_stations"] = static_cast<double>(world.size());
  state.counters["tcd_stations"] = static_cast<double>(tcd.size());
  state.counters["world_seconds"] = world_s / runs;
  state.counters["tcd_seconds"] = tcd_s / runs;
  state.counters["ratio_world_to_tcd"] = world_s / tcd_s;
  state.counters["ratio_per_station"] =
      (world_s / static_cast<double>(world.size())) / (tcd_s / static_cast<double>(tcd.size()));
  state.counters["world_records_seconds"] = world_records_s / runs;
  state.counters["tcd_records_seconds"] = tcd_records_s / runs;
  state.counters["ratio_world_to_tcd_records"] = world_records_s / tcd_records_s;
  state.counters["world_csv_mb"] = static_cast<double>(world_bytes) / 1e6;
  state.counters["tcd_csv_mb"] = static_cast<double>(tcd_bytes) / 1e6;
  state.counters["cores"] = static_cast<double>(std::thread::hardware_concurrency());
}
BENCHMARK(BM_AllWorldTideStationsYearInOneCallAgainstTcd)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
