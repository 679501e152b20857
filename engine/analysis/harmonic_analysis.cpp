// The fit: the constituents chosen, the rows of the design made from the
// nodal terms of each sample, least squares (ordinary or reweighted), the
// constants with their intervals, the residual.
#include "engine/analysis/harmonic_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <optional>

#include "base/constituent_names.h"
#include "engine/analysis/ellipse.h"
#include "engine/analysis/intervals.h"
#include "engine/analysis/least_squares.h"
#include "engine/analysis/nodal_terms.h"
#include "engine/analysis/parallel.h"
#include "engine/analysis/rayleigh.h"

namespace analysis {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180;
constexpr double kDaysPerYear = 365.25;
constexpr double kZ95 = 1.959963984540054;  // the normal distribution's 97.5 % point
// A design of more than this many entries (samples times unknowns) is made
// again for each pass over the samples instead of kept.
constexpr std::size_t kKeptEntries = std::size_t{1} << 23;

std::string text(const char* format, double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, v);
  return buffer;
}

double reduced(double degrees) {
  double a = std::fmod(degrees, 360);
  if (a < 0) a += 360;
  return a;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  const auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
  std::nth_element(v.begin(), mid, v.end());
  return *mid;
}

// The columns of the design: the mean, the trend (years from the centre),
// then a cosine and a sine column for each fitted constituent, an inferred
// constituent's terms added to its reference's.
class Design {
 public:
  Design(const std::vector<double>& jd, double centre, bool trend, std::vector<int> fitted,
         std::vector<Inference> inferred, unsigned threads)
      : jd_(jd), centre_(centre), trend_(trend), fitted_(std::move(fitted)), inferred_(std::move(inferred)),
        threads_(threads) {
    all_ = fitted_;
    for (const Inference& i : inferred_) {
      all_.push_back(i.constituent);
      const auto at = std::find(fitted_.begin(), fitted_.end(), i.reference) - fitted_.begin();
      reference_.push_back(static_cast<std::size_t>(at));
    }
    if (jd_.size() * unknowns() <= kKeptEntries) {
      Eigen::MatrixXd x(static_cast<Eigen::Index>(jd_.size()), static_cast<Eigen::Index>(unknowns()));
      parallel_for(jd_.size(), threads_, [&](std::size_t first, std::size_t last) {
        Eigen::MatrixXd block(static_cast<Eigen::Index>(last - first), x.cols());
        make_rows(first, last, block);
        x.middleRows(static_cast<Eigen::Index>(first), block.rows()) = block;
      });
      kept_ = std::move(x);
    }
  }

  std::size_t first_constituent_column() const { return trend_ ? 2 : 1; }
  std::size_t unknowns() const { return first_constituent_column() + 2 * fitted_.size(); }

  void rows(std::size_t first, std::size_t last, Eigen::MatrixXd& block) const {
    if (kept_) {
      block = kept_->middleRows(static_cast<Eigen::Index>(first), static_cast<Eigen::Index>(last - first));
      return;
    }
    make_rows(first, last, block);
  }

  RowMaker maker() const {
    return [this](std::size_t a, std::size_t b, Eigen::MatrixXd& block) { rows(a, b, block); };
  }

