// A picture of a tide or current curve over a range of time, as the bytes of
// an SVG or PNG file: the curve, its highs and lows (floods and ebbs) marked
// and labelled, slack water and level crossings marked, the nights shaded, a
// grid by day and by unit, times in local time, the station and units in the
// title, the datum (or slack-water) line.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace picture {

// One point of the curve. t: seconds since 1970-01-01 00:00 UTC.
struct Sample {
  double t;
  double value;
};

// A high or low water (for a current: a maximum flood or ebb).
struct Extreme {
  double t;
  double value;
  bool high;  // high water / maximum flood (a maximum of the curve)
  std::string label = {};  // the label's text instead of the value ("Min ebb 0.13 kn"), or empty
};

struct Curve {
  std::string title;  // the station's name
  std::string units;  // "ft", "m", "kn", ...: shown in the title and on the value axis
  bool current = false;  // a current: above the datum line is flood, below is ebb
  // Local time for every label is t + offset. offset_at, when set, gives the
  // offset in force at t (a zone with daylight time) and replaces
  // utc_offset_seconds.
  int utc_offset_seconds = 0;
  std::function<int(double t)> offset_at;
  std::string zone_label;  // "-05:00", "EST", "America/New_York"; empty: "UTC-05:00" from the offset
  double datum = 0;  // value of the datum line (chart datum; slack water for a current)
  std::string datum_label;  // the datum line's name ("MLLW"); empty: "datum"
  std::vector<Sample> samples;    // in time order; their first and last times bound the picture
  // Marked and labelled with local time (HH:MM) and value where there is
  // room; those outside the samples' times are left out.
  std::vector<Extreme> extremes;
  // Slack water and level crossings: a ring on the curve at each (t, value).
  std::vector<Sample> marks;
  // The nights (from sunset to sunrise, t as above), shaded behind the curve.
  struct Span {
    double from, to;
  };
  std::vector<Span> nights;
  // The credit the data's licence asks for, written at the foot of the
  // picture (wrapped to its width); empty for none.
  std::string credit;
};

enum class Format { svg, png };

// The bytes of the file. The size is in pixels (SVG: width="1200px" ...).
// A curve with fewer than two samples, samples out of time order, values that
// are not finite, texts that are not valid UTF-8 or a size below 320 x 200 or
// above 8000 x 8000 throw std::invalid_argument; a failure of the drawing
// library throws std::runtime_error naming it.
std::string render(const Curve& c, Format f, int width = 1200, int height = 500);

}  // namespace picture
