// The arithmetic of a subordinate station: harmonic constants of a reference
// station shifted and scaled by the published differences (time differences,
// height differences or ratios, current speeds), and PHSOLVE, the phase of
// high and low water on an M2 curve with an overtide.
#include "engine/subordinate.h"

#include <cmath>
#include <vector>

#include "base/constituent_names.h"
#include "base/format.h"
#include "base/numbers.h"
#include "base/places.h"
#include "engine/angles.h"

using con::single;
using namespace sf::constituent;

namespace {

// Degrees to radians and back, as the subordinate-station arithmetic holds them.
constexpr double DEGRAD = 0.017453294330173067;
constexpr double RADDEG = 57.29577357044914;

constexpr std::size_t kMaxList = 64;

double sign(double v) { return static_cast<double>(con::sign_of(v)); }

// PHSOLVE: the phase of high (G = +1) or low (G = -1) water of the M2 term
// shifted by an overtide of order F with relative amplitude E and relative
// phase D degrees.

double PHFUNC(int G, int F, double E, double D, double x) {
  return std::sin(x * DEGRAD) - static_cast<double>(G * F) * E * std::sin((D - F * x) * DEGRAD);
}

double PHDERIV(int G, int F, double E, double D, double x) {
  return DEGRAD * (std::cos(x * DEGRAD) +
                   static_cast<double>(G * F * F) * E * std::cos((D - F * x) * DEGRAD));
}

}  // namespace

double PHSOLVE(int G, int F, double E, double D) {
  const double kStop = single(0.001f);
  const double kDamp = single(0.6f);
  double x = -90;
  double h = 10;
  double f0 = PHFUNC(G, F, E, D, x);
  x = x + h;
  double f1 = PHFUNC(G, F, E, D, x);
  // PHFUNC changes sign within every turn; the count only guards against
  // values that are not numbers.
  for (int steps = 0; sign(f0) == sign(f1) && steps < 72; ++steps) {
    f0 = f1;
    x = x + h;
    f1 = PHFUNC(G, F, E, D, x);
  }
  if (f1 == 0) h = 0;
  while (std::fabs(h) > kStop) {
    const double p = h;
    const double d = PHDERIV(G, F, E, D, x);
    if (f1 == 0) break;  // landed on the zero
    if (d == 0) {
      h = sign(f0 / f1) * std::fabs(p) * kDamp;
    } else {
      h = -f1 / d;
    }
    if (std::fabs(h) > kDamp * std::fabs(p)) h = sign(h) * std::fabs(p) * kDamp;
    f0 = f1;
    x = x + h;
    f1 = PHFUNC(G, F, E, D, x);
  }
  return x;
}


double time_difference_hours(std::string_view text) {
  if (text.empty()) return 0;
  const std::string s(text);
  const std::string last = s.size() >= 2 ? s.substr(s.size() - 2) : s;
  const double minutes = con::number_from_text(last, kPlaceTimeDifference) / 60;
  double h = con::number_from_text(s.substr(0, 2), kPlaceTimeDifference);
  const std::size_t colon = s.find(':');
  if ((s[0] == '-' || s[0] == '+') && colon != std::string::npos && colon >= 3) {
    // Sign and two or more hour digits: the hours are all digits before the colon.
    h = con::number_from_text(s.substr(1, colon - 1), kPlaceTimeDifference);
    if (s[0] == '-') h = -h;
  }
  return s[0] == '-' ? h - minutes : h + minutes;
}

