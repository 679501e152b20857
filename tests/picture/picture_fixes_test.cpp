// The faults pictures had, each held down: a range that ends a hair past
// midnight across a clock change (the subtitle and the day labels ran a day
// too far, and a week lost every other day's label to that extra day);
// labels that sat on the datum line or were dropped where they crowd; text
// drawn as outlines (a week of half a megabyte, not searchable); and the
// marks of slack water and crossings and the nights' shading.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "picture/layout.h"
#include "tests/picture/synthetic.h"
#include "tests/temp_folder.h"

namespace {

using picture::Layout;
using picture::Role;
using picture::Text;
using picture_test::kDay;
using picture_test::kJan1;

constexpr double kHour = 3600;

double fixed_advance(std::string_view s, double size, bool bold) {
  size_t chars = 0;
  for (unsigned char ch : s) chars += (ch & 0xC0) != 0x80;
  return static_cast<double>(chars) * size * (bold ? 0.66 : 0.6);
}

std::vector<std::string> texts_of(const Layout& L, Role r) {
  std::vector<std::string> out;
  for (const Text& t : L.texts)
    if (t.role == r) out.push_back(t.text);
  return out;
}

// New York's offsets around the change of 14 March 2027 (07:00 UTC).
constexpr double kMar13 = kJan1 + 71 * kDay;  // 2027-03-13 00:00 UTC
constexpr double kSpringForward = kMar13 + kDay + 7 * kHour;
int new_york(double t) { return t < kSpringForward ? -5 * 3600 : -4 * 3600; }

// A curve from local midnight of 13 March to local midnight after the last
// day, its end a few tens of microseconds late, as times made from Julian
// days are.
picture::Curve across_the_change(int days) {
  picture::Curve c = picture_test::synthetic_curve(false, kMar13 + 5 * kHour, days);
  c.offset_at = new_york;
  c.zone_label = "America/New_York";
  const double end = kMar13 + days * kDay + 4 * kHour + 3e-5;
  while (c.samples.back().t >= end) c.samples.pop_back();
  c.samples.push_back({end, c.samples.back().value});
  return c;
}

TEST(PictureFixes, ARangeAcrossAClockChangeEndsOnItsLastDayWithEveryDayLabelled) {
  const Layout three = picture::lay_out(across_the_change(3), 1200, 500, fixed_advance);
  EXPECT_EQ(texts_of(three, Role::subtitle), std::vector<std::string>{"Sat 13 Mar 2027 \u2013 Mon 15 Mar 2027"});
  EXPECT_EQ(texts_of(three, Role::day_label), (std::vector<std::string>{"Sat 13 Mar", "Sun 14 Mar", "Mon 15 Mar"}));
  // A week, small: every one of its seven days named, and no eighth.
  const Layout week = picture::lay_out(across_the_change(7), 800, 400, fixed_advance);
  EXPECT_EQ(texts_of(week, Role::day_label),
            (std::vector<std::string>{"Sat 13 Mar", "Sun 14 Mar", "Mon 15 Mar", "Tue 16 Mar", "Wed 17 Mar",
                                      "Thu 18 Mar", "Fri 19 Mar"}));
}

// Labels of the highs and lows: each text's box.
std::vector<const Text*> labels_of(const Layout& L) {
  std::vector<const Text*> out;
  for (const Text& t : L.texts)
    if (t.role == Role::high_label || t.role == Role::low_label) out.push_back(&t);
  return out;
}

TEST(PictureFixes, LabelsOfLowsNearTheDatumKeepOffItsLine) {
  // Lows a few tenths above the datum: their labels would sit on its line.
  picture::Curve c = picture_test::synthetic_curve(false, kJan1 + 5 * kHour, 7);
  for (picture::Sample& s : c.samples) s.value += 0.9;
  for (picture::Extreme& e : c.extremes) e.value += 0.9;
  const Layout L = picture::lay_out(c, 1200, 500, fixed_advance);
  const picture::Box line{L.plot.left, L.datum_y - 1, L.plot.right, L.datum_y + 1};
  size_t lows = 0;
  for (const Text* t : labels_of(L)) {
    EXPECT_FALSE(t->box.overlaps(line)) << t->text << " at " << t->y << ", datum at " << L.datum_y;
    lows += t->role == Role::low_label;
  }
  EXPECT_GT(lows, 10u);
  for (const auto& a : labels_of(L))
    for (const auto& b : labels_of(L))
      if (a != b) {
        EXPECT_FALSE(a->box.overlaps(b->box)) << a->text << " and " << b->text;
      }
}

TEST(PictureFixes, CrowdedLabelsAreMovedOrShortenedAndNoneIsLost) {
  // A strong diurnal inequality: a lower high and a higher low close
  // together every day, as at a mixed-tide station.
  picture::Curve c;
  c.title = "Mixed tide";
  c.units = "ft";
  c.utc_offset_seconds = -8 * 3600;
  const auto value = [](double t) {
    const double h = (t - kJan1) / kHour;
    return 4.5 + 2.2 * std::cos(2 * M_PI * h / 23.9345) + 1.6 * std::cos(2 * M_PI * h / 12.4206 + 1.1);
  };
  for (double t = kJan1; t <= kJan1 + 7 * kDay; t += 360) c.samples.push_back({t, value(t)});
  for (size_t i = 1; i + 1 < c.samples.size(); ++i) {
    const double a = c.samples[i - 1].value, b = c.samples[i].value, d = c.samples[i + 1].value;
    if ((b > a && b >= d) || (b < a && b <= d)) c.extremes.push_back({c.samples[i].t, b, b > a});
  }
  const Layout L = picture::lay_out(c, 760, 380, fixed_advance);
  ASSERT_EQ(L.markers.size(), c.extremes.size());
  // Each extreme has its label (time and value, or the value alone) or a
  // place in the legend.
  size_t labelled = 0;
  for (const Text* t : labels_of(L)) labelled += t->text.find(':') == std::string::npos;  // one value each
  std::string legend;
  for (const std::string& s : texts_of(L, Role::legend)) legend += s;
  size_t listed = 0;
  const size_t colon = legend.find("label:");
  if (colon != std::string::npos)
    for (size_t at = legend.find(':', colon + 6); at != std::string::npos; at = legend.find(':', at + 1)) ++listed;
  EXPECT_EQ(labelled + listed, c.extremes.size()) << legend;
  EXPECT_FALSE(legend.empty()) << "the crowding is said";
}

TEST(PictureFixes, SvgTextIsTextElementsAndAWeekIsSmall) {
  picture::Curve c = picture_test::synthetic_curve(false, kJan1 + 5 * kHour, 7);
  const std::string svg = picture::render(c, picture::Format::svg, 1200, 500);
  EXPECT_LT(svg.size(), 100u * 1024) << "a week's picture";
  EXPECT_NE(svg.find("font-family=\"DejaVu Sans, sans-serif\""), std::string::npos);
  EXPECT_NE(svg.find(">Harbour Entrance, North Side  \u2014  tide height (ft)</text>"), std::string::npos);
  EXPECT_NE(svg.find(">Fri 01 Jan</text>"), std::string::npos);
  // Well-formed with the texts in it, as a reader of XML sees it.
  testing_support::TempFolder folder("korvel-picture-fixes");
  folder.write("week.svg", svg);
  const std::string command = "xmllint --noout '" + (folder.path() / "week.svg").string() + "' 2>&1";
  FILE* p = ::popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string messages;
  char buf[256];
  while (size_t n = std::fread(buf, 1, sizeof buf, p)) messages.append(buf, n);
  EXPECT_EQ(::pclose(p), 0) << messages;
}

TEST(PictureFixes, SlackAndCrossingsAreRingedAndNightsShadedWithinThePlot) {
  picture::Curve c = picture_test::synthetic_curve(true, kJan1 + 5 * kHour, 2);
  // The marks: the slack waters of the samples; one outside the range.
  for (size_t i = 1; i < c.samples.size(); ++i)
    if ((c.samples[i - 1].value < 0) != (c.samples[i].value < 0)) c.marks.push_back({c.samples[i].t, 0.0});
  const size_t inside = c.marks.size();
  c.marks.push_back({kJan1 + 10 * kDay, 0.0});
  // Nights from 17:00 to 07:00 local; the first begins before the range.
  for (int d = -1; d < 2; ++d)
    c.nights.push_back({kJan1 + d * kDay + 22 * kHour, kJan1 + (d + 1) * kDay + 12 * kHour});
  const Layout L = picture::lay_out(c, 1200, 500, fixed_advance);
  ASSERT_EQ(L.rings.size(), inside);
  ASSERT_GT(inside, 4u);
  for (const picture::Point& q : L.rings) EXPECT_NEAR(q.y, L.datum_y, 1e-9);
  ASSERT_EQ(L.nights.size(), 3u) << "the nights across the range's ends are cut there";
  EXPECT_DOUBLE_EQ(L.nights[0].first, L.plot.left);
  EXPECT_NEAR(L.nights[0].second, L.x_of(kJan1 + 12 * kHour), 1e-9);
  EXPECT_NEAR(L.nights[1].first, L.x_of(kJan1 + 22 * kHour), 1e-9);
  EXPECT_DOUBLE_EQ(L.nights[2].second, L.plot.right);
  const std::string svg = picture::render(c, picture::Format::svg, 1200, 500);
  EXPECT_LT(svg.size(), 100u * 1024);
}

}  // namespace
