// The sine-and-cosine batches of every path this processor runs, against the
// C library's sine and cosine, and the choice of the fastest path.
#include "engine/sincos_batch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr SinCosPath kAllPaths[] = {SinCosPath::Libm, SinCosPath::Portable, SinCosPath::Sse2,
                                     SinCosPath::Avx2, SinCosPath::Avx512};
constexpr SinCosPath kVectorLibraryPaths[] = {SinCosPath::Portable, SinCosPath::Sse2, SinCosPath::Avx2,
                                              SinCosPath::Avx512};

// Units in the last place between two doubles of the same sign.
int64_t ulps_apart(double a, double b) {
  if (a == b) return 0;
  if (std::signbit(a) != std::signbit(b)) return INT64_MAX;
  int64_t ia, ib;
  std::memcpy(&ia, &a, sizeof a);
  std::memcpy(&ib, &b, sizeof b);
  return ia > ib ? ia - ib : ib - ia;
}

// The angles the evaluation passes (reduced to [0, 2 pi)), with the places
// where the sine or the cosine passes zero or turns, and a few beyond.
std::vector<double> test_angles() {
  const double pi = 3.141592653589793;
  std::vector<double> x = {0,          1e-300,     1e-8,       0.5,        1,          pi / 4,
                           pi / 2,     pi,         3 * pi / 2, 2 * pi - 1e-12, std::nextafter(2 * pi, 0),
                           -0.75,      -3,         7,          40,         760.25};
  std::mt19937_64 random(20270101);
  std::uniform_real_distribution<double> turn(0, 2 * pi);
  while (x.size() < 300) x.push_back(turn(random));
  return x;
}

class SinCosBatchPath : public testing::TestWithParam<SinCosPath> {};

TEST_P(SinCosBatchPath, AgreesWithTheCLibraryWithinTwoUlps) {
  if (!sincos_available(GetParam())) GTEST_SKIP() << "not on this processor";
  const std::vector<double> x = test_angles();
  const int n = static_cast<int>(x.size());
  std::vector<double> s(x.size()), c(x.size());
  sincos_batch(GetParam())(x.data(), s.data(), c.data(), n);
  for (size_t i = 0; i < x.size(); ++i) {
    EXPECT_LE(ulps_apart(s[i], std::sin(x[i])), 2) << "sin " << x[i] << ": " << s[i];
    EXPECT_LE(ulps_apart(c[i], std::cos(x[i])), 2) << "cos " << x[i] << ": " << c[i];
  }
}

TEST_P(SinCosBatchPath, EveryBatchLengthFillsExactlyItsOwnEntries) {
  // Lengths around every vector width: the last partial vector of each path.
  if (!sincos_available(GetParam())) GTEST_SKIP() << "not on this processor";
  const std::vector<double> angles = test_angles();
  constexpr double kUntouched = 99;
  for (int n = 0; n <= 19; ++n) {
    std::vector<double> x(angles.begin() + 20, angles.begin() + 20 + n + 8);
    std::vector<double> s(x.size(), kUntouched), c(x.size(), kUntouched);
    sincos_batch(GetParam())(x.data(), s.data(), c.data(), n);
    for (int i = 0; i < n; ++i) {
      EXPECT_LE(ulps_apart(s[i], std::sin(x[i])), 2) << "n " << n << " entry " << i;
      EXPECT_LE(ulps_apart(c[i], std::cos(x[i])), 2) << "n " << n << " entry " << i;
    }
    for (size_t i = n; i < x.size(); ++i) {
      EXPECT_EQ(s[i], kUntouched) << "n " << n << " wrote sine " << i;
      EXPECT_EQ(c[i], kUntouched) << "n " << n << " wrote cosine " << i;
    }
  }
}

}  // namespace

void PrintTo(SinCosPath p, std::ostream* os) { *os << sincos_path_name(p); }

namespace {

INSTANTIATE_TEST_SUITE_P(Paths, SinCosBatchPath, testing::ValuesIn(kVectorLibraryPaths),
                         [](const testing::TestParamInfo<SinCosPath>& p) {
                           return std::string(sincos_path_name(p.param));
                         });

TEST(SinCosBatchChoice, FastestAvailablePathIsChosen) {
  EXPECT_TRUE(sincos_available(SinCosPath::Libm));
  EXPECT_TRUE(sincos_available(SinCosPath::Portable));
#if defined(__x86_64__)
  EXPECT_TRUE(sincos_available(SinCosPath::Sse2));
#endif
  const SinCosPath best = sincos_best_path();
  EXPECT_TRUE(sincos_available(best));
  EXPECT_NE(best, SinCosPath::Libm);
  // No available path is wider than the chosen one.
  for (SinCosPath p : kAllPaths) {
    if (sincos_available(p)) {
      EXPECT_LE(static_cast<int>(p), static_cast<int>(best)) << sincos_path_name(p);
    }
  }
  EXPECT_EQ(sincos_best_batch(), sincos_batch(best));
  std::printf("sine and cosine batches by the %s path\n", sincos_path_name(best));
}

}  // namespace
