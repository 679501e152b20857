// The tidal datums from an epoch's highs and lows: the definitions on
// synthetic tides whose datums are known in closed form, the tidal-day rule
// on a hand-made list of extremes, and the closed-form mean level against
// the mean of the hourly heights.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "engine/datums.h"
#include "engine/evaluation.h"
#include "stationfile/stationfile.h"

namespace {

using datums::Name;

Station bundled(const std::string& file) {
  std::ifstream in(std::string(KORVEL_STATIONS) + "/" + file, std::ios::binary);
  return sf::read_station(in);
}

// A tide of the given constituents (number, amplitude, epoch) about Z0.
Station synthetic(double z0, const std::vector<std::tuple<int, double, double>>& terms) {
  Station st;
  st.UNITS = "METRIC";
  st.Z0 = z0;
  for (const auto& [k, amp, epoch] : terms) {
    st.CLIST.push_back(static_cast<int16_t>(k));
    st.AMP[static_cast<size_t>(k)] = amp;
    st.EPOCH[static_cast<size_t>(k)] = epoch;
  }
  return st;
}

// A constituent's node factor, its mean over the epoch (sampled daily at
// noon) and its extremes.
struct NodeFactor {
  double mean = 0, low = INFINITY, high = -INFINITY;
};
NodeFactor node_factor(int k, datums::Epoch epoch) {
  const datums::EpochSpan span = datums::span_of(epoch);
  const Station st = synthetic(0, {{k, 1.0, 0.0}});
  Engine E;
  LOADTBL(E);
  NodeFactor f;
  double sum = 0;
  int n = 0;
  for (double jd = span.start_jd + 0.5; jd < span.end_jd; jd += 1, ++n) {
    ASTROEL(E, jd);
    CONPREP(E, st);
    sum += E.FNODE[k];
    f.low = std::min(f.low, E.FNODE[k]);
    f.high = std::max(f.high, E.FNODE[k]);
  }
  f.mean = sum / n;
  return f;
}

TEST(TidalDatums, PureM2HasEqualHighsAtTheMeanNodeFactor) {
  const double z0 = 2.0, a = 1.5;
  const Station st = synthetic(z0, {{sf::constituent::kM2, a, 40.0}});
  for (const datums::Epoch epoch : {datums::kNationalEpoch, datums::Epoch{1987, 1987}}) {
    SCOPED_TRACE(epoch.first_year);
    const NodeFactor f = node_factor(sf::constituent::kM2, epoch);
    const datums::TidalDatums d = datums::station_datums(st, epoch);
    EXPECT_NEAR(d[Name::MHHW], z0 + f.mean * a, 1e-3);
    EXPECT_NEAR(d[Name::MHW], z0 + f.mean * a, 1e-3);
    EXPECT_NEAR(d[Name::MLW], z0 - f.mean * a, 1e-3);
    EXPECT_NEAR(d[Name::MLLW], z0 - f.mean * a, 1e-3);
    EXPECT_NEAR(d[Name::DHQ], 0, 1e-4);
    EXPECT_NEAR(d[Name::DLQ], 0, 1e-4);
    // The hourly heights of a year leave M2 a remainder of some tenths of a
    // millimetre in their mean.
    EXPECT_NEAR(d[Name::MSL], z0, 1e-3);
    EXPECT_NEAR(d[Name::MTL], z0, 1e-3);
    EXPECT_NEAR(d[Name::DTL], z0, 1e-3);
    EXPECT_NEAR(d[Name::GT], 2 * f.mean * a, 2e-3);
    EXPECT_NEAR(d[Name::HAT], z0 + f.high * a, 1e-3);
    EXPECT_NEAR(d[Name::LAT], z0 - f.high * a, 1e-3);
    // Two highs and two lows a tidal day.
    EXPECT_NEAR(static_cast<double>(d.highs) / static_cast<double>(d.tidal_days), 2.0, 0.01);
    EXPECT_EQ(epoch.covers_nodal_cycle(), epoch.years() == 19);
  }
  // Over the nodal cycle f ranges 0.963 to 1.037 about a mean near 1; in a
  // year it hardly moves.
  const NodeFactor whole = node_factor(sf::constituent::kM2, datums::kNationalEpoch);
  EXPECT_NEAR(whole.low, 0.963, 0.002);
  EXPECT_NEAR(whole.high, 1.037, 0.002);
  EXPECT_NEAR(whole.mean, 1.0, 0.002);
}

// The spring and neap means of M2 with S2 from the constituent rule match
// the predicted tides: the highest and lowest high (and low) water of each
// half lunation.
TEST(TidalDatums, M2WithS2GivesSpringsAndNeapsOfTheirSumAndDifference) {
  const double z0 = 3.0, m2 = 1.2, s2 = 0.4;
  const Station st = synthetic(z0, {{sf::constituent::kM2, m2, 100.0}, {sf::constituent::kS2, s2, 130.0}});
  const datums::Epoch epoch{1990, 2008};
  const NodeFactor f = node_factor(sf::constituent::kM2, epoch);
  const datums::TidalDatums d = datums::station_datums(st, epoch);
  EXPECT_NEAR(d[Name::MHWS], z0 + f.mean * m2 + s2, 1e-4);
  EXPECT_NEAR(d[Name::MHWN], z0 + f.mean * m2 - s2, 1e-4);
  EXPECT_NEAR(d[Name::MLWN], z0 - f.mean * m2 + s2, 1e-4);
  EXPECT_NEAR(d[Name::MLWS], z0 - f.mean * m2 - s2, 1e-4);

  const std::vector<datums::Extreme> extremes = datums::epoch_extremes(st, epoch, 0);
  const datums::EpochSpan span = datums::span_of(epoch);
  constexpr double kHalfLunation = 29.530588853 / 2;
  struct Means {
    double sum = 0;
    int n = 0;
    double value() const { return sum / n; }
  } springs_high, neaps_high, springs_low, neaps_low;
  for (double from = span.start_jd; from + kHalfLunation <= span.end_jd; from += kHalfLunation) {
    double top = -INFINITY, least_high = INFINITY, bottom = INFINITY, greatest_low = -INFINITY;
    for (const datums::Extreme& e : extremes) {
      if (e.jd < from || e.jd >= from + kHalfLunation) continue;
      if (e.high) top = std::max(top, e.level), least_high = std::min(least_high, e.level);
      else bottom = std::min(bottom, e.level), greatest_low = std::max(greatest_low, e.level);
    }
    springs_high.sum += top, ++springs_high.n;
    neaps_high.sum += least_high, ++neaps_high.n;
    springs_low.sum += bottom, ++springs_low.n;
    neaps_low.sum += greatest_low, ++neaps_low.n;
  }
  // The tides fall on the beat of M2 and S2 only every 12.4 hours, so the
  // highest of a fortnight is up to 0.6 % of S2 short of the beat's crest.
  EXPECT_NEAR(springs_high.value(), d[Name::MHWS], 3e-3);
  EXPECT_NEAR(neaps_high.value(), d[Name::MHWN], 3e-3);
  EXPECT_NEAR(springs_low.value(), d[Name::MLWS], 3e-3);
  EXPECT_NEAR(neaps_low.value(), d[Name::MLWN], 3e-3);
}

TEST(TidalDatums, PurelyDiurnalTideHasOneHighATidalDay) {
  const double k1 = 0.6, o1 = 0.4;
  const Station st = synthetic(1.0, {{sf::constituent::kK1, k1, 10.0}, {sf::constituent::kO1, o1, 250.0}});
  const datums::TidalDatums d = datums::station_datums(st, datums::kNationalEpoch);
  const datums::EpochSpan span = datums::span_of(datums::kNationalEpoch);
  const double hours = (span.end_jd - span.start_jd) * 24;
  // The curve turns up and down once in each period of its larger
  // constituent (K1, 23.93 hours), so a tidal day has one high and one low
  // but in one day of 26 two: the highs are then nearly all higher highs.
  EXPECT_NEAR(static_cast<double>(d.highs), hours / (360 / 15.0410686), 2);
  EXPECT_NEAR(static_cast<double>(d.lows), hours / (360 / 15.0410686), 2);
  EXPECT_NEAR(static_cast<double>(d.tidal_days), hours / datums::kTidalDayHours, 2);
  EXPECT_LT(d[Name::DHQ], 0.01 * d[Name::MN]);
  EXPECT_LT(d[Name::DLQ], 0.01 * d[Name::MN]);
  EXPECT_GT(d[Name::MN], k1);
  EXPECT_NEAR(d[Name::MSL], 1.0, 1e-5);
}

// The tidal-day rule on a hand-made list: days of kTidalDayHours from the
// start, the higher of two highs, a single high, extremes outside the epoch.
TEST(TidalDatums, TidalDaysTakeTheirHigherHighAndLowerLow) {
  const double day = datums::kTidalDayHours / 24, start = 2450000.5, end = start + 3 * day;
  const std::vector<datums::Extreme> list = {
      {start - 0.1, 99, true},  // before the epoch
      {start + 0.1 * day, 3.0, true},  {start + 0.3 * day, -1.0, false}, {start + 0.6 * day, 2.0, true},
      {start + 0.8 * day, 0.0, false},  // day 0: HH 3, LL -1
      {start + 1.2 * day, 2.5, true},  {start + 1.7 * day, 0.5, false},  // day 1: one of each
      {start + 2.1 * day, 1.0, false}, {start + 2.5 * day, 4.0, true},  {start + 2.9 * day, -2.0, false},
      {end, -50, false},  // after it
  };
  const datums::TidalDatums d = datums::datums_of_extremes(list, start, end, 1.0, {0.5, 0.1}, {2000, 2000});
  EXPECT_EQ(d.highs, 4u);
  EXPECT_EQ(d.lows, 5u);
  EXPECT_EQ(d.tidal_days, 3u);
  EXPECT_DOUBLE_EQ(d[Name::MHHW], (3.0 + 2.5 + 4.0) / 3);
  EXPECT_DOUBLE_EQ(d[Name::MHW], (3.0 + 2.0 + 2.5 + 4.0) / 4);
  EXPECT_DOUBLE_EQ(d[Name::MLLW], (-1.0 + 0.5 - 2.0) / 3);
  EXPECT_DOUBLE_EQ(d[Name::MLW], (-1.0 + 0.0 + 0.5 + 1.0 - 2.0) / 5);
  EXPECT_DOUBLE_EQ(d[Name::HAT], 4.0);
  EXPECT_DOUBLE_EQ(d[Name::LAT], -2.0);
  EXPECT_DOUBLE_EQ(d[Name::DTL], (d[Name::MHHW] + d[Name::MLLW]) / 2);
  EXPECT_DOUBLE_EQ(d[Name::MHWS], 1.6);
  EXPECT_DOUBLE_EQ(d[Name::MLWN], 0.6);
  EXPECT_THROW(datums::datums_of_extremes(std::span(list).subspan(0, 1), start, end, 0, {}, {2000, 2000}),
               std::invalid_argument);
}

// The closed-form mean level is the mean of the hourly heights the
// evaluation gives, at a station of many constituents with long-period ones.
TEST(TidalDatums, MeanLevelIsTheMeanOfTheHourlyHeights) {
  const Station st = bundled("SEATTLE.TD4");
  const datums::Epoch epoch{2001, 2002};
  const datums::EpochSpan span = datums::span_of(epoch);
  Engine E;
  LOADTBL(E);
  DATEREC DCUR;
  DCUR.CAL = "GRG";
  DCUR.JD = span.start_jd;
  JDTODATE(DCUR);
  ASTROEL(E, DCUR.JD);
  CONPREP(E, st);
  double sum = 0;
  const long hours = std::lround((span.end_jd - span.start_jd) * 24);
  for (long h = 0; h < hours; ++h) {
    E.THRS = static_cast<double>(h) - 24 * (DCUR.JD - span.start_jd);
    HGHTCALC(E, DCUR, 0, st);
    sum += E.HRES[1];
  }
  // The evaluation renews its tables an hour after the closed form does at
  // each interval's first hour; the means differ by some millionths.
  EXPECT_NEAR(datums::mean_level(st, epoch).msl, sum / static_cast<double>(hours), 1e-5);
  EXPECT_THROW(datums::station_datums(bundled("HELLGATE.CR4")), std::invalid_argument);
}

TEST(TidalDatums, NamesInAnyCase) {
  EXPECT_EQ(datums::name_of("mllw"), Name::MLLW);
  EXPECT_EQ(datums::name_of("Lat"), Name::LAT);
  EXPECT_FALSE(datums::name_of("NAVD88"));
  EXPECT_TRUE(datums::is_range(Name::GT));
  EXPECT_FALSE(datums::is_range(Name::HAT));
}

}  // namespace
