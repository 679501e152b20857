// The evaluation of the height or current with its first two time
// derivatives.
#include "engine/evaluation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/angles.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr std::size_t kTerms = sf::kAllConstituents;

// The terms that contribute on the current tables, in list order (the
// constituents beyond the 64 after those of the list): f H, speed, phase.
struct Terms {
  double amp[kTerms], speed[kTerms], phase[kTerms];
  int n = 0;
};

[[gnu::always_inline]] inline void collect_terms(const Engine& e, const Station& st, Terms& terms) {
  terms.n = 0;
  const auto add = [&](int k) {
    const double A = e.FAMP[k];
    if (!(A > 0)) return;  // f.H of 0 or less contributes nothing
    terms.amp[terms.n] = A;
    terms.speed[terms.n] = e.SPEED[k];
    terms.phase[terms.n] = e.PHASE[k];
    ++terms.n;
  };
  const std::size_t listed = std::min<std::size_t>(st.CLIST.size(), sf::kConstituents);
  for (std::size_t a = 0; a < listed; ++a) add(st.CLIST[a]);
  const std::size_t more = std::min<std::size_t>(st.EXTRA.size(), sf::kMoreConstituents);
  for (std::size_t a = 0; a < more; ++a) {
    const int k = st.EXTRA[a];
    if (k > sf::kConstituents && k <= sf::kAllConstituents) add(k);
  }
}

// A term's phase at t hours, reduced to [0, 2 pi).
[[gnu::always_inline]] inline double term_phase(const Terms& terms, int j, double t) {
  return RADNORM(t * terms.speed[j] + terms.phase[j]);
}

// The value from the sum of the terms: the signed square root for a
// hydraulic current, then the datum.
[[gnu::always_inline]] inline double finished_value(double sum, const Station& st) {
  if (st.KTIDTYP == 2) sum = std::copysign(std::sqrt(std::abs(sum)), sum);
  return sum + st.Z0;
}

// The sums of the terms at t hours (less the clock's offset): the phases of
// all terms first, then their sines and cosines in one batch, a vector of
// phases per call; the terms are then summed in list order, as in one pass.
[[gnu::always_inline]] inline void sum_terms(const Terms& terms, double t, SinCosBatch sincos_of, double& value,
                                             double& rate, double& accel) {
  const int n = terms.n;
  double theta[kTerms], sine[kTerms], cosine[kTerms];
  for (int j = 0; j < n; ++j) theta[j] = term_phase(terms, j, t);
  sincos_of(theta, sine, cosine, n);
  for (int j = 0; j < n; ++j) {
    const double A = terms.amp[j], w = terms.speed[j];
    const double K = A * cosine[j];
    value += K;
    rate -= A * w * sine[j];
    accel -= w * w * K;
  }
}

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

  Terms terms;
  collect_terms(e, st, terms);
  double value = 0, rate = 0, accel = 0;
  sum_terms(terms, e.THRS - DSTHRS, sincos_of, value, rate, accel);
  e.HRES[1] = finished_value(value, st);
  e.HRES[2] = rate;
  e.HRES[3] = accel;
}

// Fewer intervals than this are evaluated one at a time.
constexpr std::size_t kFewest = 8;

// The phases of one term at m intervals, one at a time.
struct PlainPhases {
  void operator()(const double* t, std::size_t m, double w, double p, double* theta) const {
    for (std::size_t b = 0; b < m; ++b) theta[b] = RADNORM(t[b] * w + p);
  }
};

