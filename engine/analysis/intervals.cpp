// The residual's periodogram by frequency band.
#include "engine/analysis/intervals.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <unsupported/Eigen/FFT>

namespace analysis {

namespace {

// The bands of the field's programs: the long-period band, then about
// 0.04 cph around each species from the diurnal to the twelfth-diurnal.
const std::vector<Band> kBands = {
    {0.00010, 0.00417}, {0.03192, 0.04859}, {0.07218, 0.08884}, {0.11243, 0.12910}, {0.15269, 0.16936},
    {0.19295, 0.20961}, {0.23320, 0.24987}, {0.27346, 0.29013}, {0.31372, 0.33039}, {0.35398, 0.37064},
    {0.39424, 0.41090}, {0.43450, 0.45116}, {0.47476, 0.49142},
};

}  // namespace

const std::vector<Band>& frequency_bands() { return kBands; }

std::vector<double> band_noise_variances(const std::vector<double>& jd, const std::vector<double>& residual,
                                          double step_hours, const std::vector<double>& frequencies) {
  std::vector<double> out(frequencies.size(), 0.0);
  const std::size_t n = jd.size();
  if (n < 2 || !(step_hours > 0)) return out;
  // The residuals on the regular grid, zero in the gaps; the grid padded to
  // a power of two. A record of a few samples far apart gets a coarser grid
  // (several samples a cell) rather than one beyond memory.
  constexpr double kMostCells = 1 << 22;
  const double span = (jd.back() - jd.front()) * 24;
  step_hours = std::max(step_hours, span / kMostCells);
  const std::size_t cells = static_cast<std::size_t>(std::llround(span / step_hours)) + 1;
  std::size_t size = 1;
  while (size < cells) size *= 2;
  std::vector<double> grid(size, 0.0);
  for (std::size_t i = 0; i < n; ++i) {
    const auto cell = static_cast<std::size_t>(std::llround((jd[i] - jd.front()) * 24 / step_hours));
    if (cell < size) grid[cell] += residual[i];
  }
  Eigen::FFT<double> fft;
  std::vector<std::complex<double>> spectrum;
  fft.fwd(spectrum, grid);
  const double df = 1 / (static_cast<double>(size) * step_hours);  // cph between lines
  const std::size_t half = size / 2;
  const auto mean_power = [&](double low, double high) {
    const auto first = static_cast<std::size_t>(std::max(1.0, std::ceil(low / df)));
    const auto last = std::min(half, static_cast<std::size_t>(std::floor(high / df)));
    double sum = 0;
    std::size_t count = 0;
    for (std::size_t j = first; j <= last; ++j, ++count) sum += std::norm(spectrum[j]);
    if (count == 0) {  // a band narrower than the lines: the nearest line
      const auto j = std::min(half, static_cast<std::size_t>(std::llround((low + high) / 2 / df)));
      return std::norm(spectrum[std::max<std::size_t>(j, 1)]);
    }
    return sum / static_cast<double>(count);
  };
  for (std::size_t c = 0; c < frequencies.size(); ++c) {
    const double f = frequencies[c];
    Band band{f - 1.0 / 120, f + 1.0 / 120};
    for (const Band& b : kBands)
      if (f >= b.low && f <= b.high) band = b;
    // E|sum r e^{-iwt}|^2 = n sigma^2 for white noise of variance sigma^2.
    out[c] = mean_power(std::max(band.low, 0.0), band.high) / static_cast<double>(n);
  }
  return out;
}

}  // namespace analysis
