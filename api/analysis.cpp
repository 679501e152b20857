// The library's harmonic analysis: the engine's fit (engine/analysis) with
// the library's instants, constituent names and errors.
#include <cmath>
#include <string>
#include <vector>

#include "base/constituent_names.h"
#include "queries/times.h"
#include "engine/analysis/harmonic_analysis.h"
#include <korvel/korvel.h>

namespace korvel {

namespace {

int constituent_named(const std::string& name) {
  const int k = sf::any_constituent_number_any_case(name);
  if (k == 0) throw InvalidArgument("\"" + name + "\" is not in the constituent table");
  return k;
}

double instant_of(double jd) { return (jd - reports::kUnixEpochJd) * reports::kSecondsPerDay; }

Analysis fit(const std::vector<double>& times, const std::vector<double>& east, const std::vector<double>* north,
             const AnalysisOptions& options) {
  if (east.size() != times.size() || (north && north->size() != times.size()))
    throw InvalidArgument("the record has " + std::to_string(times.size()) + " times and " +
                          std::to_string(north && north->size() != times.size() ? north->size() : east.size()) +
                          " values: one value a time");
  analysis::Settings settings;
  settings.trend = options.trend;
  settings.rayleigh = options.rayleigh;
  settings.robust = options.robust;
  if (options.latitude) {
    settings.latitude = *options.latitude;
    settings.has_latitude = true;
  }
  for (const std::string& name : options.constituents) settings.constituents.push_back(constituent_named(name));

  // A NaN value is a gap, as an empty value of a record file.
  analysis::Series series;
  for (std::size_t i = 0; i < times.size(); ++i) {
    if (!std::isfinite(times[i])) throw InvalidArgument("time " + std::to_string(i) + " is not an instant");
    if (std::isnan(east[i]) || (north && std::isnan((*north)[i]))) continue;
    series.jd.push_back(reports::kUnixEpochJd + times[i] / reports::kSecondsPerDay);
    series.u.push_back(east[i]);
    if (north) series.v.push_back((*north)[i]);
  }
  analysis::Result r;
  try {
    r = analysis::analyse(series, settings);
  } catch (const analysis::AnalysisError& e) {
    throw InvalidArgument(e.what());
  }

  Analysis out;
  out.current = r.current;
  out.samples = r.samples;
  out.reference_time = instant_of(r.reference_jd);
  out.mean = r.mean;
  out.trend_per_year = r.trend;
  out.residual_rms = r.residual_rms;
  out.variance_explained = r.variance_explained;
  out.principal_axis = r.principal_axis;
  out.remarks = r.remarks;
  for (const analysis::Constant& c : r.constants) {
    Constituent k;
    k.name = std::string(sf::any_constituent_name(c.constituent));
    k.frequency_cph = c.frequency_cph;
    k.amplitude = c.amplitude;
    k.amplitude_ci = c.amplitude_ci;
    k.phase = c.phase;
    k.phase_ci = c.phase_ci;
    k.snr = c.snr;
    k.major = c.major;
    k.minor = c.minor;
    k.inclination = c.inclination;
    k.ellipse_phase = c.ellipse_phase;
    out.constituents.push_back(std::move(k));
  }
  return out;
}

}  // namespace

Analysis analyse(const std::vector<double>& times, const std::vector<double>& values, const AnalysisOptions& options) {
  return fit(times, values, nullptr, options);
}

Analysis analyse(const std::vector<double>& times, const std::vector<double>& east, const std::vector<double>& north,
                 const AnalysisOptions& options) {
  return fit(times, east, &north, options);
}

}  // namespace korvel
