// Inferred constituents: amplitudes in the ratios of the equilibrium tide,
// epochs interpolated in speed between the constituents they come from, the
// list they are added to, and what inference keeps and drops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/inference.h"
#include "tests/engine/walk.h"

namespace {

using engine_testing::station_of;

constexpr int M2 = 1, S2 = 2, N2 = 3, K1 = 4, O1 = 6, NU2 = 11, MU2 = 13, N2N2 = 14, OO1 = 15, LDA2 = 16,
              M1 = 18, J1 = 19, RHO1 = 25, Q1 = 26, T2 = 27, R2 = 28, Q2Q1 = 29, P1 = 30, L2 = 33, K2 = 35;

// Published constituent speeds, degrees per hour.
double speed(int k) {
  switch (k) {
    case M2: return 28.9841042;
    case S2: return 30.0;
    case N2: return 28.4397295;
    case K1: return 15.0410686;
    case O1: return 13.9430356;
    case NU2: return 28.5125831;
    case MU2: return 27.9682084;
    case N2N2: return 27.8953548;
    case OO1: return 16.1391017;
    case LDA2: return 29.4556253;
    case M1: return 14.4966939;
    case J1: return 15.5854433;
    case RHO1: return 13.4715145;
    case Q1: return 13.3986609;
    case T2: return 29.9589333;
    case R2: return 30.0410667;
    case Q2Q1: return 12.8542862;
    case P1: return 14.9589314;
    case L2: return 29.5284789;
    case K2: return 30.0821373;
  }
  return 0;
}

Station inferred(std::initializer_list<engine_testing::Term> terms) {
  Station st = station_of(terms, 1.0);
  Engine e;
  LOADTBL(e);
  INFERCON(st, e);
  return st;
}

TEST(Inference, AmplitudesFollowTheEquilibriumTide) {
  // Equilibrium amplitudes of the tide-generating potential in metres
  // (Cartwright and Tayler 1971, Cartwright and Edden 1973: M2 0.2423,
  // S2 0.1128, N2 0.0464, K2 0.0307, K1 0.1416, O1 0.1005, P1 0.0468,
  // Q1 0.0193). The inference uses the older ratios of Schureman's tables,
  // which differ from these by up to about 1.5 %; a misplaced digit misses by
  // far more than the 3 % allowed.
  const Station typed = inferred({{M2, 2.0, 100}, {S2, 0.5, 120}, {K1, 0.6, 200}, {O1, 0.4, 190}});
  const struct {
    const char* what;
    int child, parent;
    double ratio;
  } cases[] = {
      {"K2 / S2", K2, S2, 0.0307 / 0.1128},
      {"P1 / K1", P1, K1, 0.0468 / 0.1416},
      {"N2 / M2", N2, M2, 0.0464 / 0.2423},
      {"Q1 / O1", Q1, O1, 0.0193 / 0.1005},
  };
  for (const auto& c : cases) {
    ASSERT_GT(typed.AMP[c.parent], 0) << c.what;
    EXPECT_NEAR(typed.AMP[c.child] / typed.AMP[c.parent] / c.ratio, 1, 0.03) << c.what;
  }
}

TEST(Inference, ConstituentsOfN2InferredFromM2AloneAgreeWithThoseOfAGivenN2) {
  // Without N2, NU2, 2N2 and L2 come from M2 and S2; with the N2 that
  // inference gives, from N2 and M2. Both ways give the same constituents.
  const Station without = inferred({{M2, 1.0, 350}, {S2, 0.5, 10}});
  const Station with =
      inferred({{M2, 1.0, 350}, {S2, 0.5, 10}, {N2, without.AMP[N2], without.EPOCH[N2]}});
  for (int k : {NU2, N2N2, L2}) {
    EXPECT_NEAR(without.AMP[k] / with.AMP[k], 1, 0.03) << k;
    EXPECT_NEAR(std::remainder(without.EPOCH[k] - with.EPOCH[k], 360), 0, 0.5) << k;
  }
}

// The epoch interpolated linearly in speed between two parents, the second
// one's epoch taken within half a turn of the first's.
double interpolated(const Station& st, int k, int from, int to) {
  const double g0 = st.EPOCH[from];
  const double g1 = g0 + std::remainder(st.EPOCH[to] - g0, 360);
  return g0 + (speed(k) - speed(from)) / (speed(to) - speed(from)) * (g1 - g0);
}

TEST(Inference, EpochsAreInterpolatedInSpeedBetweenTheirParents) {
  struct Group {
    std::vector<int> children;
    int from, to;
  };
  // M2 and S2 on either side of 0 degrees, and O1 and K1 far apart: the
  // parents are taken within half a turn of each other.
  const struct {
    const char* what;
    Station st;
    std::vector<Group> groups;
  } cases[] = {
      {"N2 given",
       inferred({{M2, 1.0, 350}, {S2, 0.5, 10}, {N2, 0.2, 340}, {K1, 0.3, 100}, {O1, 0.2, 90}}),
       {{{K2, R2, T2, LDA2, MU2}, S2, M2}, {{NU2, N2N2, L2}, M2, N2}, {{J1, M1, OO1, P1, Q1, Q2Q1, RHO1}, K1, O1}}},
      {"N2 missing",
       inferred({{M2, 1.0, 200}, {S2, 0.4, 260}, {K1, 0.3, 10}, {O1, 0.2, 300}}),
       {{{K2, R2, T2, LDA2, MU2, N2, NU2, N2N2, L2}, S2, M2}, {{J1, M1, OO1, P1, Q1, Q2Q1, RHO1}, K1, O1}}},
  };
  for (const auto& c : cases) {
    for (const Group& g : c.groups) {
      const double spread = std::fabs(std::remainder(c.st.EPOCH[g.to] - c.st.EPOCH[g.from], 360));
      for (int k : g.children) {
        ASSERT_GT(c.st.AMP[k], 0) << c.what << " " << k;
        // Within half a per cent of the spread of the parents (M1 follows
        // its mean speed, about 0.4 % off).
        EXPECT_NEAR(std::remainder(c.st.EPOCH[k] - interpolated(c.st, k, g.from, g.to), 360), 0,
                    0.005 * spread + 1e-6)
            << c.what << " " << k;
        EXPECT_GE(c.st.EPOCH[k], 0) << c.what << " " << k;
        EXPECT_LT(c.st.EPOCH[k], 360) << c.what << " " << k;
      }
    }
  }
}

TEST(Inference, MissingConstituentsAreListedAfterTheGivenOnesInTheirOrder) {
  const Station st = inferred({{M2, 1.0, 350}, {S2, 0.5, 10}, {N2, 0.2, 340}, {K1, 0.3, 100}, {O1, 0.2, 90}});
  const std::vector<int16_t> expected = {M2,  S2,   N2, K1, O1,   NU2, MU2,  N2N2, OO1, LDA2,
                                         M1,  J1, RHO1, Q1, T2, R2, Q2Q1, P1,   L2,  K2};
  EXPECT_EQ(st.CLIST, expected);
}

TEST(Inference, GivenValuesAreKeptAndTinyAmplitudesDropped) {
  // A given N2 and P1 keep their values; K1 below half a thousandth is
  // dropped, and the diurnal constituents it would lead are listed with
  // nothing to infer from.
  const Station st = inferred({{M2, 1.0, 350}, {S2, 0.5, 10}, {N2, 0.2, 340}, {P1, 0.05, 77}, {K1, 0.0004, 45}});
  EXPECT_DOUBLE_EQ(st.AMP[N2], 0.2);
  EXPECT_DOUBLE_EQ(st.EPOCH[N2], 340);
  EXPECT_DOUBLE_EQ(st.AMP[P1], 0.05);
  EXPECT_DOUBLE_EQ(st.EPOCH[P1], 77);
  EXPECT_EQ(st.AMP[K1], 0);
  EXPECT_EQ(st.EPOCH[K1], 0);
  for (int k : {J1, M1, OO1, Q1, Q2Q1, RHO1}) {
    EXPECT_EQ(st.AMP[k], 0) << k;
    EXPECT_NE(std::find(st.CLIST.begin(), st.CLIST.end(), k), st.CLIST.end()) << k;
  }
}

TEST(Inference, TypedEpochsAreReducedToOneTurn) {
  const Station st = inferred({{M2, 1.0, 370}, {S2, 0.5, -20}});
  EXPECT_NEAR(st.EPOCH[M2], 10, 1e-9);
  EXPECT_NEAR(st.EPOCH[S2], 340, 1e-9);
}

TEST(Inference, ListStopsAtSixtyFourConstituents) {
  Station st;
  for (int k = 1; k <= 60; ++k)
    if (k != NU2 && k != MU2 && k != N2N2 && k != OO1 && k != LDA2) st.CLIST.push_back(static_cast<int16_t>(k));
  while (st.CLIST.size() < 62) st.CLIST.push_back(M2);
  st.AMP[M2] = 1;
  st.AMP[S2] = 0.5;
  Engine e;
  LOADTBL(e);
  INFERCON(st, e);
  EXPECT_EQ(st.CLIST.size(), 64u);
  EXPECT_EQ(st.CLIST[62], NU2);
  EXPECT_EQ(st.CLIST[63], MU2);
}

}  // namespace