 private:
  void make_rows(std::size_t first, std::size_t last, Eigen::MatrixXd& block) const {
    const std::size_t n = all_.size();
    const std::vector<double> times(jd_.begin() + static_cast<std::ptrdiff_t>(first),
                                    jd_.begin() + static_cast<std::ptrdiff_t>(last));
    const NodalTerms made = nodal_terms(times, all_, 1);
    const double* f = made.f.data();
    const double* arg = made.arg.data();
    const std::size_t c0 = first_constituent_column();
    for (std::size_t i = first; i < last; ++i) {
      const auto r = static_cast<Eigen::Index>(i - first);
      const std::size_t at = (i - first) * n;
      block(r, 0) = 1;
      if (trend_) block(r, 1) = (jd_[i] - centre_) / kDaysPerYear;
      for (std::size_t j = 0; j < fitted_.size(); ++j) {
        const double a = arg[at + j], fj = f[at + j];
        block(r, static_cast<Eigen::Index>(c0 + 2 * j)) = fj * std::cos(a);
        block(r, static_cast<Eigen::Index>(c0 + 2 * j + 1)) = fj * std::sin(a);
      }
      for (std::size_t q = 0; q < inferred_.size(); ++q) {
        const Inference& inf = inferred_[q];
        const double a = arg[at + fitted_.size() + q] - inf.phase_deg * kDeg;
        const double fq = inf.ratio * f[at + fitted_.size() + q];
        const auto col = static_cast<Eigen::Index>(c0 + 2 * reference_[q]);
        block(r, col) += fq * std::cos(a);
        block(r, col + 1) += fq * std::sin(a);
      }
    }
  }

  const std::vector<double>& jd_;
  double centre_;
  bool trend_;
  std::vector<int> fitted_;
  std::vector<Inference> inferred_;
  std::vector<std::size_t> reference_;  // each inferred constituent's reference, as an index of fitted_
  std::vector<int> all_;
  unsigned threads_;
  std::optional<Eigen::MatrixXd> kept_;  // the whole design, when small enough
};

// Cauchy weights of residuals of scale s (their median absolute deviation).
std::vector<double> cauchy_weights(const std::vector<double>& size_of_residual) {
  constexpr double kTuning = 2.385;
  std::vector<double> a(size_of_residual.size());
  std::transform(size_of_residual.begin(), size_of_residual.end(), a.begin(), [](double r) { return std::fabs(r); });
  const double s = std::max(median(a) / 0.6745, 1e-12);
  std::vector<double> w(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    const double x = a[i] / (kTuning * s);
    w[i] = 1 / (1 + x * x);
  }
  return w;
}

// The amplitude and phase of a = A cos g, b = A sin g with their standard
// errors from the coefficients' covariance.
struct Polar {
  double amplitude, phase, amplitude_se, phase_se_deg;
};
Polar polar_of(double a, double b, double vaa, double vbb, double vab) {
  Polar p{};
  p.amplitude = std::hypot(a, b);
  p.phase = reduced(std::atan2(b, a) / kDeg);
  const double A2 = std::max(p.amplitude * p.amplitude, 1e-300);
  p.amplitude_se = std::sqrt(std::max(0.0, (a * a * vaa + b * b * vbb + 2 * a * b * vab) / A2));
  p.phase_se_deg = std::sqrt(std::max(0.0, (b * b * vaa + a * a * vbb - 2 * a * b * vab) / (A2 * A2))) / kDeg;
  return p;
}

double wrapped(double degrees) {
  double a = std::fmod(degrees + 180, 360);
  if (a < 0) a += 360;
  return a - 180;
}

}  // namespace

