// The finder of the next high or low water: on a pure M2 curve whose
// extremes are known exactly, and its giving up on curves that do not turn.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/finder.h"
#include "tests/engine/walk.h"

namespace {

using engine_testing::day_of;
using engine_testing::Extreme;
using engine_testing::prepared;
using engine_testing::station_of;

constexpr double kStart = 2461406.5;  // 2027-01-01
constexpr double kPi = 3.141592653589793;
constexpr double kDeg = kPi / 180;
// The finder stops refining when its Newton step falls below this (hours).
constexpr double kStopHours = 0.005;

TEST(Finder, FindsEveryExtremeOfAPureM2CurveAtItsExactTime) {
  // h(t) = Z0 + f cos(V0 + u + w t - K'): highs where the phase is a whole
  // number of turns, lows half a turn later, that is at
  // t = (k 180 degrees + K' - (V0 + u)) / w for whole k, even k high.
  for (double epoch : {0.0, 123.4, 271.9}) {
    const Station st = station_of({{1, 1.0, epoch}}, 0.25);
    const Engine e = prepared(st, kStart);
    const double phase = e.EQARG[1] - epoch * kDeg, w = e.SPEED[1], f = e.FNODE[1];
    std::vector<Extreme> exact;
    const double hours = 7 * 24;
    for (int k = static_cast<int>(std::ceil(phase / kPi)); (k * kPi - phase) / w <= hours; ++k) {
      const double t = (k * kPi - phase) / w;
      if (t <= 0) continue;
      const bool high = k % 2 == 0;
      exact.push_back({kStart + t / 24, 0.25 + (high ? f : -f), high});
    }
    const std::vector<Extreme> found = engine_testing::extremes(st, kStart, kStart + 7);
    ASSERT_EQ(found.size(), exact.size()) << epoch;
    ASSERT_GE(found.size(), 13u);  // two a lunar half-day
    for (std::size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(found[i].high, exact[i].high) << epoch << " #" << i;
      EXPECT_NEAR(found[i].jd * 24, exact[i].jd * 24, kStopHours) << epoch << " #" << i;
      EXPECT_NEAR(found[i].value, exact[i].value, 1e-6) << epoch << " #" << i;
    }
  }
}

TEST(Finder, CurveThatDoesNotTurnBeforeTheLimitGivesUpJustPastIt) {
  // SA alone, rising at the start: its next maximum is three months away.
  Station st = station_of({{22, 1.0, 0.0}}, 0.0);
  const Engine first = prepared(st, kStart);
  st.EPOCH[22] = first.EQARG[22] / kDeg + 90;  // phase -90 degrees at 0 h
  Engine e = prepared(st, kStart);
  DATEREC dcur = day_of(kStart);
  e.THRS = 0;
  const double limit = kStart + 2;
  EXPECT_FALSE(find_next_extreme({e, dcur, st}, -1, limit));
  const double at = dcur.JD + e.THRS / 24;
  EXPECT_GT(at, limit);
  EXPECT_LE(at, limit + 1.0 / 24 + 1e-9);  // within one step of the walk
}

TEST(Finder, FlatCurveOfAStationWithoutConstituentsGivesUp) {
  const Station st = station_of({}, 1.0);
  for (int sign : {-1, +1}) {
    Engine e = prepared(st, kStart);
    DATEREC dcur = day_of(kStart);
    std::uint64_t evaluations = 0;
    e.THRS = 0;
    EXPECT_FALSE(find_next_extreme({e, dcur, st, 0, &evaluations}, sign, kStart + 2));
    // The rate never has a sign to walk on: the walk stays at the start
    // while its step wears down to nothing, a few hundred evaluations.
    EXPECT_GT(evaluations, 0u);
    EXPECT_LT(evaluations, 1000u);
    EXPECT_LT(e.THRS, 3.0);
  }
}

TEST(Finder, ErraticCurveWhoseStepCannotMoveTheWalkGivesUp) {
  // Amplitudes far beyond any tide make the signs of rate and acceleration
  // noise; the bracketing step wears down below the resolution of THRS.
  Station st = station_of({}, 262.0849);
  const struct {
    int16_t k;
    double amp, epoch;
  } terms[] = {{6, 1e308, 1e300},        {29, 228.3005, 14369},  {14, 0, 229.9539},
               {13, 206.5753, 243.9001}, {17, 0, 32767},          {8, 0, 82.6431},
               {26, 94.0245, 1.1111111111111111e254},             {31, 67.2478, 362.6398},
               {18, 1e300, 100000},      {1, 372.652, 348.1198},  {11, -3.4807, 256.5279},
               {21, 32767, 221.5454},    {10, 1e-300, 209.9945},  {19, 30.288, 392.4951},
               {12, 266.1651, 82.5686},  {27, 721, 255.7213},     {35, 1e9, 0}};
  for (const auto& t : terms) {
    st.CLIST.push_back(t.k);
    st.AMP[t.k] = t.amp;
    st.EPOCH[t.k] = t.epoch;
  }
  // In a child process, so that a walk standing still fails the test instead
  // of holding it.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(60);
    Engine e = prepared(st, kStart);
    DATEREC dcur = day_of(kStart);
    const Curve curve{e, dcur, st};
    e.THRS = 0;
    HGHTCALC(e, dcur, 0, st);
    int EXTSGN = -con::sign_of(e.HRES[2]);
    for (int i = 0; i < 1000 && find_next_extreme(curve, EXTSGN, kStart + 7); ++i) EXTSGN = -EXTSGN;
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "finder did not return";
}

}  // namespace