// Many intervals on the same tables: the terms once, then for a block of
// intervals at a time each term's phases across the block, their sines and
// cosines in one batch, and the term added into every interval's sums. Each
// interval's sums take the terms in list order with the very operations of
// the evaluation above, so its value and rate are the same to the bit; what
// is saved is the renewed list of terms, the short batches and the chain of
// dependent additions of one interval at a time.
template <typename Phases>
[[gnu::always_inline]] inline void evaluate_many(const Engine& e, double DSTHRS, const Station& st, const double* thrs,
                                                 std::size_t count, double* value, double* rate,
                                                 SinCosBatch sincos_of, Phases phases) {
  Terms terms;
  collect_terms(e, st, terms);
  if (count < kFewest) {
    // Too few to fill a vector of sines across the intervals: each across its terms.
    for (std::size_t i = 0; i < count; ++i) {
      double sum = 0, slope = 0, accel = 0;
      sum_terms(terms, thrs[i] - DSTHRS, sincos_of, sum, slope, accel);
      value[i] = finished_value(sum, st);
      if (rate) rate[i] = slope;
    }
    return;
  }
  constexpr std::size_t kBlock = 64;
  double t[kBlock], theta[kBlock], sine[kBlock], cosine[kBlock], sum[kBlock], slope[kBlock];
  for (std::size_t first = 0; first < count; first += kBlock) {
    const std::size_t m = std::min(kBlock, count - first);
    for (std::size_t b = 0; b < m; ++b) {
      t[b] = thrs[first + b] - DSTHRS;
      sum[b] = 0;
      slope[b] = 0;
    }
    for (int j = 0; j < terms.n; ++j) {
      const double A = terms.amp[j], w = terms.speed[j], p = terms.phase[j];
      phases(t, m, w, p, theta);
      sincos_of(theta, sine, cosine, static_cast<int>(m));
      for (std::size_t b = 0; b < m; ++b) {
        sum[b] += A * cosine[b];
        slope[b] -= A * w * sine[b];
      }
    }
    for (std::size_t b = 0; b < m; ++b) {
      value[first + b] = finished_value(sum[b], st);
      if (rate) rate[first + b] = slope[b];
    }
  }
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

void evaluate_many_plain(const Engine& e, double DSTHRS, const Station& st, const double* thrs, std::size_t count,
                         double* value, double* rate, SinCosBatch sincos_of) {
  evaluate_many(e, DSTHRS, st, thrs, count, value, rate, sincos_of, PlainPhases{});
}

#if defined(__x86_64__)
// The phases four intervals at a time: each lane the same multiplication,
// addition, division, floor, multiplication and subtraction as RADNORM's,
// without fusing, so the same to the bit.
struct Avx2Phases {
  __attribute__((target("avx2"))) void operator()(const double* t, std::size_t m, double w, double p,
                                                  double* theta) const {
    const __m256d vw = _mm256_set1_pd(w), vp = _mm256_set1_pd(p), turn = _mm256_set1_pd(kTwoPi);
    std::size_t b = 0;
    for (; b + 4 <= m; b += 4) {
      const __m256d x = _mm256_add_pd(_mm256_mul_pd(_mm256_loadu_pd(t + b), vw), vp);
      const __m256d turns = _mm256_floor_pd(_mm256_div_pd(x, turn));
      _mm256_storeu_pd(theta + b, _mm256_sub_pd(x, _mm256_mul_pd(turns, turn)));
    }
    for (; b < m; ++b) theta[b] = RADNORM(t[b] * w + p);
  }
};

__attribute__((target("avx2"))) void evaluate_many_avx2(const Engine& e, double DSTHRS, const Station& st,
                                                        const double* thrs, std::size_t count, double* value,
                                                        double* rate, SinCosBatch sincos_of) {
  evaluate_many(e, DSTHRS, st, thrs, count, value, rate, sincos_of, Avx2Phases{});
}
#endif

using Evaluation = void (*)(Engine&, DATEREC&, double, const Station&, SinCosBatch);
using ManyEvaluation = void (*)(const Engine&, double, const Station&, const double*, std::size_t, double*, double*,
                                SinCosBatch);

Evaluation best_evaluation() {
#if defined(__x86_64__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) return evaluate_avx2;
#endif
  return evaluate_plain;
}

ManyEvaluation best_many_evaluation() {
#if defined(__x86_64__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) return evaluate_many_avx2;
#endif
  return evaluate_many_plain;
}

}  // namespace

void HGHTCALC(Engine& e, DATEREC& DCUR, double DSTHRS, const Station& st, SinCosBatch sincos_of) {
  static const Evaluation chosen = best_evaluation();
  chosen(e, DCUR, DSTHRS, st, sincos_of);
}

void HGHTMANY(const Engine& e, double DSTHRS, const Station& st, const double* thrs, std::size_t count, double* value,
              double* rate, SinCosBatch sincos_of) {
  static const ManyEvaluation chosen = best_many_evaluation();
  chosen(e, DSTHRS, st, thrs, count, value, rate, sincos_of);
}