SubordinateOutcome subordinate_constants(Station& st, const Engine& e, const SubordinateInput& in) {
  double* AMP = st.AMP.data();
  double* EPOCH = st.EPOCH.data();

  // The listed constituents, each once (a number listed twice is shifted
  // and scaled once), those beyond the 64 after them.
  std::vector<int> listed;
  for (int16_t k : st.CLIST) {
    bool seen = false;
    for (int n : listed) seen = seen || n == k;
    if (!seen) listed.push_back(k);
  }
  for (int16_t k : st.EXTRA) {
    bool seen = false;
    for (int n : listed) seen = seen || n == k;
    if (!seen && k > sf::kConstituents && k <= sf::kAllConstituents) listed.push_back(k);
  }

  // Time differences.
  const double TDHIGH = time_difference_hours(in.high_time);
  const double TDLOW = time_difference_hours(in.low_time);
  const double TDMEAN = (TDHIGH + TDLOW) / 2;
  const double TDHALF = (TDHIGH - TDLOW) / 2;

  // Phase shift.
  for (int n : listed) {
    EPOCH[n] = AMP[n] != 0 ? DEGNORM(e.SPEED[n] * TDMEAN * RADDEG + EPOCH[n]) : 0;
  }

  // Level and amplitudes.
  double EPFLIP = 0;
  if (st.KTIDTYP != 0) {
    st.AZFLOOD = in.azflood;
    st.AZEBB = in.azebb;
    st.Z0 = (in.sub_flood - in.sub_ebb) / 2;
    const double ref_sum = in.ref_flood + in.ref_ebb;
    if (ref_sum == 0) return SubordinateOutcome::ZeroReferenceSpeeds;
    double SR = (in.sub_flood + in.sub_ebb) / ref_sum;
    if (SR < 0) {
      EPFLIP = 180;
      SR = std::fabs(SR);
    }
    if (st.KTIDTYP == 2) SR = SR * SR;
    for (int n : listed) AMP[n] = AMP[n] * SR;
  } else if (!in.ratio) {
    st.Z0 = st.Z0 + (in.high_diff + in.low_diff) / 2;
    AMP[kM2] = AMP[kM2] + (in.high_diff - in.low_diff) / 2;
  } else {
    if (in.ref_range == 0) return SubordinateOutcome::ZeroReferenceRange;
    const double ratio = in.sub_range / in.ref_range;
    for (int n : listed) AMP[n] = AMP[n] * ratio;
    st.Z0 = in.mean_level;
  }

  // Rebuild M2 and M4 for the difference of the time differences.
  if (TDHALF != 0) {
    bool has_m4 = false;
    for (int n : listed) has_m4 = has_m4 || n == kM4;
    if (!has_m4) {
      if (st.CLIST.size() >= kMaxList) return SubordinateOutcome::NoRoomForM4;
      st.CLIST.push_back(kM4);
      listed.push_back(kM4);
      AMP[kM4] = 0;
      EPOCH[kM4] = 0;
    }
    const double a = e.SPEED[kM2] * TDHALF;
    const double b = e.SPEED[kM4] * TDHALF;
    if (std::cos(b) == 0) return SubordinateOutcome::ZeroTimeDivisor;
    const double q = std::sin(a) / (2 * std::cos(b));
    const double divisor = std::cos(a) + std::sin(b) * q;
    if (divisor == 0) return SubordinateOutcome::ZeroTimeDivisor;
    AMP[kM2] = AMP[kM2] / divisor;
    const double phi = EPOCH[kM2] * 0.034906588660346134 + 1.570796489715576;
    const double y = std::sin(EPOCH[kM4] * DEGRAD) * AMP[kM4] + std::sin(phi) * AMP[kM2] * q;
    const double x = std::cos(EPOCH[kM4] * DEGRAD) * AMP[kM4] + std::cos(phi) * AMP[kM2] * q;
    AMP[kM4] = std::sqrt(y * y + x * x);
    EPOCH[kM4] = DEGNORM(ARCTNR(y, x) / DEGRAD);
  }

  // Validity (values that are not numbers count as invalid too).
  auto in_range = [](double v) { return std::isfinite(v) && v >= 0 && v <= 99; };
  if (!in_range(AMP[kM2]) || !in_range(AMP[kM4])) return SubordinateOutcome::TooLarge;

  // Mean tide level to the mean level Z0.
  if (st.KTIDTYP == 0 && in.ratio) {
    const double A2 = AMP[kM2], A4 = AMP[kM4], A6 = AMP[kM6], AS = AMP[kS2], AK = AMP[kK1], AO = AMP[kO1];
    const double k2 = EPOCH[kM2], k4 = EPOCH[kM4], k6 = EPOCH[kM6], kK = EPOCH[kK1], kO = EPOCH[kO1];
    if (A2 == 0) return SubordinateOutcome::ZeroM2Amplitude;
    const double th4 = DEGNORM(2 * k2 - k4);
    const double th6 = DEGNORM(3 * k2 - k6);
    const double r4 = A4 / A2, r6 = A6 / A2, rS = AS / A2;
    const double D = AK + AO;
    const double rD = D / A2;
    const double kRho = single(0.24f);
    double rho = kRho;
    if (AO != 0 && AK != 0) {
      rho = AO / AK;
      if (rho > 1) rho = 1 / rho;
    }
    const double t1 = PHSOLVE(+1, 2, r4, th4);
    const double t2 = PHSOLVE(-1, 2, r4, th4);
    const double TH = DEGNORM(t1 + PHSOLVE(+1, 3, r6, DEGNORM(th6 - 3 * t1)));
    const double TL = DEGNORM(t2 + PHSOLVE(+1, 3, r6, DEGNORM(th6 - 3 * t2)));
    const double spring = (single(0.2885f) * rS * rS + single(0.01f)) * A2;
    const double diurnal = single(0.036f) * rD * rD * A2;
    const double HW = A2 * std::cos(TH * DEGRAD) + spring + diurnal + A4 * std::cos((th4 - 2 * TH) * DEGRAD) +
                      A6 * std::cos((th6 - 3 * TH) * DEGRAD);
    const double LW = -A2 * std::cos(TL * DEGRAD) - spring - diurnal + A4 * std::cos((th4 - 2 * TL) * DEGRAD) -
                      A6 * std::cos((th6 - 3 * TL) * DEGRAD);
    double w = k2 - kK - kO;
    while (std::fabs(w) > 720) w = w - sign(w) * 720;
    const double L =
        (HW + LW) / 2 - (1 - std::exp(-rho / kRho)) * std::cos(w * DEGRAD) * single(0.031f) * rD * D;
    st.Z0 = st.Z0 - L;
  }

  // A current whose speed ratio came out negative runs the other way.
  if (EPFLIP > 0) {
    for (int n : listed) {
      if (AMP[n] > 0) EPOCH[n] = DEGNORM(EPOCH[n] + 180);
    }
  }
  return SubordinateOutcome::Valid;
}

