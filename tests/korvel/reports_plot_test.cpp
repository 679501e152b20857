// The character plot: its rows and marks, the samples placed by the value
// scale, a flat curve, and a span too small for its grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/failure.h"
#include "engine/plotscale.h"
#include "tests/korvel/reports_rig.h"
#include "tests/korvel/session.h"

namespace {

using testing_support::bundled_station;
using testing_support::empty_station;
using testing_support::lines_of;
using testing_support::ReportRig;
using testing_support::WorkDir;

// The printed plot of a range, as its lines (code page 437 bytes).
std::vector<std::string> printed_plot(const Station& station, const std::string& end,
                                      const std::string& interval) {
  WorkDir dir;
  ReportRig rig(station, " 2027/01/01", end, "Y\n" + interval + "\nx");
  rig.print_to("PLOT.TXT");
  TIDEPLOT(rig.P);
  EXPECT_TRUE(rig.backend.exhausted());
  return lines_of(rig.printed());
}

// The data rows of a printed plot: from the top border to the bottom one.
std::vector<std::string> plot_rows(const std::vector<std::string>& lines) {
  auto top = std::find_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.size() > 9 && l[8] == char(218); });
  auto bottom = std::find_if(lines.begin(), lines.end(),
                             [](const std::string& l) { return l.size() > 9 && l[8] == char(192); });
  if (top == lines.end() || bottom == lines.end()) return {};
  return {top, bottom + 1};
}

// T top, B bottom, D date row, S six-hour row, L label row, P plain row.
char kind_of(const std::string& row) {
  switch (static_cast<unsigned char>(row[8])) {
    case 218: return 'T';
    case 192: return 'B';
    case 195: return row[0] == ' ' ? 'S' : 'D';
    default: return row.substr(0, 5) == " 2027" ? 'L' : 'P';
  }
}

TEST(Plot, HalfHourRowsMarkHoursDaysAndSixHours) {
  const auto lines = printed_plot(bundled_station("BOSTON.TD4"), " 2027/01/02", ".5");
  ASSERT_GE(lines.size(), 7u);
  EXPECT_EQ(lines[6], "HEIGHTS IN FEET   -  TIME INTERVAL  0.50 HOURS STARTING AT 0015");
  const auto rows = plot_rows(lines);
  // Top row, 24 rows a day for two days, bottom row.
  ASSERT_EQ(rows.size(), 1u + 48u + 1u);
  EXPECT_EQ(rows[0].substr(0, 8), "01/01 FR");
  for (int hour = 1; hour <= 48; ++hour) {
    const std::string& row = rows[static_cast<size_t>(hour)];
    const int of_day = hour % 24;
    if (of_day == 23) {
      EXPECT_EQ(row.substr(0, 5), " 2027") << hour;
      EXPECT_NE(row[8], char(195)) << hour;
    } else if (of_day == 0) {
      EXPECT_EQ(row.substr(0, 8), hour == 24 ? "01/02 SA" : "01/03 SU") << hour;
      EXPECT_EQ(row[8], char(195)) << hour;
    } else if (of_day % 6 == 0) {
      const std::string label = of_day == 6 ? " 600" : of_day == 12 ? "1200" : "1800";
      EXPECT_EQ(row.substr(0, 8), "    " + label) << hour;
      EXPECT_EQ(row[8], char(195)) << hour;
    } else {
      EXPECT_EQ(row.substr(0, 9), std::string(8, ' ') + char(179)) << hour;
    }
  }
}

