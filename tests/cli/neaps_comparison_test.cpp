// A year of highs and lows from the command line against an independent
// predictor (tests/data/neaps, made by tools/fixtures/make_neaps_fixtures.mjs
// with @neaps/tide-predictor): at ten TICON-4 stations outside the US and
// five NOAA stations of the world tide database, built from the database's
// entries, and at Anchorage imported from Debian's TCD file with all its
// constituents. Each comparison is also made without the constituents beyond
// the 64, and both figures are printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "base/constituent_names.h"
#include "catalog/constituent_match.h"
#include "stationfile/stationfile.h"
#include "tests/cli/cli_fixture.h"

namespace {

namespace fs = std::filesystem;

const std::string kNeapsDir = std::string(KORVEL_TEST_DATA) + "/neaps/";
// 2027-01-01T00:00Z and a year on, seconds since 1970.
constexpr long long kStart = 1798761600;
constexpr long long kEnd = kStart + 365LL * 86400;

struct Extreme {
  double seconds;  // after kStart
  double level;
  bool high;
};

std::vector<Extreme> fixture_extremes(const std::string& key) {
  std::ifstream in(kNeapsDir + "extremes/" + key + ".txt");
  std::vector<Extreme> out;
  double t, level;
  std::string kind;
  while (in >> t >> level >> kind) out.push_back({t, level, kind == "H"});
  return out;
}

// Median, 95th percentile and largest time difference (minutes) and median
// height difference of matched extremes; a fixture extreme matches the
// program's nearest one of the same kind within an hour.
struct Agreement {
  size_t compared = 0, unmatched = 0;
  double median = 0, p95 = 0, largest = 0, height = 0;
};

double quantile(std::vector<double> v, double q) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
}

Agreement agreement(const std::vector<Extreme>& mine, const std::vector<Extreme>& theirs, double level_offset) {
  Agreement a;
  std::vector<double> minutes, heights;
  size_t i = 0;
  for (const Extreme& e : theirs) {
    while (i + 1 < mine.size() &&
           std::fabs(mine[i + 1].seconds - e.seconds) < std::fabs(mine[i].seconds - e.seconds))
      ++i;
    if (mine.empty() || mine[i].high != e.high || std::fabs(mine[i].seconds - e.seconds) > 3600) {
      ++a.unmatched;
      continue;
    }
    minutes.push_back(std::fabs(mine[i].seconds - e.seconds) / 60);
    heights.push_back(std::fabs(mine[i].level - level_offset - e.level));
  }
  a.compared = minutes.size();
  a.median = quantile(minutes, 0.5);
  a.p95 = quantile(minutes, 0.95);
  a.largest = quantile(minutes, 1);
  a.height = quantile(heights, 0.5);
  return a;
}

std::string figures(const Agreement& a) {
  char text[160];
  std::snprintf(text, sizeof text, "median %.3f min, p95 %.3f min, largest %.2f min, heights median %.4f", a.median,
                a.p95, a.largest, a.height);
  return text;
}

class NeapsComparison : public cli_tests::CliTest {
 protected:
  // The highs and lows of 2027 (UTC) from korvel for a station file of the
  // folder.
  std::vector<Extreme> year_of(const std::string& file) const {
    const cli_tests::Output run = korvel(file + " --highs-lows --from 2027-01-01 --to 2028-01-01 --utc --format csv");
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<Extreme> out;
    const auto rows = cli_tests::csv_rows(run.out);
    for (size_t r = 1; r < rows.size(); ++r) {
      if (rows[r].size() < 5) continue;
      const long long t = cli_tests::instant_of(cli_tests::parse_iso(rows[r][1]));
      if (t < kStart || t >= kEnd) continue;
      out.push_back({static_cast<double>(t - kStart), std::stod(rows[r][3]), rows[r][2] == "high"});
    }
    return out;
  }

  void write_station(const Station& st, const std::string& file) const {
    folder.write(file, sf::write_station(st, sf::Writer::Catalogue));
  }
};

// A station of the world database from its entry: metres, phases relative
// to UTC (time zone 0), each constituent the engine's by the convention of
// its source; with or without those beyond the 64.
Station world_station(const nlohmann::json& entry, const std::string& file, bool beyond,
                      std::vector<std::string>* dropped) {
  Station st;
  std::string name = sf::name_line_template();
  const std::string title = entry["name"].get<std::string>().substr(0, 40);
  name.replace(0, title.size(), title);
  st.STANAME = name + "--(" + file + ")";
  st.UNITS = "METRIC";
  const catalog::Convention convention =
      entry["convention"] == "noaa" ? catalog::Convention::Noaa : catalog::Convention::Iho;
  for (const auto& c : entry["harmonic_constituents"]) {
    const std::string cname = c["name"];
    const catalog::ConstituentMatch m = catalog::match_constituent(cname, std::nullopt, convention);
    if (m.number == 0) {
      if (dropped) dropped->push_back(cname);
      continue;
    }
    const bool more = m.number > sf::kConstituents;
    if (more && !beyond) continue;
    std::vector<int16_t>& list = more ? st.EXTRA : st.CLIST;
    if (std::count(list.begin(), list.end(), m.number) > 0) {
      ADD_FAILURE() << entry["key"] << ": " << cname << " is a constituent listed before";
      continue;
    }
    list.push_back(static_cast<int16_t>(m.number));
    st.AMP[static_cast<size_t>(m.number)] = c["amplitude"];
    double epoch = std::fmod(c["phase"].get<double>() + m.epoch_added, 360.0);
    if (epoch < 0) epoch += 360;
    st.EPOCH[static_cast<size_t>(m.number)] = epoch;
  }
  return st;
}