Result analyse(const Series& s, const Settings& settings) {
  Result out;
  out.settings = settings;
  out.current = s.current();
  const std::size_t n = s.jd.size();
  if (n == 0) throw AnalysisError("the record has no values");
  if (n == 1) throw AnalysisError("the record has one value: a fit needs a span of them");
  if (s.u.size() != n || (out.current && s.v.size() != n)) throw AnalysisError("the record's times and values differ in number");
  for (std::size_t i = 1; i < n; ++i)
    if (!(s.jd[i] > s.jd[i - 1])) throw AnalysisError("the record's times are not in increasing order");
  if (!(settings.rayleigh > 0)) throw AnalysisError("the Rayleigh factor must be above 0");

  out.samples = static_cast<int>(n);
  out.first_jd = s.jd.front();
  out.last_jd = s.jd.back();
  std::vector<double> steps(n - 1);
  for (std::size_t i = 1; i < n; ++i) steps[i - 1] = (s.jd[i] - s.jd[i - 1]) * 24;
  out.step_hours = median(steps);
  for (double h : steps)
    if (h > 1.5 * out.step_hours) {
      ++out.gaps;
      out.gap_hours += h - out.step_hours;
    }
  const double span = (out.last_jd - out.first_jd) * 24;
  out.reference_jd = (out.first_jd + out.last_jd) / 2;

  // The constituents: those asked for, or those the span resolves; the
  // inferred ones are fitted through their references.
  std::vector<int> fit = settings.constituents;
  if (fit.empty()) {
    fit = resolvable_constituents(span, out.step_hours, settings.rayleigh);
    if (fit.empty())
      throw AnalysisError("the record spans " + text("%.2f", span) + " hours, shorter than the " +
                          text("%.2f", settings.rayleigh / frequency_cph(sf::constituent::kM2)) +
                          " hours the Rayleigh criterion needs to tell M2 from the mean, the shortest resolvable pair");
    for (std::string_view name : resolvable_rows_left_out(span, out.step_hours, settings.rayleigh))
      out.remarks.push_back(std::string(name) + " of the comparison table is left out: the constituent table has no wave of its definition");
  }
  for (const Inference& inf : settings.infer) {
    const std::string name(sf::any_constituent_name(inf.constituent));
    const std::string ref(sf::any_constituent_name(inf.reference));
    if (std::find(fit.begin(), fit.end(), inf.reference) == fit.end())
      throw AnalysisError("--infer " + name + ": its reference " + ref + " is not among the fitted constituents");
    const auto at = std::find(fit.begin(), fit.end(), inf.constituent);
    if (at != fit.end()) {
      out.remarks.push_back(name + " is inferred from " + ref + " instead of fitted");
      fit.erase(at);
    }
  }
  std::sort(fit.begin(), fit.end(), [](int a, int b) { return frequency_cph(a) < frequency_cph(b); });
  fit.erase(std::unique(fit.begin(), fit.end()), fit.end());

  const Design design(s.jd, out.reference_jd, settings.trend, fit, settings.infer, settings.threads);
  const std::size_t p = design.unknowns();
  if (n < p)
    throw AnalysisError("the record has " + std::to_string(n) + " values, fewer than the fit's " + std::to_string(p) +
                        " unknowns");
  const Eigen::Index rhs = out.current ? 2 : 1;
  Eigen::MatrixXd y(static_cast<Eigen::Index>(n), rhs);
  for (std::size_t i = 0; i < n; ++i) {
    y(static_cast<Eigen::Index>(i), 0) = s.u[i];
    if (out.current) y(static_cast<Eigen::Index>(i), 1) = s.v[i];
  }

  const RowMaker rows = design.maker();
  std::vector<double> weights;
  LeastSquares ls = solve_least_squares(n, p, rows, y, weights, settings.threads);
  if (!ls.full_rank)
    throw AnalysisError("the record cannot tell the constituents apart (the least-squares problem is singular): "
                        "give fewer constituents or a longer record");
  Eigen::MatrixXd residual = y - fitted(n, p, rows, ls.solutions, settings.threads);
  if (settings.robust) {
    for (int iteration = 0; iteration < 50; ++iteration) {
      std::vector<double> size(n);
      for (std::size_t i = 0; i < n; ++i) size[i] = residual.row(static_cast<Eigen::Index>(i)).norm();
      weights = cauchy_weights(size);
      const LeastSquares next = solve_least_squares(n, p, rows, y, weights, settings.threads);
      const double change = (next.solutions - ls.solutions).cwiseAbs().maxCoeff();
      const double scale = std::max(1e-12, ls.solutions.cwiseAbs().maxCoeff());
      ls = next;
      residual = y - fitted(n, p, rows, ls.solutions, settings.threads);
      out.robust_iterations = iteration + 1;
      if (change <= 1e-7 * scale) break;
    }
  }

  // The noise under each constituent, u's and v's.
  std::vector<double> frequencies;
  for (int k : fit) frequencies.push_back(frequency_cph(k));
  std::vector<double> r0(n), r1;
  for (std::size_t i = 0; i < n; ++i) r0[i] = residual(static_cast<Eigen::Index>(i), 0);
  const std::vector<double> noise_u = band_noise_variances(s.jd, r0, out.step_hours, frequencies);
  std::vector<double> noise_v;
  if (out.current) {
    r1.resize(n);
    for (std::size_t i = 0; i < n; ++i) r1[i] = residual(static_cast<Eigen::Index>(i), 1);
    noise_v = band_noise_variances(s.jd, r1, out.step_hours, frequencies);
  }

  out.mean = ls.solutions(0, 0);
  out.trend = settings.trend ? ls.solutions(1, 0) : 0;
  if (out.current) {
    out.mean_v = ls.solutions(0, 1);
    out.trend_v = settings.trend ? ls.solutions(1, 1) : 0;
  }
  const std::size_t c0 = design.first_constituent_column();
  const Eigen::MatrixXd& Ni = ls.normal_inverse;
  for (std::size_t j = 0; j < fit.size(); ++j) {
    const auto ca = static_cast<Eigen::Index>(c0 + 2 * j), cb = ca + 1;
    Constant c;
    c.constituent = fit[j];
    c.frequency_cph = frequencies[j];
    const auto component = [&](Eigen::Index col, double noise) {
      return polar_of(ls.solutions(ca, col), ls.solutions(cb, col), noise * Ni(ca, ca), noise * Ni(cb, cb),
                      noise * Ni(ca, cb));
    };
    const Polar pu = component(0, noise_u[j]);
    c.amplitude = pu.amplitude;
    c.phase = pu.phase;
    c.amplitude_ci = kZ95 * pu.amplitude_se;
    c.phase_ci = kZ95 * pu.phase_se_deg;
    c.snr = pu.amplitude_se > 0 ? std::pow(pu.amplitude / pu.amplitude_se, 2) : INFINITY;
    if (out.current) {
      const Polar pv = component(1, noise_v[j]);
      c.amplitude_v = pv.amplitude;
      c.phase_v = pv.phase;
      const Ellipse e = ellipse_of(pu.amplitude, pu.phase, pv.amplitude, pv.phase);
      c.major = e.major;
      c.minor = e.minor;
      c.inclination = e.inclination;
      c.ellipse_phase = e.phase;
      // The ellipse's standard errors by its derivatives in the four
      // coefficients, u's and v's noise independent.
      const double x[4] = {ls.solutions(ca, 0), ls.solutions(cb, 0), ls.solutions(ca, 1), ls.solutions(cb, 1)};
      const auto ellipse_at = [&](const double* q) {
        return ellipse_of(std::hypot(q[0], q[1]), std::atan2(q[1], q[0]) / kDeg, std::hypot(q[2], q[3]),
                          std::atan2(q[3], q[2]) / kDeg);
      };
      double J[4][4];
      const double h = 1e-6 * std::max(e.major, 1e-12);
      for (int m = 0; m < 4; ++m) {
        double q[4] = {x[0], x[1], x[2], x[3]};
        q[m] += h;
        const Ellipse d = ellipse_at(q);
        J[0][m] = (d.major - e.major) / h;
        J[1][m] = (d.minor - e.minor) / h;
        double di = wrapped(2 * (d.inclination - e.inclination)) / 2;
        J[2][m] = di / h;
        // The phase moves by 180 degrees where the inclination wraps.
        double dg = wrapped(d.phase - e.phase);
        if (std::fabs(dg) > 90) dg = wrapped(dg - 180);
        J[3][m] = dg / h;
      }
      double cov[4][4] = {};
      cov[0][0] = noise_u[j] * Ni(ca, ca), cov[1][1] = noise_u[j] * Ni(cb, cb), cov[0][1] = cov[1][0] = noise_u[j] * Ni(ca, cb);
      cov[2][2] = noise_v[j] * Ni(ca, ca), cov[3][3] = noise_v[j] * Ni(cb, cb), cov[2][3] = cov[3][2] = noise_v[j] * Ni(ca, cb);
      double se[4] = {};
      for (int a = 0; a < 4; ++a) {
        double sum = 0;
        for (int m = 0; m < 4; ++m)
          for (int q = 0; q < 4; ++q) sum += J[a][m] * cov[m][q] * J[a][q];
        se[a] = std::sqrt(std::max(0.0, sum));
      }
      c.major_ci = kZ95 * se[0];
      c.minor_ci = kZ95 * se[1];
      c.inclination_ci = kZ95 * se[2];
      c.ellipse_phase_ci = kZ95 * se[3];
      c.snr = se[0] > 0 ? std::pow(e.major / se[0], 2) : INFINITY;
    }
    out.constants.push_back(c);
  }
  for (const Inference& inf : settings.infer) {
    const auto ref = std::find_if(out.constants.begin(), out.constants.end(),
                                  [&](const Constant& c) { return c.constituent == inf.reference && !c.inferred; });
    Constant c = *ref;
    c.constituent = inf.constituent;
    c.frequency_cph = frequency_cph(inf.constituent);
    c.inferred = true;
    c.amplitude *= inf.ratio;
    c.amplitude_ci *= inf.ratio;
    c.phase = reduced(c.phase + inf.phase_deg);
    if (out.current) {
      c.amplitude_v *= inf.ratio;
      c.phase_v = reduced(c.phase_v + inf.phase_deg);
      c.major *= inf.ratio, c.minor *= inf.ratio, c.major_ci *= inf.ratio, c.minor_ci *= inf.ratio;
      c.ellipse_phase = reduced(c.ellipse_phase + inf.phase_deg);
    }
    out.constants.push_back(c);
  }
  std::stable_sort(out.constants.begin(), out.constants.end(),
                   [](const Constant& a, const Constant& b) { return a.frequency_cph < b.frequency_cph; });

  // The residual, its size and the share of the variance explained.
  out.residual = std::move(r0);
  out.residual_v = std::move(r1);
  double rr = 0, total = 0;
  const Eigen::VectorXd means = y.colwise().mean();
  for (std::size_t i = 0; i < n; ++i) {
    const auto row = static_cast<Eigen::Index>(i);
    rr += residual.row(row).squaredNorm();
    total += (y.row(row) - means.transpose()).squaredNorm();
  }
  out.residual_rms = std::sqrt(rr / static_cast<double>(n));
  out.variance_explained = total > 0 ? 1 - rr / total : 0;

  if (out.current) {
    // The principal axis of the fitted tide about its mean.
    const Eigen::MatrixXd tide = y - residual;
    const Eigen::MatrixXd centred = tide.rowwise() - tide.colwise().mean();
    const double uu = centred.col(0).squaredNorm(), vv = centred.col(1).squaredNorm();
    const double uv = centred.col(0).dot(centred.col(1));
    double axis = 0.5 * std::atan2(2 * uv, uu - vv) / kDeg;
    if (axis < 0) axis += 180;
    if (axis >= 180) axis -= 180;
    out.principal_axis = axis;
  }
  return out;
}

std::vector<double> fitted_values(const Result& r, const std::vector<double>& jd, bool v) {
  std::vector<int> ks;
  for (const Constant& c : r.constants) ks.push_back(c.constituent);
  const NodalTerms t = nodal_terms(jd, ks, r.settings.threads);
  std::vector<double> out(jd.size());
  const std::size_t m = ks.size();
  for (std::size_t i = 0; i < jd.size(); ++i) {
    const double years = (jd[i] - r.reference_jd) / kDaysPerYear;
    double value = v ? r.mean_v + r.trend_v * years : r.mean + r.trend * years;
    for (std::size_t j = 0; j < m; ++j) {
      const Constant& c = r.constants[j];
      const double A = v ? c.amplitude_v : c.amplitude, g = v ? c.phase_v : c.phase;
      value += t.f[i * m + j] * A * std::cos(t.arg[i * m + j] - g * kDeg);
    }
    out[i] = value;
  }
  return out;
}

double fitted_value(const Result& r, double jd, bool v) { return fitted_values(r, {jd}, v).front(); }

}  // namespace analysis
