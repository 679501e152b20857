// The harmonic analysis of a record: the mean, a linear trend and the
// constituents fitted to observed water levels or currents by least squares,
// with f, u and V0 + u at each sample from the engine's own astronomy, so
// that the constants are Greenwich phases referred to the tables the
// predictions use; confidence intervals from the residual's spectrum.
#pragma once
#include <stdexcept>
#include <string>
#include <vector>

namespace analysis {

// A constituent the record cannot resolve, taken from a reference
// constituent: its amplitude ratio times the reference's, its Greenwich phase
// the reference's plus phase_deg.
struct Inference {
  int constituent = 0;  // engine numbers
  int reference = 0;
  double ratio = 0;
  double phase_deg = 0;
};

struct Settings {
  bool trend = true;    // fit a linear trend with the mean
  double rayleigh = 1;  // the Rayleigh criterion's factor
  // The constituents to fit (engine numbers); empty: those the record
  // resolves by the comparison table.
  std::vector<int> constituents;
  bool robust = false;  // iteratively reweighted least squares (Cauchy weights)
  std::vector<Inference> infer;
  double latitude = 0;      // recorded with the results
  bool has_latitude = false;
  unsigned threads = 0;     // 0: every core
};

// A record: sample times (Julian days, UT, increasing) and values; a
// current has v (north) beside u (east), a water level none.
struct Series {
  std::vector<double> jd;
  std::vector<double> u;
  std::vector<double> v;
  bool current() const { return !v.empty(); }
};

// One fitted (or inferred) constituent. Amplitudes in the record's units,
// phases Greenwich phase lags in degrees [0, 360); the half-widths of the
// 95 % intervals; SNR = (amplitude / its standard error)^2.
struct Constant {
  int constituent = 0;
  double frequency_cph = 0;
  double amplitude = 0, amplitude_ci = 0;
  double phase = 0, phase_ci = 0;
  double snr = 0;
  bool inferred = false;
  // A current: amplitude and phase are u's (east), these v's (north); the
  // tidal ellipse's semi-axes (minor negative for a clockwise rotation), the
  // major axis's inclination counterclockwise from east [0, 180) and the
  // Greenwich phase of the flow along it, with their half-widths; the SNR is
  // the major axis's.
  double amplitude_v = 0, phase_v = 0;
  double major = 0, major_ci = 0, minor = 0, minor_ci = 0, inclination = 0, inclination_ci = 0;
  double ellipse_phase = 0, ellipse_phase_ci = 0;
};

struct Result {
  bool current = false;
  Settings settings;
  // The record: samples, first and last time (JD), the median step (hours),
  // the gaps (steps longer than 1.5 times the median) and the time they span.
  int samples = 0;
  double first_jd = 0, last_jd = 0, step_hours = 0;
  int gaps = 0;
  double gap_hours = 0;
  // The mean at the record's centre (reference_jd) and the trend per year
  // (365.25 days); for a current u's, and v's beside.
  double reference_jd = 0;
  double mean = 0, trend = 0, mean_v = 0, trend_v = 0;
  std::vector<Constant> constants;  // in order of frequency
  // Constituents asked for or resolvable that the fit left out, and why.
  std::vector<std::string> remarks;
  // The residual's RMS (for a current of its speed) and the share of the
  // record's variance about its mean the fit explains.
  double residual_rms = 0;
  double variance_explained = 0;
  // A current: the direction (degrees counterclockwise from east, [0, 180))
  // along which the fitted tide varies most.
  double principal_axis = 0;
  // The residual at each sample (u, and v for a current).
  std::vector<double> residual, residual_v;
  int robust_iterations = 0;
};

// Why a record cannot be fitted.
struct AnalysisError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Fits the series. Throws AnalysisError for a record too short or too
// sparse for what was asked.
Result analyse(const Series& series, const Settings& settings);

// The fitted tide at Julian day jd (UT), u's (or v's with v true): the mean,
// the trend and the constants, with f and u at that instant.
double fitted_value(const Result& r, double jd, bool v = false);
// The same at every time, with the nodal terms of each instant.
std::vector<double> fitted_values(const Result& r, const std::vector<double>& jd, bool v = false);

}  // namespace analysis