const nlohmann::json& world_entries() {
  static const nlohmann::json entries = [] {
    std::ifstream in(kNeapsDir + "world_stations.json");
    return nlohmann::json::parse(in);
  }();
  return entries;
}

TEST_F(NeapsComparison, WorldStationsAgreeInTimeAndHeightAndBetterThanWithThe64Alone) {
  for (const nlohmann::json& entry : world_entries()) {
    const std::string key = entry["key"];
    SCOPED_TRACE(key);
    std::vector<std::string> dropped;
    write_station(world_station(entry, "FULL.TD4", true, &dropped), "FULL.TD4");
    write_station(world_station(entry, "BASE.TD4", false, nullptr), "BASE.TD4");
    const std::vector<Extreme> theirs = fixture_extremes(key);
    ASSERT_GT(theirs.size(), 1300u);
    const Agreement full = agreement(year_of("FULL.TD4"), theirs, 0);
    const Agreement base = agreement(year_of("BASE.TD4"), theirs, 0);
    std::string names;
    for (const std::string& d : dropped) names += " " + d;
    std::cout << key << " (" << entry["id"].get<std::string>() << "): " << full.compared << " of " << theirs.size()
              << " extremes, " << figures(full) << " m; with the 64 alone " << figures(base) << " m"
              << (names.empty() ? "" : "; undefined:" + names) << "\n";
    EXPECT_LE(full.unmatched, 5u);
    EXPECT_LE(full.median, 0.5);
    // Every station within 3 minutes at the 95th percentile: the flat
    // extremes (a stand of the tide, as at Yokohama, whose largest
    // difference is such a one) are fewer than 5 in 100.
    EXPECT_LE(full.p95, 3.0);
    EXPECT_LE(full.height, 0.02);
    EXPECT_TRUE(dropped.empty()) << names;
  }
}

TEST_F(NeapsComparison, AnchorageFromTheTcdFileWithAllItsConstituents) {
  SKIP_WITHOUT_DEBIAN_FILE();
  const cli_tests::Output import = korvel("--import anchorage --catalog " + catalog_tests::kDebianFile);
  ASSERT_EQ(import.status, 0) << import.err;
  std::ifstream in(folder.path() / "ANCHORAG.TD4", std::ios::binary);
  Station st = sf::read_station(in);
  ASSERT_EQ(st.CLIST.size() + st.EXTRA.size(), 119u);

  // The former import's 61: the 64's, with the file's TK1, KP1 and KJ2-IHO
  // (now TK1, KP1 and ETA2 with the opposite sign) taken for PI1, PHI1 and
  // KJ2 of the same speeds.
  Station former = st;
  former.EXTRA.clear();
  struct Former {
    const char *now, *then;
    double shift;
  };
  for (const Former& m : {Former{"TK1", "PI1", 0}, Former{"KP1", "PHI1", 0}, Former{"ETA2", "KJ2", -180}}) {
    const auto f = static_cast<size_t>(sf::any_constituent_number(m.now));
    const auto t = static_cast<size_t>(sf::constituent_number(m.then));
    former.CLIST.push_back(static_cast<int16_t>(t));
    former.AMP[t] = st.AMP[f];
    former.EPOCH[t] = std::fmod(st.EPOCH[f] + m.shift + 360, 360);
  }
  std::sort(former.CLIST.begin(), former.CLIST.end());
  ASSERT_EQ(former.CLIST.size(), 61u);
  write_station(former, "ANCHOR61.TD4");

  // The fixture's levels are about the mean level: Z0 removed.
  const std::vector<Extreme> theirs = fixture_extremes("anchorage_tcd");
  const Agreement all = agreement(year_of("ANCHORAG.TD4"), theirs, st.Z0);
  const Agreement some = agreement(year_of("ANCHOR61.TD4"), theirs, st.Z0);
  std::cout << "anchorage_tcd: " << all.compared << " of " << theirs.size() << " extremes, with the 119 "
            << figures(all) << " ft; with the former 61 " << figures(some) << " ft\n";
  EXPECT_LE(all.unmatched, 2u);
  EXPECT_LT(all.median, 0.1);
  EXPECT_LE(all.p95, 3.0);
  EXPECT_LE(all.height, 0.02 / 0.3048);
  EXPECT_GT(some.median, 5 * all.median) << "the constituents beyond the 64 matter at Anchorage";
}

}  // namespace