TEST(Plot, SamplesAreHalfBlocksOrAFullBlockInOrderOfValue) {
  const auto lines = printed_plot(bundled_station("BOSTON.TD4"), " 2027/01/01", ".5");
  const auto rows = plot_rows(lines);
  ASSERT_EQ(rows.size(), 26u);
  // The upper and lower sample of each row, hour by hour.
  ReportRig rig("BOSTON.TD4", " 2027/01/01", " 2027/01/01");
  std::vector<std::pair<double, int>> samples;
  int full_blocks = 0;
  for (size_t i = 1; i + 1 < rows.size(); ++i) {
    const std::string& row = rows[i];
    const size_t upper = row.find(char(223)), lower = row.find(char(220)), full = row.find(char(219));
    const double t = static_cast<double>(i) - 0.25;
    rig.P.E.THRS = t;
    HGHTCALC(rig.P);
    const double v1 = rig.P.E.HRES[1];
    rig.P.E.THRS = t + 0.5;
    HGHTCALC(rig.P);
    const double v2 = rig.P.E.HRES[1];
    if (full != std::string::npos) {
      ++full_blocks;
      EXPECT_EQ(upper, std::string::npos);
      EXPECT_EQ(lower, std::string::npos);
      samples.push_back({v1, static_cast<int>(full)});
      samples.push_back({v2, static_cast<int>(full)});
    } else {
      ASSERT_NE(upper, std::string::npos) << i;
      ASSERT_NE(lower, std::string::npos) << i;
      samples.push_back({v1, static_cast<int>(upper)});
      samples.push_back({v2, static_cast<int>(lower)});
    }
  }
  EXPECT_GT(full_blocks, 0);  // near high and low water
  std::sort(samples.begin(), samples.end());
  for (size_t k = 1; k < samples.size(); ++k) EXPECT_LE(samples[k - 1].second, samples[k].second);

  // Each sample stands in its column of the scale of the curve's span
  // around Z0 (the scale's own properties are tested with the engine).
  const PlotScale scale = make_scale(rig.P.E.SUMAMP, rig.P.STATION.Z0);
  for (const auto& [value, index] : samples) EXPECT_EQ(index + 1, scale.column(value)) << value;
}

TEST(Plot, ThreeHourRowsAreSixHoursApart) {
  const auto lines = printed_plot(bundled_station("BOSTON.TD4"), " 2027/01/02", "3");
  const auto rows = plot_rows(lines);
  ASSERT_EQ(rows.size(), 1u + 8u + 1u);
  std::string kinds;
  for (const std::string& r : rows) kinds += kind_of(r);
  // Rows at 6, 12, 18 and 24 h of each day: tick, tick, label, date.
  EXPECT_EQ(kinds, "TSSLDSSLDB");
  EXPECT_EQ(rows[4].substr(0, 8), "01/02 SA");
  EXPECT_EQ(rows[3].substr(0, 5), " 2027");
  // A tick row is labelled with the hour it stands for.
  EXPECT_EQ(rows[1].substr(4, 4), " 600");
  EXPECT_EQ(rows[2].substr(4, 4), "1200");
}

TEST(NoConstituents, PlotDrawsAFlatLineAtZ0) {
  const auto lines = printed_plot(empty_station(), " 2027/01/01", "1");
  const auto rows = plot_rows(lines);
  ASSERT_EQ(rows.size(), 1u + 12u + 1u);
  const size_t column = rows[1].find(char(219));
  ASSERT_NE(column, std::string::npos);
  for (size_t i = 1; i + 1 < rows.size(); ++i) EXPECT_EQ(rows[i].find(char(219)), column) << i;
  EXPECT_EQ(rows[0].find(char(220)), column);
  // The line lies between the grid labels on either side of the datum.
  const auto top = std::find(lines.begin(), lines.end(), rows[0]);
  ASSERT_NE(top, lines.begin());
  const std::string& label = *(top - 1);
  const size_t below = label.find(" 2.4"), above = label.find(" 2.6");
  ASSERT_NE(below, std::string::npos) << label;
  ASSERT_NE(above, std::string::npos) << label;
  EXPECT_GT(column, below + 2);
  EXPECT_LT(column, above + 2);
}

TEST(Plot, SpanVanishingBesideZ0LeavesNoGridIntervalsToDivideBy) {
  // The grid step is so small beside Z0 that the interval count rounds to 0.
  Station s = empty_station();
  s.Z0 = 14999.5;
  s.CLIST = {1};
  s.AMP[1] = 1e-295;
  ReportRig rig(s, " 2027/01/01", " 2027/01/01", "N\n1\n");
  try {
    TIDEPLOT(rig.P);
    ADD_FAILURE() << "no failure";
  } catch (const con::Failure& f) {
    EXPECT_EQ(f.number, con::kDivisionByZero);
    EXPECT_EQ(f.place, 5510);
  }
}

}  // namespace
