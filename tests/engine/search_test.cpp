// The extremes of a century walked in pieces on several threads against one
// walk from the start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/search.h"
#include "stationfile/stationfile.h"

namespace {

Station bundled(const std::string& file) {
  std::ifstream in(std::string(KORVEL_STATIONS) + "/" + file, std::ios::binary);
  return sf::read_station(in);
}

DATEREC date(const char* text) {
  DATEREC d;
  d.DATESTR = text;
  d.CAL = "XXX";
  PARSEDATE(d);
  return d;
}

// Every extreme from the start to the first at or after the end.
std::vector<FoundExtreme> extremes(const Station& st, const DATEREC& start, double end_jd, unsigned threads) {
  ExtremeSearch search(st, start, {.end_jd = end_jd, .limit_jd = end_jd + 366, .dsthrs = 0, .threads = threads});
  std::vector<FoundExtreme> out;
  while (const auto fx = search.next()) {
    out.push_back(*fx);
    if (fx->jd >= end_jd) break;
  }
  return out;
}

class PiecesAgainstOneWalk : public testing::TestWithParam<const char*> {};

TEST_P(PiecesAgainstOneWalk, SameExtremesInTheSameOrder) {
  const Station st = bundled(GetParam());
  const DATEREC start = date(" 2000/01/01");
  const double end = date(" 2099/12/31").JD;
  const std::vector<FoundExtreme> one = extremes(st, start, end, 1);
  const std::vector<FoundExtreme> pieces = extremes(st, start, end, 8);
  ASSERT_GT(one.size(), 60000u);
  ASSERT_EQ(pieces.size(), one.size());
  double worst_jd = 0, worst_value = 0;
  for (size_t i = 0; i < one.size(); ++i) {
    ASSERT_EQ(pieces[i].sign, one[i].sign) << i;
    worst_jd = std::max(worst_jd, std::fabs(pieces[i].jd - one[i].jd));
    worst_value = std::max(worst_value, std::fabs(pieces[i].hres[1] - one[i].hres[1]));
  }
  // Where a piece took over, its walk reached the same extreme along another
  // path: the times agree to the finder's last Newton step, far below the
  // printed minute (1e-5 day is 0.9 s; seen: 0.2 s at a current's broad
  // maxima), the values to far below the printed hundredth.
  EXPECT_LT(worst_jd, 1e-5);
  EXPECT_LT(worst_value, 1e-9);
  std::printf("%-12s %zu extremes, largest differences %.1e day, %.1e\n", GetParam(), one.size(), worst_jd,
              worst_value);
}

INSTANTIATE_TEST_SUITE_P(Stations, PiecesAgainstOneWalk,
                         testing::Values("BOSTON.TD4", "PENSACOL.TD4", "HONOLULU.TD4", "CHSHRBRC.CR4"),
                         [](const testing::TestParamInfo<const char*>& p) {
                           const std::string file = p.param;
                           return file.substr(0, file.find('.'));
                         });

TEST(ExtremeSearch, StationThatNeverTurnsEndsTheSearch) {
  const Station flat;  // no constituents
  const DATEREC start = date(" 2000/01/01");
  EXPECT_TRUE(extremes(flat, start, start.JD + 3650, 8).empty());
}

TEST(ExtremeSearch, LeftMidwayStopsItsThreads) {
  const Station st = bundled("BOSTON.TD4");
  const DATEREC start = date(" 2000/01/01");
  int taken = 0;
  {
    ExtremeSearch search(st, start, {.end_jd = start.JD + 36500, .limit_jd = start.JD + 36866, .threads = 8});
    while (taken < 10 && search.next()) ++taken;
  }  // the destructor stops and joins the walks that still run
  EXPECT_EQ(taken, 10);
}

}  // namespace
