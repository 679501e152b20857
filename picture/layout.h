// Where everything of a curve's picture goes: the plot area, the mapping of
// time and value to pixels, the grid lines, the markers and every text with
// its place. Pure computation: the text widths come from a measuring function
// (the renderer measures with its fonts), so the choice of which labels are
// drawn, and where, can be checked without drawing.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "picture/picture.h"

namespace picture {

// Font sizes in pixels; every line of text is size high (ascent + descent).
struct FontSizes {
  double title = 18;
  double subtitle = 13;
  double axis = 12;     // value, hour and day labels, axis titles
  double extreme = 12;  // the time and value at a high or low
};
// Parts of a text line above and below its baseline, as fractions of the size.
inline constexpr double kAscent = 0.80;
inline constexpr double kDescent = 0.22;

// The advance width in pixels of a line of text at a font size.
using MeasureText = std::function<double(std::string_view text, double size, bool bold)>;

// A text broken into lines at blanks, each no wider than max_width at this
// size (a word wider than that alone on its line).
std::vector<std::string> wrap_words(std::string_view text, double size, double max_width, const MeasureText& measure);

struct Box {
  double left, top, right, bottom;
  bool overlaps(const Box& o) const {
    return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
  }
  bool inside(const Box& o) const {
    return left >= o.left && right <= o.right && top >= o.top && bottom <= o.bottom;
  }
};

enum class Role { title, subtitle, axis_title, value_label, hour_label, day_label, zone_label, side_note,
                  high_label, low_label, legend };

// One line of text. (x, y) is the start of its baseline; a turned text runs
// upwards from there (90 degrees counter-clockwise). box is the space it covers.
struct Text {
  std::string text;
  Role role;
  double x, y;
  double size;
  bool bold = false;
  bool turned = false;
  Box box;
};

struct Point {
  double x, y;
};

// A high or low's marker: a triangle within kMarkerSize of (x, y).
struct Marker {
  double x, y;
  bool high;
};
inline constexpr double kMarkerSize = 5;

struct Layout {
  double width, height;
  Box plot;
  double t0, t1;          // times at the plot's left and right edges
  double v_bottom, v_top;  // values at the plot's bottom and top edges
  double x_of(double t) const { return plot.left + (t - t0) / (t1 - t0) * (plot.right - plot.left); }
  double y_of(double v) const { return plot.bottom - (v - v_bottom) / (v_top - v_bottom) * (plot.bottom - plot.top); }

  double value_step;                 // the value grid's step
  std::vector<double> value_lines;   // y of the value grid lines
  double datum_y;
  std::vector<double> day_lines;     // x of local midnights inside the plot
  std::vector<double> hour_lines;    // x of the labelled hours (not midnight)
  std::vector<double> hour_ticks;    // x of the small hour marks on the time axis
  std::vector<Marker> markers;       // every extreme in the range, labelled or not; none when crowded
  std::vector<Point> rings;          // the marks (slack water, crossings) in the range
  std::vector<std::pair<double, double>> nights;  // x from and to of each night's part of the plot
  std::vector<Text> texts;
};

// Throws std::invalid_argument, naming the fault, for a curve or size that
// cannot be drawn (see render).
void validate(const Curve& c, int width, int height);

// Lays out the picture of a curve (validated first) at width x height pixels.
Layout lay_out(const Curve& c, int width, int height, const MeasureText& measure, const FontSizes& fonts = {});

// The building blocks, for tests and for the renderer.

// Local time of an instant, and the instant of a local time (for a local
// time that occurs twice, the first; one that is skipped, the instant the
// clocks jump).
double local_time(const Curve& c, double t);
double instant_of_local(const Curve& c, double local);

// "Fri 01 Jan" of a local day number (days since 1970-01-01); "Fri 01 Jan 2027" with the year.
std::string day_text(long long day, bool with_year = false);
// "05:52": a local time rounded to the minute.
std::string clock_text(double local);
// "UTC-05:00", "UTC+05:30", "UTC".
std::string offset_text(int seconds);

// The smallest step of the series 1, 2, 2.5, 5 times a power of ten whose
// lines over values spanning `span` across `pixels` are at least `spacing` apart.
double grid_step(double span, double pixels, double spacing);
// Digits after the point needed to write multiples of step (0, 1, 2 or 3).
int step_decimals(double step);

// The square a marker covers, grown by margin.
Box marker_box(const Marker& m, double margin = 0);
// The samples the curve is drawn through: all of them up to kMostDrawn;
// beyond, of each run of samples the first, the lowest and the highest, in
// time order, and the last sample, so that no peak is lost and a path of
// the picture stays small (XML readers refuse an SVG path attribute of
// millions of points).
inline constexpr size_t kMostDrawn = 24000;
std::vector<Sample> drawn_samples(const std::vector<Sample>& samples);

// Whether the curve through the samples, drawn as straight lines between
// them, passes through the box grown by margin.
bool curve_meets(const Layout& L, const std::vector<Sample>& samples, const Box& box, double margin = 0);

// The points of a polyline worth drawing: the first and the last, and
// between them (Douglas and Peucker) each one farther than tolerance from the
// line through the points kept either side of it. Returns the indices kept,
// ascending.
std::vector<size_t> simplified(const std::vector<Point>& points, double tolerance);

// Which of the boxes, in order along a line, to keep so that kept ones are at
// least gap apart: every k-th from the first, for the smallest k of 1, 2, 3, 7,
// 14, 28... that works, and the last always (dropping the one before it if
// they would touch). Returns the indices kept, ascending.
std::vector<size_t> thin_evenly(const std::vector<Box>& boxes, double gap);
// Which boxes to keep so that no two kept ones come within gap of each other,
// taking them in order of priority (highest first) and keeping each one that
// is clear of those already kept, and of every box in `fixed`. Returns a flag
// per box.
std::vector<bool> keep_clear(const std::vector<Box>& boxes, const std::vector<double>& priority, double gap,
                             const std::vector<Box>& fixed = {});

}  // namespace picture
