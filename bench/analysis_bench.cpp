// Cost of the harmonic analysis: a year of hourly sea level at Honolulu
// fitted (the constituents the record resolves, ordinary least squares and
// the intervals) against one evaluation of the fitted station at every
// sample (HGHTCALC); and nineteen years of hourly values with some 280
// unknowns on every core.
#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/constituent_names.h"
#include "cli/analysis_command.h"
#include "engine/analysis/harmonic_analysis.h"
#include "engine/analysis/rayleigh.h"
#include "engine/analysis/record_reader.h"
#include "engine/evaluation.h"

namespace {

constexpr double kUnixEpochJd = 2440587.5;

analysis::Series honolulu() {
  std::ifstream in(std::string(KORVEL_SOURCE_DIR) + "/tests/data/analysis/honolulu-2010/observations.csv");
  std::stringstream text;
  text << in.rdbuf();
  const analysis::ObservedRecord r = analysis::read_record(text.str(), {});
  analysis::Series s;
  for (std::size_t i = 0; i < r.seconds.size(); ++i) {
    s.jd.push_back(kUnixEpochJd + r.seconds[i] / 86400);
    s.u.push_back(r.u[i] / 1000);  // metres
  }
  return s;
}

void BM_AnalysisFitYear(benchmark::State& state) {
  const analysis::Series s = honolulu();
  for (auto _ : state) benchmark::DoNotOptimize(analysis::analyse(s, {}));
  state.counters["samples"] = static_cast<double>(s.jd.size());
}
BENCHMARK(BM_AnalysisFitYear)->Unit(benchmark::kMillisecond);

// The fitted series at every sample, as a prediction computes it: the
// station file's constants through HGHTCALC.
void BM_AnalysisEvaluateFittedSeries(benchmark::State& state) {
  const analysis::Series s = honolulu();
  const analysis::Result fit = analysis::analyse(s, {});
  std::vector<std::string> remarks;
  const Station st = analysis_cli::fitted_station(fit, {"HONOLULU", "HONOLULU", {}, 0, "", "", "m"}, remarks);
  for (auto _ : state) {
    Engine e;
    LOADTBL(e);
    DATEREC d{};
    d.JD = std::floor(s.jd.front() - 0.5) + 0.5;
    JDTODATE(d);
    ASTROEL(e, d.JD);
    CONPREP(e, st);
    const double start = d.JD;
    double sum = 0;
    for (double jd : s.jd) {
      e.THRS = (jd - d.JD) * 24;
      HGHTCALC(e, d, 0, st);
      sum += e.HRES[1];
    }
    (void)start;
    benchmark::DoNotOptimize(sum);
  }
  state.counters["constituents"] = static_cast<double>(fit.constants.size());
}
BENCHMARK(BM_AnalysisEvaluateFittedSeries)->Unit(benchmark::kMillisecond);

// Nineteen years of hourly values of a tide of every constituent below 0.5
// cph that nineteen years tell apart, with noise.
void BM_AnalysisFitNineteenYears(benchmark::State& state) {
  analysis::Settings settings;
  std::vector<double> chosen;
  const double span = 19 * 365.25 * 24;
  for (int k = 1; k <= sf::kAllConstituents; ++k) {
    const double f = analysis::frequency_cph(k);
    if (!(f > 1 / span && f < 0.5)) continue;
    bool apart = true;
    for (double g : chosen) apart = apart && std::fabs(f - g) >= 1 / span;
    if (!apart) continue;
    chosen.push_back(f);
    settings.constituents.push_back(k);
  }
  analysis::Series s;
  std::mt19937 random(7);
  std::normal_distribution<double> noise(0, 0.05);
  const double start = 2451545.0;
  for (double h = 0; h <= span; h += 1) {
    s.jd.push_back(start + h / 24);
    s.u.push_back(1 + std::cos(2 * M_PI * 0.0805114 * h) + 0.3 * std::cos(2 * M_PI * 0.0417807 * h + 1) + noise(random));
  }
  for (auto _ : state) benchmark::DoNotOptimize(analysis::analyse(s, settings));
  state.counters["samples"] = static_cast<double>(s.jd.size());
  state.counters["unknowns"] = static_cast<double>(2 + 2 * settings.constituents.size());
}
BENCHMARK(BM_AnalysisFitNineteenYears)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
