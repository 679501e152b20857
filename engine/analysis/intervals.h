// The noise under each constituent: the residual's spectrum averaged over
// the frequency band the constituent lies in (the long-period band, then one
// band a species), as the field's programs estimate coloured noise.
#pragma once
#include <vector>

namespace analysis {

// The bands, cycles per hour: {low, high}.
struct Band {
  double low, high;
};
const std::vector<Band>& frequency_bands();

// For each frequency (cph), the variance of the white noise that would
// have the residual's spectrum in the frequency's band: the residual's
// periodogram |sum r e^{-i w t}|^2 / n averaged over the band (n samples, on
// the record's regular grid of step_hours, the gaps left empty). Times the
// diagonal of the inverse normal matrix it is the variance of a
// least-squares coefficient. A frequency in no band takes a band of 1/60 cph
// around it.
std::vector<double> band_noise_variances(const std::vector<double>& jd, const std::vector<double>& residual,
                                          double step_hours, const std::vector<double>& frequencies);

}  // namespace analysis
