// The evaluation with the vector sines and cosines against the evaluation
// with the C library's, at bundled stations over a table of intervals and
// instants: value, rate and acceleration agree to 1e-12 of their size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/evaluation.h"
#include "engine/sincos_batch.h"
#include "stationfile/stationfile.h"

namespace {

constexpr double kRelative = 1e-12;

Engine load(const std::string& file, Station& station) {
  std::ifstream in(std::string(KORVEL_STATIONS) + "/" + file, std::ios::binary);
  if (!in) throw std::runtime_error("no station file " + file);
  station = sf::read_station(in);
  Engine e;
  LOADTBL(e);
  return e;
}

DATEREC day(double jd) {
  DATEREC d;
  d.JD = jd;
  d.CAL = "GRG";
  JDTODATE(d);
  return d;
}

// The sizes the sums can reach: of the value, the rate and the acceleration.
struct Sizes {
  double value = 0, rate = 0, accel = 0;
};
Sizes sizes_of(const Engine& e, const Station& st) {
  const int16_t kind = st.KTIDTYP;
  Sizes s;
  for (const int k : st.CLIST) {
    if (!(e.FAMP[k] > 0)) continue;
    s.value += e.FAMP[k];
    s.rate += e.FAMP[k] * e.SPEED[k];
    s.accel += e.FAMP[k] * e.SPEED[k] * e.SPEED[k];
  }
  if (kind == 2) s.value = std::sqrt(s.value);
  return s;
}

struct StationCase {
  const char* file;
  size_t constituents;
  int16_t kind;
};

void PrintTo(const StationCase& c, std::ostream* os) { *os << c.file; }

// Intervals that begin at 0 h of these days, 1900 to 2090.
constexpr double kStarts[] = {2415020.5, 2433282.5, 2451544.5, 2461406.5, 2469876.5, 2484206.5};

class VectorEvaluation : public testing::TestWithParam<StationCase> {};

TEST_P(VectorEvaluation, AgreesWithTheScalarEvaluation) {
  const StationCase& c = GetParam();
  Station station;
  const Engine loaded = load(c.file, station);
  ASSERT_EQ(station.CLIST.size(), c.constituents);
  ASSERT_EQ(station.KTIDTYP, c.kind);

  int compared = 0;
  for (SinCosPath path : {SinCosPath::Portable, SinCosPath::Sse2, SinCosPath::Avx2, SinCosPath::Avx512}) {
    if (!sincos_available(path)) continue;
    double worst = 0;
    for (double start : kStarts) {
      for (double dst : {0.0, 1.0}) {
        Engine scalar = loaded, vector = loaded;
        ASTROEL(scalar, start);
        CONPREP(scalar, station);
        ASTROEL(vector, start);
        CONPREP(vector, station);
        DATEREC scalar_day = day(start), vector_day = day(start);
        // Instants before the interval, through it and beyond it, where the
        // reference date moves; steps that fall at no pattern of the periods.
        for (double t = -40.25; t < 1600; t += 1.37) {
          scalar.THRS = vector.THRS = t;
          HGHTCALC(scalar, scalar_day, dst, station, sincos_batch(SinCosPath::Libm));
          HGHTCALC(vector, vector_day, dst, station, sincos_batch(path));
          ASSERT_EQ(vector_day.JD, scalar_day.JD);
          ASSERT_EQ(vector.THRS, scalar.THRS);
          const Sizes size = sizes_of(scalar, station);
          // Relative to the result, or where the result passes zero, to a
          // thousandth of the size its terms can add up to.
          const double floors[4] = {0, 1e-3 * size.value, 1e-3 * size.rate, 1e-3 * size.accel};
          for (int i = 1; i <= 3; ++i) {
            const double scale = std::max(std::fabs(scalar.HRES[i]), floors[i]);
            const double relative = std::fabs(vector.HRES[i] - scalar.HRES[i]) / scale;
            worst = std::max(worst, relative);
            EXPECT_LE(relative, kRelative) << sincos_path_name(path) << " HRES[" << i << "] at JD " << start
                                           << " + " << t << " h: " << vector.HRES[i] << " against "
                                           << scalar.HRES[i];
            ++compared;
          }
        }
      }
    }
    std::printf("%-12s %-8s largest relative difference %.2e\n", c.file, sincos_path_name(path), worst);
  }
  EXPECT_GT(compared, 0);
}

TEST_P(VectorEvaluation, ManyIntervalsAtOnceEqualOneAtATime) {
  // A run of intervals on the same tables (a few, a vector's worth, whole
  // blocks and a block and a part) gives each interval's value and rate to
  // the bit as HGHTCALC does, on every sine path.
  const StationCase& c = GetParam();
  Station station;
  Engine e = load(c.file, station);
  const double start = 2461406.5;
  ASTROEL(e, start);
  CONPREP(e, station);
  for (SinCosPath path : {SinCosPath::Portable, SinCosPath::Sse2, SinCosPath::Avx2, SinCosPath::Avx512}) {
    if (!sincos_available(path)) continue;
    for (std::size_t count : {1, 5, 8, 13, 64, 150}) {
      std::vector<double> thrs(count), value(count), rate(count), value_only(count);
      for (std::size_t i = 0; i < count; ++i) thrs[i] = -3.1 + 0.173 * static_cast<double>(i);
      const double dst = count % 2 ? 1.0 : 0.0;
      HGHTMANY(e, dst, station, thrs.data(), count, value.data(), rate.data(), sincos_batch(path));
      HGHTMANY(e, dst, station, thrs.data(), count, value_only.data(), nullptr, sincos_batch(path));
      for (std::size_t i = 0; i < count; ++i) {
        Engine one = e;
        DATEREC d = day(start);
        one.THRS = thrs[i];
        HGHTCALC(one, d, dst, station, sincos_batch(path));
        ASSERT_EQ(value[i], one.HRES[1]) << sincos_path_name(path) << " " << count << " intervals, at " << thrs[i];
        ASSERT_EQ(rate[i], one.HRES[2]) << sincos_path_name(path) << " " << count << " intervals, at " << thrs[i];
        ASSERT_EQ(value_only[i], one.HRES[1]);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Stations, VectorEvaluation,
    testing::Values(StationCase{"ANCHORAG.TD4", 60, 0}, StationCase{"BOSTON.TD4", 30, 0},
                    StationCase{"HONOLULU.TD4", 21, 0}, StationCase{"KWAJALEN.TD4", 25, 0},
                    StationCase{"CHSHRBRC.CR4", 33, 1}, StationCase{"HELLGATE.CR4", 20, 2}),
    [](const testing::TestParamInfo<StationCase>& p) {
      std::string name = p.param.file;
      return name.substr(0, name.find('.'));
    });

TEST(VectorEvaluationDefault, UsesTheFastestPath) {
  // The evaluation without a choice of path gives exactly what the fastest path gives.
  Station station;
  Engine chosen = load("ANCHORAG.TD4", station);
  ASTROEL(chosen, 2461406.5);
  CONPREP(chosen, station);
  Engine fastest = chosen;
  DATEREC d1 = day(2461406.5), d2 = day(2461406.5);
  for (double t = 0; t < 100; t += 3.3) {
    chosen.THRS = fastest.THRS = t;
    HGHTCALC(chosen, d1, 0, station);
    HGHTCALC(fastest, d2, 0, station, sincos_batch(sincos_best_path()));
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(chosen.HRES[i], fastest.HRES[i]) << t;
  }
}

}  // namespace
