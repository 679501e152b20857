// The evaluation of the height or current with its first two time
// derivatives.
#include "engine/evaluation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/angles.h"

namespace {

// The evaluation itself, inlined into each of the builds below.
[[gnu::always_inline]] inline void evaluate(Engine& e, DATEREC& DCUR, double DSTHRS, const Station& st,
                                            SinCosBatch sincos_of) {
  // Keep the interval within 720 hours of its reference date: move the date
  // by whole days and renew the elements and the tables.
  if (std::abs(e.THRS) > 720) {
    const double d = std::floor(e.THRS / 24);
    e.THRS -= 24 * d;
    DCUR.JD += d;
    JDTODATE(DCUR);
    ASTROEL(e, DCUR.JD);
    CONPREP(e, st);
  }

  // The phases of all contributing terms first, then their sines and cosines
  // in one batch, a vector of phases per call; the terms are then summed in
  // list order, as in one pass.
  // The constituents beyond the 64 follow those of the list.
  const double t = e.THRS - DSTHRS;
  constexpr std::size_t kTerms = sf::kAllConstituents;
  double theta[kTerms], amp[kTerms], speed[kTerms], sine[kTerms], cosine[kTerms];
  int n = 0;
  const auto add = [&](int k) {
    const double A = e.FAMP[k];
    if (!(A > 0)) return;  // f.H of 0 or less contributes nothing
    amp[n] = A;
    speed[n] = e.SPEED[k];
    theta[n] = RADNORM(t * e.SPEED[k] + e.PHASE[k]);
    ++n;
  };
  const std::size_t listed = std::min<std::size_t>(st.CLIST.size(), sf::kConstituents);
  for (std::size_t a = 0; a < listed; ++a) add(st.CLIST[a]);
  const std::size_t more = std::min<std::size_t>(st.EXTRA.size(), sf::kMoreConstituents);
  for (std::size_t a = 0; a < more; ++a) {
    const int k = st.EXTRA[a];
    if (k > sf::kConstituents && k <= sf::kAllConstituents) add(k);
  }
  sincos_of(theta, sine, cosine, n);
  double value = 0, rate = 0, accel = 0;
  for (int j = 0; j < n; ++j) {
    const double A = amp[j], w = speed[j];
    const double K = A * cosine[j];
    value += K;
    rate -= A * w * sine[j];
    accel -= w * w * K;
  }
  if (st.KTIDTYP == 2) value = std::copysign(std::sqrt(std::abs(value)), value);
  e.HRES[1] = value + st.Z0;
  e.HRES[2] = rate;
  e.HRES[3] = accel;
}

void evaluate_plain(Engine& e, DATEREC& DCUR, double DSTHRS, const Station& st, SinCosBatch sincos_of) {
  evaluate(e, DCUR, DSTHRS, st, sincos_of);
}

#if defined(__x86_64__)
// Also built for AVX2 and chosen at run time where the processor has it: the
// floor in the reduction of the phases is then one instruction. AVX2 without
// FMA, so every multiplication and addition is rounded as in the plain build
// and the results are the same.
__attribute__((target("avx2"))) void evaluate_avx2(Engine& e, DATEREC& DCUR, double DSTHRS, const Station& st,
                                                   SinCosBatch sincos_of) {
  evaluate(e, DCUR, DSTHRS, st, sincos_of);
}
#endif

using Evaluation = void (*)(Engine&, DATEREC&, double, const Station&, SinCosBatch);

Evaluation best_evaluation() {
#if defined(__x86_64__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) return evaluate_avx2;
#endif
  return evaluate_plain;
}

}  // namespace

void HGHTCALC(Engine& e, DATEREC& DCUR, double DSTHRS, const Station& st, SinCosBatch sincos_of) {
  static const Evaluation chosen = best_evaluation();
  chosen(e, DCUR, DSTHRS, st, sincos_of);
}
