// The harmonic analysis of synthetic records whose truth is known: a year
// of Brest's tide (its constants from the world catalogue) at 10-minute
// samples with red noise of a storm surge's size and a fifth of the year
// missing in blocks; and a current of known tidal ellipses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <set>

#include "base/constituent_names.h"
#include "engine/analysis/ellipse.h"
#include "engine/analysis/harmonic_analysis.h"
#include "engine/analysis/nodal_terms.h"
#include "engine/analysis/rayleigh.h"
#include "stationfile/stationfile.h"

namespace {

constexpr double kDeg = 3.14159265358979323846 / 180;

double angle_between(double a, double b) { return std::remainder(a - b, 360.0); }

struct Truth {
  std::map<int, double> amplitude, phase;  // Greenwich phases
  double z0 = 0;
};

// The tide of the truth at the times, with f and u at each.
std::vector<double> tide(const Truth& t, const std::vector<double>& jd) {
  std::vector<int> ks;
  for (const auto& [k, _] : t.amplitude) ks.push_back(k);
  const analysis::NodalTerms n = analysis::nodal_terms(jd, ks);
  std::vector<double> out(jd.size(), t.z0);
  for (std::size_t i = 0; i < jd.size(); ++i)
    for (std::size_t j = 0; j < ks.size(); ++j)
      out[i] += n.f[i * ks.size() + j] * t.amplitude.at(ks[j]) * std::cos(n.arg[i * ks.size() + j] - t.phase.at(ks[j]) * kDeg);
  return out;
}

TEST(AnalysisSynthetic, BrestYearWithRedNoiseAndGapsIsRecoveredWithinIntervalsThatCoverAtTheirRate) {
  std::ifstream in(std::string(KORVEL_TEST_DATA) + "/analysis/BREST.TD4");
  const Station st = sf::read_station(in);
  // Ten-minute samples of 2015, a fifth of them missing in ten blocks.
  std::vector<double> all;
  const double start = 2457023.5;
  for (int i = 0; i < 365 * 144; ++i) all.push_back(start + i / 144.0);
  std::vector<char> keep(all.size(), 1);
  std::mt19937 random(2015);
  const std::size_t block = all.size() / 50;
  for (int b = 0; b < 10; ++b) {
    const std::size_t at = (2 * static_cast<std::size_t>(b) + 1) * all.size() / 21 + random() % (block / 2);
    for (std::size_t i = at; i < at + block; ++i) keep[i] = 0;
  }
  std::vector<double> jd;
  for (std::size_t i = 0; i < all.size(); ++i)
    if (keep[i]) jd.push_back(all[i]);
  ASSERT_NEAR(1 - static_cast<double>(jd.size()) / static_cast<double>(all.size()), 0.2, 0.01);
  // The truth: Brest's constants of the constituents a year resolves,
  // their epochs back to Greenwich phases.
  const std::vector<int> chosen = analysis::resolvable_constituents((jd.back() - jd.front()) * 24, 1.0 / 6, 1);
  Truth truth;
  truth.z0 = st.Z0;
  for (int k : chosen) {
    if (st.AMP[static_cast<std::size_t>(k)] <= 0) continue;
    truth.amplitude[k] = st.AMP[static_cast<std::size_t>(k)];
    truth.phase[k] = st.EPOCH[static_cast<std::size_t>(k)] + analysis::frequency_cph(k) * 360 * st.TZONE;
  }
  ASSERT_GE(truth.amplitude.size(), 25u);
  const std::vector<double> clean = tide(truth, jd);

  // Red noise: an AR(1) process of a few days' memory, 0.15 m in size.
  const auto red_noise = [&](std::mt19937& r) {
    std::normal_distribution<double> white(0, 1);
    const double phi = std::exp(-1.0 / (3 * 144));
    std::vector<double> out(all.size());
    double x = 0;
    for (double& v : out) v = x = phi * x + std::sqrt(1 - phi * phi) * 0.15 * white(r);
    std::vector<double> kept;
    for (std::size_t i = 0; i < all.size(); ++i)
      if (keep[i]) kept.push_back(out[i]);
    return kept;
  };
  int covered = 0, counted = 0;
  for (int realisation = 0; realisation < 12; ++realisation) {
    SCOPED_TRACE(realisation);
    const std::vector<double> noise = red_noise(random);
    analysis::Series s;
    s.jd = jd;
    for (std::size_t i = 0; i < jd.size(); ++i) s.u.push_back(clean[i] + noise[i]);
    analysis::Settings settings;
    settings.trend = false;
    const analysis::Result r = analysis::analyse(s, settings);
    for (const analysis::Constant& c : r.constants) {
      const double A = truth.amplitude.count(c.constituent) ? truth.amplitude.at(c.constituent) : 0;
      if (c.snr < 10) continue;
      const std::string name(sf::any_constituent_name(c.constituent));
      const bool amplitude_in = std::fabs(c.amplitude - A) <= c.amplitude_ci;
      const bool phase_in = A > 0 && std::fabs(angle_between(c.phase, truth.phase.at(c.constituent))) <= c.phase_ci;
      covered += amplitude_in + phase_in;
      counted += 2;
      // Far outside its interval is no chance of the noise (3 half-widths:
      // 1 in 10^9). In the long-period band the red noise's spectrum is
      // steep, its band average no estimate of the noise at one frequency:
      // there a constituent of a few millimetres can show SNR 10 (MM).
      if (c.frequency_cph < 0.01) continue;
      EXPECT_LE(std::fabs(c.amplitude - A), 3 * c.amplitude_ci) << name;
      if (A > 0) {
        EXPECT_LE(std::fabs(angle_between(c.phase, truth.phase.at(c.constituent))), 3 * c.phase_ci) << name;
      }
    }
  }
  const double rate = static_cast<double>(covered) / counted;
  std::printf("coverage of the 95 %% intervals: %d of %d, %.3f\n", covered, counted, rate);
  EXPECT_GT(counted, 200);
  EXPECT_GE(rate, 0.88);
  EXPECT_LE(rate, 0.99);
}

TEST(AnalysisSynthetic, CurrentEllipsesAndPrincipalAxisAreRecovered) {
  // M2 and K1 ellipses and a mean flow, 60 days of 10-minute u and v.
  const struct {
    const char* name;
    analysis::Ellipse e;
  } truth[] = {{"M2", {1.2, -0.3, 30, 120}}, {"K1", {0.4, 0.1, 100, 45}}, {"S2", {0.35, 0.05, 25, 160}}};
  std::vector<double> jd;
  for (int i = 0; i < 60 * 144; ++i) jd.push_back(2461406.5 + i / 144.0);
  std::vector<int> ks;
  for (const auto& t : truth) ks.push_back(sf::any_constituent_number(t.name));
  const analysis::NodalTerms n = analysis::nodal_terms(jd, ks);
  analysis::Series s;
  s.jd = jd;
  std::mt19937 random(1);
  std::normal_distribution<double> noise(0, 0.02);
  for (std::size_t i = 0; i < jd.size(); ++i) {
    double u = 0.1, v = -0.05;
    for (std::size_t j = 0; j < ks.size(); ++j) {
      double au, gu, av, gv;
      analysis::components_of(truth[j].e, au, gu, av, gv);
      const double f = n.f[i * ks.size() + j], a = n.arg[i * ks.size() + j];
      u += f * au * std::cos(a - gu * kDeg);
      v += f * av * std::cos(a - gv * kDeg);
    }
    s.u.push_back(u + noise(random));
    s.v.push_back(v + noise(random));
  }
  analysis::Settings settings;
  settings.constituents = ks;
  const analysis::Result r = analysis::analyse(s, settings);
  ASSERT_TRUE(r.current);
  EXPECT_NEAR(r.mean, 0.1, 0.002);
  EXPECT_NEAR(r.mean_v, -0.05, 0.002);
  for (const auto& t : truth) {
    SCOPED_TRACE(t.name);
    const int k = sf::any_constituent_number(t.name);
    const auto c = std::find_if(r.constants.begin(), r.constants.end(), [&](const analysis::Constant& x) { return x.constituent == k; });
    ASSERT_NE(c, r.constants.end());
    EXPECT_NEAR(c->major, t.e.major, 0.005);
    EXPECT_NEAR(c->minor, t.e.minor, 0.005);
    EXPECT_NEAR(angle_between(c->inclination, t.e.inclination), 0, 0.5);
    EXPECT_NEAR(angle_between(c->ellipse_phase, t.e.phase), 0, 0.5);
    EXPECT_NEAR(c->major, t.e.major, 3 * c->major_ci);
    EXPECT_GT(c->snr, 100);
  }
  // The principal axis is M2's, the ellipse that dominates the flow.
  EXPECT_NEAR(angle_between(r.principal_axis, 30), 0, 5);
  // The components' ellipse form and back.
  double au, gu, av, gv;
  analysis::components_of({1.2, -0.3, 30, 120}, au, gu, av, gv);
  const analysis::Ellipse back = analysis::ellipse_of(au, gu, av, gv);
  EXPECT_NEAR(back.major, 1.2, 1e-12);
  EXPECT_NEAR(back.minor, -0.3, 1e-12);
  EXPECT_NEAR(back.inclination, 30, 1e-9);
  EXPECT_NEAR(back.phase, 120, 1e-9);
}

}  // namespace
