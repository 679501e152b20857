// The catalogue through its indexes, as whole processes of the program with a
// cache folder of their own (the indexes made before the timing): a year of
// highs and lows at a TCD record and at a world record against the same from
// their imported station files, --now, --find and --near against the
// program's own start-up (--version), and the same commands with the files
// read whole (KORVEL_CATALOG_INDEX=off), and the start-up against the same
// with the drawing's libraries loaded at start as when the program linked
// them (LD_PRELOAD of cairo: the drawing is a module opened only to draw);
// then every world tide reference station's year in one call, from the
// records against from their files.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "catalog/station_import.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const fs::path kTcd = "/usr/share/xtide/harmonics-dwf-20191229-free.tcd";
const fs::path kWorld = KORVEL_WORLD_DATABASE;

// A folder of the benchmark's own (its cache and its station files),
// removed at the end.
struct Folder {
  fs::path path = fs::temp_directory_path() / ("korvel-index-bench-" + std::to_string(::getpid()));
  Folder() { fs::create_directories(path); }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// Runs the program in the folder; the seconds it took.
double run(const Folder& folder, const std::string& args, const std::string& env = "") {
  const std::string command = "cd '" + folder.path.string() + "' && env -u HFILE_PATH XDG_CACHE_HOME='" +
                              (folder.path / "cache").string() + "' " + env + " '" + KORVEL_BINARY + "' " + args +
                              " > /dev/null 2>&1";
  const auto t0 = Clock::now();
  if (std::system(command.c_str()) != 0) throw std::runtime_error("korvel failed: " + args);
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

bool have_files(benchmark::State& state) {
  if (fs::exists(kTcd) && fs::exists(kWorld)) return true;
  state.SkipWithError("needs Debian's xtide-data and the build's world catalogue");
  return false;
}

void BM_CommandsThroughTheIndexAgainstStationFilesAndStartUp(benchmark::State& state) {
  if (!have_files(state)) return;
  const Folder folder;
  const std::string year = " --highs-lows --from 2027-01-01 --to 2027-12-31 --format csv";
  const std::map<std::string, std::string> commands = {
      {"version", "--version"},
      {"tcd_record_year", "'#74'" + year},
      {"tcd_file_year", "B74.TD4" + year},
      {"world_record_year", "'#ticon/brest-822-fra-uhslc_fd'" + year},
      {"world_file_year", "BREST822.TD4" + year},
      {"now", "'#74' --now"},
      {"find", "--find boston"},
      {"near", "--near 42.35,-71.05"},
      {"picture", "B74.TD4 --plot --from 2027-01-01 --to 2027-01-07 --format svg"},
  };
  std::map<std::string, double> indexed, whole;
  double version_drawing_loaded = 0;
  try {
    run(folder, "--import 74 --as B74");
    run(folder, "--import '#ticon/brest-822-fra-uhslc_fd' --as BREST822");
    run(folder, "--find boston");  // makes the indexes
    for (auto _ : state) {
      for (const auto& [name, args] : commands) {
        indexed[name] += run(folder, args);
        whole[name] += run(folder, args, "KORVEL_CATALOG_INDEX=off");
      }
      version_drawing_loaded += run(folder, "--version", "LD_PRELOAD=libcairo.so.2");
    }
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  const double runs = static_cast<double>(state.iterations());
  const auto ms = [&](std::map<std::string, double>& m, const char* name) { return m[name] / runs * 1000; };
  for (const auto& [name, args] : commands) {
    state.counters[name + "_ms"] = ms(indexed, name.c_str());
    state.counters[name + "_whole_ms"] = ms(whole, name.c_str());
  }
  state.counters["tcd_record_over_file"] = indexed["tcd_record_year"] / indexed["tcd_file_year"];
  state.counters["world_record_over_file"] = indexed["world_record_year"] / indexed["world_file_year"];
  state.counters["tcd_record_over_file_whole"] = whole["tcd_record_year"] / whole["tcd_file_year"];
  for (const char* name : {"now", "find", "near"})
    state.counters[std::string(name) + "_over_version_ms"] = ms(indexed, name) - ms(indexed, "version");
  state.counters["version_drawing_loaded_ms"] = version_drawing_loaded / runs * 1000;
  state.counters["version_over_drawing_loaded"] = indexed["version"] / version_drawing_loaded;
}
BENCHMARK(BM_CommandsThroughTheIndexAgainstStationFilesAndStartUp)->Unit(benchmark::kMillisecond)->Iterations(10);

// Every world tide reference station with constants: a year of highs and
// lows each in one call, from their records through the index against from
// their imported station files.
void BM_WorldBatchFromRecordsAgainstFiles(benchmark::State& state) {
  if (!have_files(state)) return;
  const Folder folder;
  std::vector<std::string> keys, files;
  {
    const catalog::Catalog c = catalog::Catalog::load({kWorld});
    for (const catalog::Record& r : c.records()) {
      if (r.subordinate || r.kind != catalog::Kind::Tide || r.constants.empty()) continue;
      catalog::ImportOptions options;
      char base[16];
      std::snprintf(base, sizeof base, "W%05zu", files.size());
      options.base = base;
      try {
        const catalog::Conversion conversion = catalog::convert(c, r, options);
        std::ofstream(folder.path / conversion.file_name, std::ios::binary)
            << catalog::station_file_content(conversion.station);
        files.push_back(conversion.file_name);
        keys.push_back("'#" + r.world_id + "'");
      } catch (const catalog::ImportError&) {
        // A record the station file cannot take is not part of the work.
      }
    }
  }
  // 500 stations a call (a command computes at most a million values), the
  // calls from the records and from the files taking turns, which goes
  // first alternating, so that a change of the machine's load in the run
  // falls on both alike.
  constexpr size_t kPerCall = 500;
  const auto call = [&](const std::vector<std::string>& names, size_t from, const std::string& catalog) {
    std::string command = "cd '" + folder.path.string() + "' && exec env -u HFILE_PATH XDG_CACHE_HOME='" +
                          (folder.path / "cache").string() + "' '" + KORVEL_BINARY + "'";
    for (size_t i = from; i < std::min(names.size(), from + kPerCall); ++i) command += " " + names[i];
    command += catalog + " --highs-lows --from 2027-01-01 --to 2027-12-31 --utc --format csv --out out.csv" +
               " > /dev/null 2> errors.txt";
    const auto t0 = Clock::now();
    if (std::system(command.c_str()) != 0) throw std::runtime_error("korvel failed on the stations from " + names[from]);
    return std::chrono::duration<double>(Clock::now() - t0).count();
  };
  const std::string world = " --catalog '" + kWorld.string() + "'";
  double records = 0, from_files = 0;
  try {
    run(folder, "--find brest" + world);  // makes the index
    for (auto _ : state) {
      for (size_t from = 0, turn = 0; from < files.size(); from += kPerCall, ++turn) {
        if (turn % 2 == 0) records += call(keys, from, world);
        from_files += call(files, from, "");
        if (turn % 2 == 1) records += call(keys, from, world);
      }
    }
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["stations"] = static_cast<double>(files.size());
  state.counters["records_seconds"] = records / runs;
  state.counters["files_seconds"] = from_files / runs;
  state.counters["records_over_files"] = records / from_files;
}
BENCHMARK(BM_WorldBatchFromRecordsAgainstFiles)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
