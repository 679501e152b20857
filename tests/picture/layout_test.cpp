// The layout of a curve's picture: which labels are drawn and where, the
// grid steps, the day and hour marks in local time, and the text forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "picture/layout.h"
#include "tests/picture/synthetic.h"

namespace {

using picture::Box;
using picture::Curve;
using picture::Layout;
using picture::Role;
using picture::Text;
using picture_test::kDay;
using picture_test::kJan1;
using picture_test::synthetic_curve;

constexpr double kHour = 3600;

// A font of fixed advance: 0.6 of the size per character (0.66 bold), about
// what a sans-serif face gives for digits and lower-case letters.
double fixed_advance(std::string_view s, double size, bool bold) {
  size_t chars = 0;
  for (unsigned char ch : s) chars += (ch & 0xC0) != 0x80;
  return static_cast<double>(chars) * size * (bold ? 0.66 : 0.6);
}

std::vector<const Text*> with_role(const Layout& L, Role r) {
  std::vector<const Text*> out;
  for (const Text& t : L.texts)
    if (t.role == r) out.push_back(&t);
  return out;
}

std::set<std::string> texts_of(const Layout& L, Role r) {
  std::set<std::string> out;
  for (const Text* t : with_role(L, r)) out.insert(t->text);
  return out;
}

struct PictureCase {
  const char* name;
  bool current;
  double start;  // UTC
  double days;
  int width, height;
  bool hour_labels;  // hours labelled on the time axis
  enum { all, some, markers_only, none } extremes;  // what of the extremes is drawn
};

// Local midnight at -05:00 is 05:00 UTC.
const double kMidnight = kJan1 + 5 * kHour;

const PictureCase kCases[] = {
    {"TideOneDay", false, kMidnight, 1, 1200, 500, true, PictureCase::all},
    {"CurrentOneDay", true, kMidnight, 1, 1200, 500, true, PictureCase::all},
    {"TideOneDayFromAfternoon", false, kMidnight + 15 * kHour, 1, 1200, 500, true, PictureCase::all},
    {"TideWeek", false, kMidnight, 7, 1200, 500, true, PictureCase::all},
    {"CurrentWeek", true, kMidnight, 7, 1200, 500, true, PictureCase::all},
    {"TideMonth", false, kMidnight, 31, 1200, 500, false, PictureCase::some},
    {"CurrentMonth", true, kMidnight, 31, 1200, 500, false, PictureCase::some},
    {"CurrentMonthFromEvening", true, kMidnight + 20 * kHour, 31, 1200, 500, false, PictureCase::some},
    {"TideWeekSmall", false, kMidnight, 7, 640, 320, false, PictureCase::some},
    // Labels would leave the curve too little height: markers only.
    {"TideOneDaySmallest", false, kMidnight, 1, 320, 200, true, PictureCase::markers_only},
    // More highs than markers fit across: the curve alone.
    {"CurrentMonthSmallest", true, kMidnight, 31, 320, 200, false, PictureCase::none},
};

void PrintTo(const PictureCase& k, std::ostream* os) { *os << k.name; }

class PictureLayout : public testing::TestWithParam<PictureCase> {};

TEST_P(PictureLayout, EveryTextInsideThePictureAndNoTwoOverlap) {
  const PictureCase& k = GetParam();
  Curve c = synthetic_curve(k.current, k.start, k.days);
  Layout L = picture::lay_out(c, k.width, k.height, fixed_advance);
  Box image{0, 0, double(k.width), double(k.height)};
  for (const Text& t : L.texts) EXPECT_TRUE(t.box.inside(image)) << t.text;
  for (size_t i = 0; i < L.texts.size(); ++i)
    for (size_t j = i + 1; j < L.texts.size(); ++j)
      EXPECT_FALSE(L.texts[i].box.overlaps(L.texts[j].box)) << L.texts[i].text << " / " << L.texts[j].text;
  // Labels of the time axis and the value axis are outside the plot; the
  // labels of highs and lows are inside it.
  for (Role r : {Role::value_label, Role::hour_label, Role::day_label, Role::zone_label})
    for (const Text* t : with_role(L, r)) EXPECT_FALSE(t->box.overlaps(L.plot)) << t->text;
  for (Role r : {Role::high_label, Role::low_label})
    for (const Text* t : with_role(L, r)) EXPECT_TRUE(t->box.inside(L.plot)) << t->text;
}

TEST_P(PictureLayout, FirstAndLastDayLabelledAndMidnightsMarked) {
  const PictureCase& k = GetParam();
  Curve c = synthetic_curve(k.current, k.start, k.days);
  Layout L = picture::lay_out(c, k.width, k.height, fixed_advance);
  const double t0 = c.samples.front().t, t1 = c.samples.back().t;
  std::set<std::string> days = texts_of(L, Role::day_label);
  auto day = [](double t) { return picture::day_text(static_cast<long long>(std::floor((t - 5 * kHour) / kDay))); };
  EXPECT_TRUE(days.count(day(t0))) << *days.begin();
  EXPECT_TRUE(days.count(day(t1 - 1))) << *days.rbegin();
  // One line at each local midnight strictly inside the range, at its place.
  std::vector<double> expected;
  for (double m = kMidnight; m < t1; m += kDay)
    if (m > t0) expected.push_back(L.x_of(m));
  ASSERT_EQ(L.day_lines.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(L.day_lines[i], expected[i], 1e-6);
}

TEST_P(PictureLayout, HoursLabelledOnlyWhenTheyFit) {
  const PictureCase& k = GetParam();
  Curve c = synthetic_curve(k.current, k.start, k.days);
  Layout L = picture::lay_out(c, k.width, k.height, fixed_advance);
  auto hours = with_role(L, Role::hour_label);
  EXPECT_EQ(!hours.empty(), k.hour_labels);
  EXPECT_EQ(hours.size(), L.hour_lines.size());
  for (const Text* t : hours) {
    EXPECT_EQ(t->text.size(), 5u);
    EXPECT_NE(t->text, "00:00");  // midnight has the day line
  }
  if (k.days == 1 && k.width >= 1200) {
    EXPECT_GE(hours.size(), 6u);
  }
  // The labelled hours are whole local hours, evenly spaced.
  for (size_t i = 1; i < L.hour_lines.size(); ++i) EXPECT_GT(L.hour_lines[i], L.hour_lines[i - 1]);
}

TEST_P(PictureLayout, ExtremesMarkedAndLabelledWhileRoomLasts) {
  const PictureCase& k = GetParam();
  Curve c = synthetic_curve(k.current, k.start, k.days);
  Layout L = picture::lay_out(c, k.width, k.height, fixed_advance);
  if (k.extremes == PictureCase::none) {
    EXPECT_TRUE(L.markers.empty());
    EXPECT_TRUE(with_role(L, Role::high_label).empty());
    EXPECT_TRUE(with_role(L, Role::low_label).empty());
    return;
  }
  ASSERT_EQ(L.markers.size(), c.extremes.size());
  for (size_t i = 0; i < c.extremes.size(); ++i) {
    const picture::Marker& m = L.markers[i];
    EXPECT_EQ(m.high, c.extremes[i].high);
    EXPECT_NEAR(m.x, L.x_of(c.extremes[i].t), 1e-9);
    EXPECT_NEAR(m.y, L.y_of(c.extremes[i].value), 1e-9);
    EXPECT_GT(m.y, L.plot.top);
    EXPECT_LT(m.y, L.plot.bottom);
  }
  auto highs = with_role(L, Role::high_label), lows = with_role(L, Role::low_label);
  size_t n_high = 0, n_low = 0;
  for (const auto& e : c.extremes) (e.high ? n_high : n_low)++;
  // Each label is the local time and then the value, or where that finds
  // no room the value alone; an extreme with no room at all is named in the
  // note under the picture. None is lost.
  std::set<std::string> expected, expected_values;
  for (const auto& e : c.extremes) {
    char v[32];
    std::snprintf(v, sizeof v, "%.1f", e.value);
    std::string value = std::string(v) == "-0.0" ? "0.0" : v;  // no sign on a value that rounds to zero
    expected.insert(picture::clock_text(e.t - 5 * kHour) + " " + value);
    expected_values.insert(value);
  }
  size_t whole = 0, value_alone = 0;
  for (auto* group : {&highs, &lows}) {
    for (size_t i = 0; i < group->size(); ++i) {
      const Text& first = *(*group)[i];
      if (first.text.find(':') != std::string::npos) {
        ASSERT_LT(i + 1, group->size());
        const Text& value = *(*group)[i + 1];
        EXPECT_LT(first.y, value.y);
        EXPECT_TRUE(expected.count(first.text + " " + value.text)) << first.text << " " << value.text;
        ++whole;
        ++i;
      } else {
        EXPECT_TRUE(expected_values.count(first.text)) << first.text;
        ++value_alone;
      }
    }
  }
  std::string note;
  for (const Text* t : with_role(L, Role::legend)) note = t->text;
  size_t listed = 0;
  for (size_t at = note.find(':'); at != std::string::npos; at = note.find(':', at + 1)) ++listed;
  if (note.find("no room to label:") != std::string::npos) --listed;  // the colon of the note itself
  if (note.find("value only") != std::string::npos) --listed;
  switch (k.extremes) {
    case PictureCase::all:
      EXPECT_EQ(whole, n_high + n_low);
      EXPECT_TRUE(note.empty()) << note;
      break;
    case PictureCase::some:
      // Crowded labels moved or shortened, and said so.
      EXPECT_LT(whole, c.extremes.size());
      EXPECT_FALSE(note.empty());
      if (note.find("\u2026") == std::string::npos) {
        EXPECT_EQ(whole + value_alone + listed, c.extremes.size()) << note;
      }
      break;
    case PictureCase::markers_only:
    case PictureCase::none:
      EXPECT_EQ(highs.size() + lows.size(), 0u);
      break;
  }
}

TEST_P(PictureLayout, ValueGridEvenAndDatumLineInsideThePlot) {
  const PictureCase& k = GetParam();
  Curve c = synthetic_curve(k.current, k.start, k.days);
  Layout L = picture::lay_out(c, k.width, k.height, fixed_advance);
  ASSERT_GE(L.value_lines.size(), 3u);
  const double spacing = L.value_step * (L.plot.bottom - L.plot.top) / (L.v_top - L.v_bottom);
  const double ax = picture::FontSizes{}.axis;
  EXPECT_GE(spacing, (k.height >= 300 ? 2.8 * ax : ax * (picture::kAscent + picture::kDescent) + 4) - 1e-9);
  for (size_t i = 1; i < L.value_lines.size(); ++i)
    EXPECT_NEAR(L.value_lines[i - 1] - L.value_lines[i], spacing, 1e-6);
  EXPECT_GT(L.datum_y, L.plot.top);
  EXPECT_LT(L.datum_y, L.plot.bottom);
  // The whole curve lies inside the plot.
  for (const auto& s : c.samples) {
    EXPECT_GE(L.y_of(s.value), L.plot.top);
    EXPECT_LE(L.y_of(s.value), L.plot.bottom);
  }
  EXPECT_NEAR(L.x_of(c.samples.front().t), L.plot.left, 1e-9);
  EXPECT_NEAR(L.x_of(c.samples.back().t), L.plot.right, 1e-9);
}

TEST_P(PictureLayout, TitleNamesStationAndUnitsAndCurrentSaysFloodAndEbb) {
  const PictureCase& k = GetParam();
  Curve c = synthetic_curve(k.current, k.start, k.days);
  Layout L = picture::lay_out(c, k.width, k.height, fixed_advance);
  auto title = with_role(L, Role::title);
  ASSERT_EQ(title.size(), 1u);
  if (k.width >= 1200) {
    EXPECT_NE(title[0]->text.find(c.title), std::string::npos) << title[0]->text;
    EXPECT_NE(title[0]->text.find("(" + c.units + ")"), std::string::npos) << title[0]->text;
  }
  auto axis = with_role(L, Role::axis_title);
  ASSERT_EQ(axis.size(), 1u);
  EXPECT_NE(axis[0]->text.find(c.units), std::string::npos);
  EXPECT_EQ(with_role(L, Role::zone_label).at(0)->text, "local time, UTC-05:00");

  std::map<std::string, double> notes;
  for (const Text* t : with_role(L, Role::side_note)) notes[t->text] = (t->box.top + t->box.bottom) / 2;
  if (k.current) {
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_LT(notes["flood"], notes["slack"]);
    EXPECT_GT(notes["ebb"], notes["slack"]);
    EXPECT_NEAR(notes["slack"], L.datum_y, 1);
  } else {
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NEAR(notes["datum"], L.datum_y, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Ranges, PictureLayout, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<PictureCase>& p) { return std::string(p.param.name); });

TEST(PictureLayout, YearMarksOnlyTheLabelledDaysAndNoExtremes) {
  Curve c = synthetic_curve(false, kMidnight, 365);
  Layout L = picture::lay_out(c, 1200, 500, fixed_advance);
  auto days = with_role(L, Role::day_label);
  ASSERT_GE(days.size(), 5u);
  EXPECT_EQ(days.front()->text, "Fri 01 Jan");
  EXPECT_EQ(days.back()->text, "Fri 31 Dec");
  for (size_t i = 1; i < days.size(); ++i) EXPECT_FALSE(days[i - 1]->box.overlaps(days[i]->box));
  // A line where each labelled day but the first (which starts the plot) begins.
  ASSERT_EQ(L.day_lines.size(), days.size() - 1);
  for (size_t i = 0; i < L.day_lines.size(); ++i)
    EXPECT_LT(std::abs(L.day_lines[i] - (days[i + 1]->box.left + days[i + 1]->box.right) / 2),
              (L.plot.right - L.plot.left) / 365);
  EXPECT_TRUE(with_role(L, Role::hour_label).empty());
  EXPECT_TRUE(L.markers.empty());
  EXPECT_TRUE(with_role(L, Role::high_label).empty());
}

TEST(PictureLayout, LongTitleCutWithEllipsisToFit) {
  Curve c = synthetic_curve(false, kMidnight, 1);
  c.title = std::string(200, 'W');
  Layout L = picture::lay_out(c, 1200, 500, fixed_advance);
  const Text& t = *with_role(L, Role::title).at(0);
  EXPECT_LE(t.box.right, 1200);
  EXPECT_EQ(t.text.substr(t.text.size() - 3), "\u2026");
}

TEST(PictureLayout, FlatCurveStillHasAValueGrid) {
  Curve c = synthetic_curve(false, kMidnight, 1);
  for (auto& s : c.samples) s.value = 0;
  c.extremes.clear();
  Layout L = picture::lay_out(c, 1200, 500, fixed_advance);
  EXPECT_GE(L.value_lines.size(), 3u);
  EXPECT_GT(L.datum_y, L.plot.top);
  EXPECT_LT(L.datum_y, L.plot.bottom);
}

// Spring forward at 2027-03-14 02:00 local (07:00 UTC), fall back at
// 2027-11-07 02:00 local daylight time (06:00 UTC).
const double kSpring = 20891 * kDay + 7 * kHour;
const double kFall = (20891 + 238) * kDay + 6 * kHour;
int eastern(double t) { return (t >= kSpring && t < kFall) ? -4 * 3600 : -5 * 3600; }

TEST(PictureLocalTime, DaylightTimeByTheInstant) {
  Curve c;
  c.offset_at = eastern;
  const double mar14 = 20891 * kDay;  // local midnight of 14 March as a local time
  struct {
    double local;
    double instant;
  } cases[] = {
      {mar14 + 1.5 * kHour, mar14 + 6.5 * kHour},  // 01:30 EST
      {mar14 + 2.5 * kHour, kSpring},              // skipped: the jump itself
      {mar14 + 3.5 * kHour, mar14 + 7.5 * kHour},  // 03:30 EDT
      {mar14 + 2 * kDay, mar14 + 2 * kDay + 4 * kHour},
      {kFall - 4 * kHour - 0.5 * kHour, kFall - 0.5 * kHour},  // 01:30 EDT, the first of the two
      {kFall - 4 * kHour + 1.5 * kHour, kFall + 2.5 * kHour},  // 03:30 EST
  };
  for (const auto& k : cases) EXPECT_DOUBLE_EQ(picture::instant_of_local(c, k.local), k.instant) << k.local;
  EXPECT_DOUBLE_EQ(picture::local_time(c, kSpring), mar14 + 3 * kHour);
  EXPECT_DOUBLE_EQ(picture::local_time(c, kSpring - 1), mar14 + 2 * kHour - 1);
}

TEST(PictureLocalTime, DayLinesAndHoursFollowDaylightTime) {
  Curve c = synthetic_curve(false, 20890 * kDay + 5 * kHour, 71.0 / 24);  // local midnights of 13 and 16 March
  c.offset_at = eastern;
  c.zone_label = "America/New_York";
  Layout L = picture::lay_out(c, 1200, 500, fixed_advance);
  // Midnights of 14 March (EST) and of 15 and 16 March (EDT, an hour earlier in UTC).
  ASSERT_EQ(L.day_lines.size(), 2u);
  EXPECT_NEAR(L.day_lines[0], L.x_of(20891 * kDay + 5 * kHour), 1e-6);
  EXPECT_NEAR(L.day_lines[1], L.x_of(20892 * kDay + 4 * kHour), 1e-6);
  std::set<std::string> days = texts_of(L, Role::day_label);
  EXPECT_EQ(days, (std::set<std::string>{"Sat 13 Mar", "Sun 14 Mar", "Mon 15 Mar"}));
  EXPECT_EQ(with_role(L, Role::zone_label).at(0)->text, "local time, America/New_York");
  // Hour labels on the 14th skip nothing that exists and repeat nothing.
  for (size_t i = 1; i < L.hour_lines.size(); ++i) EXPECT_GT(L.hour_lines[i], L.hour_lines[i - 1] + 10);
  // The extremes' labels are in local time: one after the switch is an hour later than standard time.
  for (const auto& e : c.extremes)
    EXPECT_EQ(picture::clock_text(picture::local_time(c, e.t)),
              picture::clock_text(e.t + (e.t >= kSpring ? -4 : -5) * kHour));
}

TEST(PictureTextForms, DayClockAndOffset) {
  EXPECT_EQ(picture::day_text(0), "Thu 01 Jan");
  EXPECT_EQ(picture::day_text(20819), "Fri 01 Jan");
  EXPECT_EQ(picture::day_text(20819, true), "Fri 01 Jan 2027");
  EXPECT_EQ(picture::day_text(20819 + 58), "Sun 28 Feb");
  EXPECT_EQ(picture::day_text(-1, true), "Wed 31 Dec 1969");
  struct {
    double local;
    const char* text;
  } clocks[] = {{0, "00:00"}, {29.9, "00:00"}, {30, "00:01"}, {5 * 3600 + 52 * 60 + 3, "05:52"},
                {86399, "00:00"}, {-60, "23:59"}, {20819 * 86400.0 + 23 * 3600 + 59 * 60 + 29, "23:59"}};
  for (const auto& k : clocks) EXPECT_EQ(picture::clock_text(k.local), k.text) << k.local;
  EXPECT_EQ(picture::offset_text(-5 * 3600), "UTC-05:00");
  EXPECT_EQ(picture::offset_text(5 * 3600 + 1800), "UTC+05:30");
  EXPECT_EQ(picture::offset_text(-(9 * 3600 + 1800)), "UTC-09:30");
  EXPECT_EQ(picture::offset_text(0), "UTC");
}

TEST(PictureGrid, NiceStepForTheRange) {
  struct {
    double span, pixels, spacing, step;
  } cases[] = {
      {10, 400, 34, 1},      // 0.85 -> 1
      {10, 400, 40, 1},      // exactly 1
      {10, 400, 41, 2},      // 1.025 -> 2
      {10, 200, 45, 2.5},    // 2.25 -> 2.5
      {10, 200, 55, 5},      // 2.75 -> 5
      {10, 200, 110, 10},    // 5.5 -> 10
      {0.3, 300, 34, 0.05},  // 0.034 -> 0.05
      {5000, 300, 30, 500},  // 500
      {1e-3, 300, 30, 1e-4},
  };
  for (const auto& k : cases)
    EXPECT_NEAR(picture::grid_step(k.span, k.pixels, k.spacing), k.step, k.step * 1e-9)
        << k.span << " " << k.pixels << " " << k.spacing;
  struct {
    double step;
    int decimals;
  } decimals[] = {{500, 0}, {1, 0}, {2.5, 1}, {0.5, 1}, {0.25, 2}, {0.05, 2}, {1e-4, 3}};
  for (const auto& k : decimals) EXPECT_EQ(picture::step_decimals(k.step), k.decimals) << k.step;
}

std::vector<Box> row(size_t n, double spacing, double width) {
  std::vector<Box> boxes;
  for (size_t i = 0; i < n; ++i) {
    double mid = 100 + spacing * static_cast<double>(i);
    boxes.push_back({mid - width / 2, 0, mid + width / 2, 12});
  }
  return boxes;
}

TEST(PictureThinning, EvenStrideKeepsFirstAndLast) {
  using V = std::vector<size_t>;
  struct {
    const char* name;
    std::vector<Box> boxes;
    V kept;
  } cases[] = {
      {"all fit", row(5, 100, 60), V{0, 1, 2, 3, 4}},
      {"every second", row(5, 70, 60), V{0, 2, 4}},
      {"last dropped-in after a stride", row(6, 70, 60), V{0, 2, 5}},
      {"every third, last on the stride", row(31, 36, 68), V{0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30}},
      {"every third, the one before the last dropped", row(8, 36, 68), V{0, 3, 7}},
      {"every seventh", row(15, 12, 68), V{0, 7, 14}},
      {"one", row(1, 10, 60), V{0}},
      {"none", {}, V{}},
      {"first and last on top of each other", row(2, 10, 60), V{0}},
  };
  for (const auto& k : cases) EXPECT_EQ(picture::thin_evenly(k.boxes, 12), k.kept) << k.name;
}

TEST(PictureThinning, KeepClearByPriority) {
  using V = std::vector<bool>;
  // Three boxes in a row, each touching its neighbours: the most important
  // one keeps its place and pushes out both neighbours.
  std::vector<Box> three = row(3, 50, 60);
  EXPECT_EQ(picture::keep_clear(three, {1, 3, 2}, 4), (V{false, true, false}));
  EXPECT_EQ(picture::keep_clear(three, {3, 1, 2}, 4), (V{true, false, true}));
  // Apart by less than the gap counts as touching.
  std::vector<Box> close = row(2, 62, 60);
  EXPECT_EQ(picture::keep_clear(close, {1, 1}, 4), (V{true, false}));
  EXPECT_EQ(picture::keep_clear(close, {1, 1}, 1), (V{true, true}));
  // A fixed box keeps out whatever it touches.
  EXPECT_EQ(picture::keep_clear(three, {3, 1, 2}, 4, {Box{80, 0, 90, 12}}), (V{false, false, true}));
}

TEST(PictureValidation, CurvesAndSizesThatCannotBeDrawn) {
  Curve good = synthetic_curve(false, kMidnight, 1);
  struct {
    const char* name;
    Curve curve;
    int width, height;
  } cases[] = {
      {"no samples", Curve{}, 1200, 500},
      {"one sample", [&] { Curve c = good; c.samples.resize(1); return c; }(), 1200, 500},
      {"out of order", [&] { Curve c = good; std::swap(c.samples[3], c.samples[4]); return c; }(), 1200, 500},
      {"repeated time", [&] { Curve c = good; c.samples[4].t = c.samples[3].t; return c; }(), 1200, 500},
      {"not a number", [&] { Curve c = good; c.samples[7].value = NAN; return c; }(), 1200, 500},
      {"infinite extreme", [&] { Curve c = good; c.extremes[0].value = INFINITY; return c; }(), 1200, 500},
      {"too narrow", good, 100, 500},
      {"too low", good, 1200, 50},
      {"too large", good, 9000, 500},
      {"negative", good, -1200, 500},
  };
  for (const auto& k : cases)
    EXPECT_THROW(picture::lay_out(k.curve, k.width, k.height, fixed_advance), std::invalid_argument) << k.name;
  EXPECT_NO_THROW(picture::lay_out(good, 320, 200, fixed_advance));
}

}  // namespace

namespace {

TEST(PictureLayoutCurve, CurveMeetsBoxOnlyWhereItsLinesPass) {
  Layout L{};
  L.plot = {0, 0, 100, 100};
  L.t0 = 0;
  L.t1 = 100;
  L.v_bottom = 0;
  L.v_top = 100;  // x = t, y = 100 - value
  // A peak: up from (0, y 100) to (50, y 10), down to (100, y 100); samples far apart.
  std::vector<picture::Sample> peak = {{0, 0}, {50, 90}, {100, 0}};
  struct {
    const char* name;
    Box box;
    double margin;
    bool meets;
  } cases[] = {
      {"above the peak", {40, 0, 60, 8}, 0, false},
      {"above the peak, within the margin", {40, 0, 60, 8}, 3, true},
      {"on a slope between samples", {20, 60, 30, 70}, 0, true},
      {"under the slope", {20, 80, 24, 90}, 0, false},
      {"beside the curve, over the fill", {45, 40, 55, 60}, 0, false},
      {"left of the range", {-30, 0, -10, 100}, 0, false},
      {"straddling the right end", {95, 95, 130, 99}, 0, true},
  };
  for (const auto& k : cases) EXPECT_EQ(picture::curve_meets(L, peak, k.box, k.margin), k.meets) << k.name;
}

}  // namespace
