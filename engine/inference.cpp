// Constituents inferred from the major ones of their groups (INFERCON).
#include "engine/inference.h"

#include "base/constituent_names.h"
#include "base/numbers.h"
#include "engine/angles.h"

using con::single;
using namespace sf::constituent;

namespace {

// CLIST stops growing here; a constituent that finds no room still gets its amplitude and epoch
// below.
constexpr std::size_t kMaxList = 64;

}  // namespace

void INFERCON(Station& st, const Engine& e) {
  // List the inferable constituents that are missing.
  for (int j = 1; j <= 16; ++j) {
    const int16_t n = e.INFLIST[j];
    bool listed = false;
    for (int16_t k : st.CLIST) listed = listed || k == n;
    if (!listed && st.CLIST.size() < kMaxList) st.CLIST.push_back(n);
  }

  double* AMP = st.AMP.data();
  double* EPOCH = st.EPOCH.data();
  auto infer = [&](int n, double amp, double epoch) {
    // Zero means no amplitude yet, so the station's own constants are never replaced by inferred
    // ones.
    if (AMP[n] == 0) {
      AMP[n] = amp;
      EPOCH[n] = epoch;
    }
  };

  // Diurnal group from O1 and K1.
  {
    const double O = AMP[kO1], o = EPOCH[kO1];
    const double K = AMP[kK1], k = EPOCH[kK1];
    // O1's epoch moved by whole turns to within 180 degrees of K1's, so that d is the short way
    // round. With o = 350 and k = 10, o1 is -10 and d is 20, not -340; P1 then gets 10 - 0.075 *
    // 20 = 8.5.
    const double o1 = k + DEGNORM(o - k + 180) - 180;
    const double d = k - o1;
    infer(kJ1, single(0.079f) * O, k + single(0.496f) * d);
    infer(kM1, single(0.071f) * O, k - 0.5 * d);
    infer(kOO1, single(0.043f) * O, k + 1.0 * d);
    infer(kP1, single(0.331f) * K, k - single(0.075f) * d);
    infer(kQ1, single(0.194f) * O, k - single(1.496f) * d);
    infer(k2Q1, single(0.026f) * O, k - single(1.992f) * d);
    infer(kRHO1, single(0.038f) * O, k - single(1.429f) * d);
  }

  // Semidiurnal group from M2, S2 and N2.
  {
    const double M = AMP[kM2], m = EPOCH[kM2];
    const double S = AMP[kS2], s = EPOCH[kS2];
    const double N = AMP[kN2], n = EPOCH[kN2];
    const double m1 = s + DEGNORM(m - s + 180) - 180;
    const double e2 = s - m1;
    infer(kK2, single(0.272f) * S, s + single(0.081f) * e2);
    // The R2 ratio is the single-precision value just above 0.008.
    infer(kR2, single(0.0080000013f) * S, s + single(0.04f) * e2);
    infer(kT2, single(0.059f) * S, s - single(0.04f) * e2);
    infer(kLDA2, single(0.007f) * M, s - single(0.536f) * e2);
    infer(kMU2, single(0.024f) * M, s - 2 * e2);
    if (N != 0) {
      // Unwrapped against m1, not m, so that both epochs lie on the same turn and g stays within
      // 180 degrees.
      const double n1 = m1 + DEGNORM(n - m1 + 180) - 180;
      const double g = m1 - n1;
      infer(kL2, single(0.143f) * N, m1 + 1.0 * g);
      infer(k2N2, single(0.133f) * N, m1 - 2 * g);
      infer(kNU2, single(0.194f) * N, m1 - single(0.866f) * g);
    } else {
      // The local N stays 0, so the three calls below scale from M: L2's 0.028 is about 0.143 *
      // 0.194.
      AMP[kN2] = single(0.194f) * M;
      EPOCH[kN2] = s - single(1.536f) * e2;
      infer(kL2, single(0.028f) * M, s - single(0.464f) * e2);
      infer(k2N2, single(0.026f) * M, s - single(2.072f) * e2);
      infer(kNU2, single(0.038f) * M, s - single(1.464f) * e2);
    }
  }

  // Reduce every epoch; drop amplitudes below half a thousandth.
  for (int n = 1; n <= 64; ++n) {
    // The formulas above may leave epochs below 0 or past 360; they are reduced only here, after
    // the last use of their differences.
    EPOCH[n] = DEGNORM(EPOCH[n]);
    if (AMP[n] < 0.0005) {
      // The number stays in CLIST, now with zero constants.
      AMP[n] = 0;
      EPOCH[n] = 0;
    }
  }
}

