// The finder of the next high or low water (maximum flood or ebb): a walk
// forward on the sign of the rate, narrowed in passes, then Newton steps on
// the rate and acceleration that HGHTCALC returns.
#include <cmath>

#include "engine/finder.h"

#include "base/numbers.h"

namespace {

// Held in single precision by design; widened here so the precision shows.
constexpr double kStartStep = 3.0;
constexpr double kStepDivisor = 3.0;
constexpr double kRefineStop = static_cast<double>(0.005f);  // hours
constexpr double kStepLimit = static_cast<double>(0.6f);

double sign(double v) { return static_cast<double>(con::sign_of(v)); }

}  // namespace

bool find_next_extreme(const Curve& c, int EXTSGN, double limit_jd) {
  double& THRS = c.E.THRS;
  const double* HRES = c.E.HRES;
  const auto past_limit = [&] { return c.DCUR.JD + THRS / 24.0 > limit_jd; };
  const auto evaluate = [&] {
    HGHTCALC(c.E, c.DCUR, c.DSTHRS, c.station);
    if (c.evaluations) ++*c.evaluations;
  };

  // Bracketing: walk forward while the rate still has the sign it has
  // before the extreme; then require the acceleration to agree, else walk
  // again from one step back with a step a third as long.
  // A step worn down below the resolution of THRS can no longer move the
  // walk (a curve too erratic for its signs to agree); the walk then gives
  // up as at the limit, instead of standing still for ever.
  double step = kStartStep;
  const auto stuck = [&] { return THRS + step == THRS; };
  THRS += step;
  for (;;) {
    THRS -= step;
    step /= kStepDivisor;
    THRS += step;
    if (stuck()) return false;
    evaluate();
    while (con::sign_of(HRES[2]) == -EXTSGN) {
      if (past_limit() || stuck()) return false;
      THRS += step;
      evaluate();
    }
    if (con::sign_of(HRES[3]) == EXTSGN) break;
  }

  // Newton refinement, each step at most 0.6 of the one before; the last
  // evaluated point is the result.
  double prev_rate = HRES[2];
  if (HRES[2] == 0.0) step = 0.0;
  while (std::fabs(step) > kRefineStop) {
    const double prev_step = step;
    if (HRES[3] == 0.0) {
      // No curvature to aim with: go on while the rate kept its sign, turn
      // back when it changed (the sign of prev_rate / rate).
      step = sign(prev_rate * HRES[2]) * std::fabs(step) * kStepLimit;
    } else {
      step = -HRES[2] / HRES[3];
    }
    if (std::fabs(step) > kStepLimit * std::fabs(prev_step)) {
      step = sign(step) * kStepLimit * std::fabs(prev_step);
    }
    prev_rate = HRES[2];
    THRS += step;
    evaluate();
  }
  return true;
}

void NEXTEXT(const Curve& c, int EXTSGN, double limit_jd) { find_next_extreme(c, EXTSGN, limit_jd); }
