#include "picture/layout.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <stdexcept>

namespace picture {

namespace {

constexpr double kDay = 86400;
constexpr double kHour = 3600;
constexpr double kEdge = 8;  // blank border of the picture

int offset_at(const Curve& c, double t) { return c.offset_at ? c.offset_at(t) : c.utc_offset_seconds; }

long long day_of(double local) { return static_cast<long long>(std::floor(local / kDay)); }

double height_of(double size) { return size * (kAscent + kDescent); }

std::string fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  std::string s = buf;
  // No "-0.0": a value that rounds to zero is written without a sign.
  if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  return s;
}

bool near(const Box& a, const Box& b, double gap) {
  return a.left < b.right + gap && b.left < a.right + gap && a.top < b.bottom + gap && b.top < a.bottom + gap;
}

// Text builders: a line placed by its left, centre or right end on a baseline.
class Writer {
 public:
  Writer(const MeasureText& measure) : measure_(measure) {}
  Text left(std::string s, Role role, double x, double y, double size, bool bold = false) const {
    double w = measure_(s, size, bold);
    return Text{std::move(s), role, x, y, size, bold, false, Box{x, y - kAscent * size, x + w, y + kDescent * size}};
  }
  Text centred(std::string s, Role role, double x, double y, double size, bool bold = false) const {
    double half = measure_(s, size, bold) / 2;
    return left(std::move(s), role, x - half, y, size, bold);
  }
  Text right(std::string s, Role role, double x, double y, double size, bool bold = false) const {
    double w = measure_(s, size, bold);
    return left(std::move(s), role, x - w, y, size, bold);
  }
  // Runs upwards, centred on (x, y_mid); x is the baseline.
  Text turned(std::string s, Role role, double x, double y_mid, double size) const {
    double w = measure_(s, size, false);
    double y = y_mid + w / 2;
    return Text{std::move(s), role, x, y, size, false, true, Box{x - kAscent * size, y - w, x + kDescent * size, y}};
  }
  double width(std::string_view s, double size, bool bold = false) const { return measure_(s, size, bold); }
  // The text cut with an ellipsis to fit max_width.
  std::string fit(std::string s, double size, bool bold, double max_width) const {
    if (measure_(s, size, bold) <= max_width) return s;
    while (!s.empty()) {
      // One whole character off the end: its continuation bytes, then its first.
      while (s.size() > 1 && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80) s.pop_back();
      s.pop_back();
      if (measure_(s + "\u2026", size, bold) <= max_width) break;
    }
    return s + "\u2026";
  }

 private:
  const MeasureText& measure_;
};

// Moves a text sideways so that it lies between left and right (when it fits).
void keep_between(Text& t, double left, double right) {
  double shift = 0;
  if (t.box.right > right) shift = right - t.box.right;
  if (t.box.left + shift < left) shift = left - t.box.left;
  t.x += shift;
  t.box.left += shift;
  t.box.right += shift;
}

}  // namespace

std::vector<std::string> wrap_words(std::string_view text, double size, double max_width, const MeasureText& measure) {
  std::vector<std::string> lines;
  std::string line;
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && text[at] == ' ') ++at;
    size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    if (end == at) break;
    const std::string word(text.substr(at, end - at));
    const std::string longer = line.empty() ? word : line + " " + word;
    if (!line.empty() && measure(longer, size, false) > max_width) {
      lines.push_back(line);
      line = word;
    } else {
      line = longer;
    }
    at = end;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

namespace {

// Everything but the hour labels depends on whether there is a row for them.
Layout build(const Curve& c, int width, int height, const Writer& w, const FontSizes& f, bool hour_row) {
  Layout L{};
  L.width = width;
  L.height = height;
  L.t0 = c.samples.front().t;
  L.t1 = c.samples.back().t;

  double vmin = c.datum, vmax = c.datum, sum = 0;
  for (const Sample& s : c.samples) {
    vmin = std::min(vmin, s.value);
    vmax = std::max(vmax, s.value);
    sum += s.value;
  }
  const double mean = sum / static_cast<double>(c.samples.size());
  std::vector<const Extreme*> extremes;
  bool any_high = false, any_low = false;
  for (const Extreme& e : c.extremes) {
    if (e.t < L.t0 || e.t > L.t1) continue;
    extremes.push_back(&e);
    vmin = std::min(vmin, e.value);
    vmax = std::max(vmax, e.value);
    (e.high ? any_high : any_low) = true;
  }
  if (vmax - vmin < 1e-9) {
    vmin -= 0.5;
    vmax += 0.5;
  }

  // Title and subtitle rows.
  const double ax = f.axis;
  const double title_y = kEdge + kAscent * f.title;
  const double subtitle_y = title_y + kDescent * f.title + 4 + kAscent * f.subtitle;
  L.plot.top = subtitle_y + kDescent * f.subtitle + 12;

  // The credit's lines at the foot, in the legend's size.
  const double credit_size = ax * 0.85;
  const std::vector<std::string> credit =
      c.credit.empty() ? std::vector<std::string>{}
                       : wrap_words(c.credit, credit_size, width - 2 * kEdge,
                                    [&](std::string_view s, double size, bool bold) { return w.width(s, size, bold); });
  const double credit_height = static_cast<double>(credit.size()) * (height_of(credit_size) + 1);
  for (size_t i = 0; i < credit.size(); ++i) {
    const double y = height - kEdge + 2 - kDescent * credit_size - static_cast<double>(credit.size() - 1 - i) * (height_of(credit_size) + 1);
    L.texts.push_back(w.left(credit[i], Role::legend, kEdge, y, credit_size));
  }

  // Rows under the plot, from the bottom: zone caption, day labels, hour labels.
  const double caption_y = height - kEdge + 2 - kDescent * ax - (credit.empty() ? 0 : credit_height + 4);
  const double day_y = caption_y - height_of(ax) - 7;
  const double hour_y = day_y - height_of(ax) - 3;
  L.plot.bottom = (hour_row ? hour_y : day_y) - kAscent * ax - 8;

  // More highs (or lows) than markers fit side by side across the picture,
  // with a gap between them: the curve alone shows them better.
  size_t n_high = 0, n_low = 0;
  for (const Extreme* e : extremes) ++(e->high ? n_high : n_low);
  const bool crowded = static_cast<double>(std::max(n_high, n_low)) * (2 * kMarkerSize + 2) > width - 2 * kEdge;

  // Values to pixels: room above the highest high and below the lowest low
  // for their labels, when that leaves the curve most of the plot's height;
  // else markers only.
  const double block = 2 * height_of(f.extreme) + 1;  // time and value lines
  const double offset = 7;                             // marker to label
  const double plot_h = L.plot.bottom - L.plot.top;
  const double label_room = block + offset + 4;
  const bool labels = !crowded && (any_high + any_low) * label_room <= 0.4 * plot_h;
  const double room_top = labels && any_high ? label_room : 6;
  const double room_bottom = labels && any_low ? label_room : 6;
  const double usable = plot_h - room_top - room_bottom;
  const double per_unit = usable / (vmax - vmin);
  L.v_top = vmax + room_top / per_unit;
  L.v_bottom = vmin - room_bottom / per_unit;
  L.datum_y = L.y_of(c.datum);

  // Value grid and its labels; the widest label sets the left margin.
  // Lines well apart; closer (down to a line's height and a little) when
  // that is what it takes to have three.
  std::vector<std::pair<double, std::string>> grid;
  for (double spacing : {2.8 * ax, height_of(ax) + 4}) {
    double step = grid_step(L.v_top - L.v_bottom, plot_h, spacing);
    if (!grid.empty() && step == L.value_step) break;
    L.value_step = step;
    grid.clear();
    const int decimals = step_decimals(step);
    for (double k = std::ceil(L.v_bottom / step - 1e-9); k * step <= L.v_top + 1e-9; k += 1) {
      double y = L.y_of(k * step);
      if (y < L.plot.top + height_of(ax) / 2 || y > L.plot.bottom - height_of(ax) / 2) continue;
      grid.emplace_back(y, fixed(k * step, decimals));
    }
    if (grid.size() >= 3) break;
  }
  double label_w = 0;
  for (auto& g : grid) label_w = std::max(label_w, w.width(g.second, ax));
  const double axis_title_x = kEdge + kAscent * ax;
  L.plot.left = axis_title_x + kDescent * ax + 8 + label_w + 6;

  // Notes at the right end of the datum line: what it is, and for a current
  // which side is flood and which ebb.
  std::vector<std::pair<std::string, double>> notes;  // text, y of its middle
  if (c.current) {
    notes = {{"flood", 0}, {"slack", L.datum_y}, {"ebb", 0}};
  } else {
    notes = {{c.datum_label.empty() ? std::string("datum") : c.datum_label, L.datum_y}};
  }
  double notes_w = 0;
  for (auto& n : notes) notes_w = std::max(notes_w, w.width(n.first, ax));
  L.plot.right = width - kEdge - notes_w - 6;
  if (c.current) {
    notes[0].second = (L.plot.top + L.datum_y) / 2;
    notes[2].second = (L.datum_y + L.plot.bottom) / 2;
  }

  // Title, cut to the picture's width.
  std::string title = c.title;
  std::string what = c.current ? "tidal current" : "tide height";
  if (!c.units.empty()) what += " (" + c.units + ")";
  title = w.fit(title.empty() ? what : title + "  \u2014  " + what, f.title, true, width - 2 * kEdge);
  L.texts.push_back(w.left(title, Role::title, kEdge, title_y, f.title, true));

  const long long first_day = day_of(local_time(c, L.t0));
  // The times come from Julian days, a few hundred microseconds off a whole
  // second: a range that ends at midnight may end a hair after it, and
  // that hair is no day of the picture.
  constexpr double kHair = 1.0;  // seconds
  const long long last_day = day_of(local_time(c, L.t1) - kHair);
  std::string range = day_text(first_day, true);
  if (last_day != first_day) range += " \u2013 " + day_text(last_day, true);
  L.texts.push_back(w.left(w.fit(range, f.subtitle, false, width - 2 * kEdge), Role::subtitle, kEdge, subtitle_y,
                           f.subtitle));

  // Left: the axis title and the value labels.
  std::string axis_title = (c.current ? "current" : "height") + (c.units.empty() ? "" : ", " + c.units);
  L.texts.push_back(w.turned(axis_title, Role::axis_title, axis_title_x, (L.plot.top + L.plot.bottom) / 2, ax));
  for (auto& [y, s] : grid) {
    L.value_lines.push_back(y);
    L.texts.push_back(w.right(s, Role::value_label, L.plot.left - 6, y + (kAscent - kDescent) * ax / 2, ax));
  }

  // Right: the notes, those that fit in the plot's height without touching.
  std::vector<Box> placed;
  for (auto& [s, ymid] : notes) {
    Text t = w.left(s, Role::side_note, L.plot.right + 6, ymid + (kAscent - kDescent) * ax / 2, ax);
    bool clear = t.box.top >= L.plot.top && t.box.bottom <= L.plot.bottom;
    for (const Box& b : placed) clear = clear && !near(b, t.box, 4);
    if (!clear) continue;
    placed.push_back(t.box);
    L.texts.push_back(std::move(t));
  }

  // Days: a line at each local midnight (when days are too narrow for that,
  // only where a labelled day starts), a label under the middle of the day's
  // part of the range, as many as fit evenly.
  const double px_per_s = (L.plot.right - L.plot.left) / (L.t1 - L.t0);
  std::vector<Text> days;
  std::vector<double> starts;  // instant each labelled-to-be day starts
  for (long long d = first_day; d <= last_day; ++d) {
    double start = instant_of_local(c, static_cast<double>(d) * kDay);
    double end = instant_of_local(c, static_cast<double>(d + 1) * kDay);
    double a = std::max(start, L.t0), b = std::min(end, L.t1);
    if (b - a < kHair) continue;
    Text t = w.centred(day_text(d), Role::day_label, L.x_of((a + b) / 2), day_y, ax);
    keep_between(t, kEdge, width - kEdge);
    days.push_back(std::move(t));
    starts.push_back(start);
  }
  std::vector<Box> day_boxes;
  for (const Text& t : days) day_boxes.push_back(t.box);
  const bool every_midnight = kDay * px_per_s >= 5;
  for (size_t i : thin_evenly(day_boxes, 12)) {
    L.texts.push_back(days[i]);
    if (!every_midnight && starts[i] > L.t0) L.day_lines.push_back(L.x_of(starts[i]));
  }
  if (every_midnight)
    for (double start : starts)
      if (start > L.t0) L.day_lines.push_back(L.x_of(start));

  // Hours: the smallest step whose labels fit, none when even 12 hours
  // does not; small marks at the smallest step at least 6 pixels apart.
  const double hour_w = w.width("00:00", ax);
  int label_step = 0;
  if (hour_row)
    for (int h : {1, 2, 3, 4, 6, 12})
      if (h * kHour * px_per_s >= hour_w + 14) {
        label_step = h;
        break;
      }
  int tick_step = 0;
  for (int h : {1, 2, 3, 6, 12})
    if (h * kHour * px_per_s >= 6) {
      tick_step = h;
      break;
    }
  double last_right = -1e9;
  for (long long d = first_day; d <= last_day; ++d) {
    for (int h = 0; h < 24; ++h) {
      bool labelled = label_step && h > 0 && h % label_step == 0;
      bool ticked = tick_step && h % tick_step == 0;
      if (!labelled && !ticked) continue;
      double local = static_cast<double>(d) * kDay + h * kHour;
      double t = instant_of_local(c, local);
      if (t < L.t0 || t > L.t1 || local_time(c, t) != local) continue;
      double x = L.x_of(t);
      if (ticked) L.hour_ticks.push_back(x);
      if (!labelled) continue;
      char buf[8];
      std::snprintf(buf, sizeof buf, "%02d:00", h);
      Text label = w.centred(buf, Role::hour_label, x, hour_y, ax);
      if (label.box.left < kEdge || label.box.right > width - kEdge || label.box.left < last_right + 8) continue;
      last_right = label.box.right;
      L.hour_lines.push_back(x);
      L.texts.push_back(std::move(label));
    }
  }

  // The zone, at the right end of the time axis.
  std::string zone = c.zone_label.empty() ? offset_text(offset_at(c, L.t0)) : c.zone_label;
  L.texts.push_back(w.right("local time, " + zone, Role::zone_label, L.plot.right, caption_y, ax));

  // Highs and lows: a marker each; the time and value above a high, below a
  // low, where the curve leaves room for them and they cross no other marker,
  // for as many as then fit without touching, the farthest from the mean first.
  // Values to two decimals over a small range (a tide of a metre or two),
  // else to one.
  const int value_decimals = vmax - vmin < 3 ? 2 : 1;
  if (crowded) extremes.clear();
  for (const Extreme* e : extremes) L.markers.push_back(Marker{L.x_of(e->t), L.y_of(e->value), e->high});
  for (const Sample& m : c.marks)
    if (m.t >= L.t0 && m.t <= L.t1) L.rings.push_back({L.x_of(m.t), L.y_of(m.value)});
  for (const Curve::Span& n : c.nights) {
    const double a = std::max(n.from, L.t0), b = std::min(n.to, L.t1);
    if (b > a) L.nights.emplace_back(L.x_of(a), L.x_of(b));
  }
  // Each label tries its places in turn until one is clear of the curve,
  // the markers, the datum line and the labels already placed (the
  // farthest from the mean placed first): its own place over (under) the
  // marker, moved past the datum line where it would sit on it, then moved
  // to either side, then farther out; then the same with the value alone.
  // A label with no clear place is listed in a note under the picture, so
  // that none is lost.
  std::vector<size_t> order;
  for (size_t i = 0; labels && i < extremes.size(); ++i) order.push_back(i);
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const auto far = [&](size_t i) { return extremes[i]->high ? extremes[i]->value - mean : mean - extremes[i]->value; };
    return far(a) > far(b);
  });
  const Box datum_band{L.plot.left, L.datum_y - 2, L.plot.right, L.datum_y + 2};
  std::vector<Box> taken;
  std::vector<std::string> unplaced;
  bool shortened = false;
  for (const size_t i : order) {
    const Extreme* e = extremes[i];
    const Marker& m = L.markers[i];
    const Role role = e->high ? Role::high_label : Role::low_label;
    const std::string time = clock_text(local_time(c, e->t)),
                      value = e->label.empty() ? fixed(e->value, value_decimals) : e->label;
    bool done = false;
    for (const bool whole : {true, false}) {
      const double rows = whole ? 2 : 1;
      const double block_h = rows * height_of(f.extreme) + (whole ? 1 : 0);
      const double bw = whole ? std::max(w.width(time, f.extreme), w.width(value, f.extreme)) : w.width(value, f.extreme);
      const double dir = e->high ? -1 : 1;  // away from the marker: up for a high, down for a low
      for (const double out : {0.0, block_h + 3, 2 * (block_h + 3)}) {
        for (const double side : {0.0, -(bw / 2 + 4), bw / 2 + 4, -(bw + 8), bw + 8, -(1.5 * bw + 12), 1.5 * bw + 12}) {
          double top = e->high ? m.y - offset - block_h - out : m.y + offset + out;
          Box box{m.x + side - bw / 2, top, m.x + side + bw / 2, top + block_h};
          const double shift = std::clamp(box.left, L.plot.left + 2, L.plot.right - 2 - bw) - box.left;
          box.left += shift;
          box.right += shift;
          // Sitting on the datum line: past it, away from the marker.
          if (box.overlaps(datum_band)) {
            const double moved = dir > 0 ? datum_band.bottom + 1 - box.top : datum_band.top - 1 - box.bottom;
            box.top += moved;
            box.bottom += moved;
          }
          if (box.top < L.plot.top + 1 || box.bottom > L.plot.bottom - 1) continue;
          // The curve keeps clear of the label and of the space between it
          // and the marker, over the label's width and half of it either
          // side: the extreme stands out there, and the label reads as its own.
          Box air{box.left - bw / 2 - 2, box.top - 2, box.right + bw / 2 + 2, box.bottom + 2};
          if (e->high) {
            air.bottom = std::max(air.bottom, m.y - 1.5);
          } else {
            air.top = std::min(air.top, m.y + 1.5);
          }
          bool clear = !curve_meets(L, c.samples, air) && !box.overlaps(datum_band);
          for (const Marker& other : L.markers) clear = clear && !box.overlaps(marker_box(other, 1));
          for (const Box& b : taken) clear = clear && !near(b, box, 5);
          if (!clear) continue;
          const double mid = (box.left + box.right) / 2;
          const double y1 = box.top + kAscent * f.extreme;
          if (whole) {
            L.texts.push_back(w.centred(time, role, mid, y1, f.extreme));
            L.texts.push_back(w.centred(value, role, mid, y1 + height_of(f.extreme) + 1, f.extreme));
          } else {
            L.texts.push_back(w.centred(value, role, mid, y1, f.extreme));
            shortened = true;
          }
          taken.push_back(box);
          done = true;
          break;
        }
        if (done) break;
      }
      if (done) break;
    }
    if (!done) unplaced.push_back(clock_text(local_time(c, e->t)) + " " + value);
  }
  // The note under the picture, at the left of the zone's caption.
  std::string note;
  if (shortened) note = "some labels: value only";
  if (!unplaced.empty()) {
    std::sort(unplaced.begin(), unplaced.end());
    note += std::string(note.empty() ? "" : "; ") + "no room to label:";
    for (const std::string& u : unplaced) note += " " + u;
  }
  if (!note.empty()) {
    const double room = L.plot.right - w.width("local time, " + zone, ax) - 16 - kEdge;
    L.texts.push_back(w.left(w.fit(note, ax, false, room), Role::legend, kEdge, caption_y, ax));
  }
  return L;
}

}  // namespace

void validate(const Curve& c, int width, int height) {
  if (width < 320 || height < 200 || width > 8000 || height > 8000)
    throw std::invalid_argument("picture: size " + std::to_string(width) + " x " + std::to_string(height) +
                                " is outside 320 x 200 to 8000 x 8000 pixels");
  if (c.samples.size() < 2) throw std::invalid_argument("picture: the curve needs at least two samples");
  for (size_t i = 0; i < c.samples.size(); ++i) {
    const Sample& s = c.samples[i];
    if (!std::isfinite(s.t) || !std::isfinite(s.value))
      throw std::invalid_argument("picture: sample " + std::to_string(i) + " is not a finite number");
    if (i > 0 && !(s.t > c.samples[i - 1].t))
      throw std::invalid_argument("picture: sample " + std::to_string(i) + " is not later than the one before");
  }
  for (const Extreme& e : c.extremes)
    if (!std::isfinite(e.t) || !std::isfinite(e.value))
      throw std::invalid_argument("picture: an extreme is not a finite number");
  if (!std::isfinite(c.datum)) throw std::invalid_argument("picture: the datum is not a finite number");
}

double local_time(const Curve& c, double t) { return t + offset_at(c, t); }

Box marker_box(const Marker& m, double margin) {
  double r = kMarkerSize + margin;
  return Box{m.x - r, m.y - r, m.x + r, m.y + r};
}

std::vector<Sample> drawn_samples(const std::vector<Sample>& samples) {
  if (samples.size() <= kMostDrawn) return samples;
  const size_t run = (samples.size() + kMostDrawn / 3 - 1) / (kMostDrawn / 3);
  std::vector<Sample> drawn;
  drawn.reserve(kMostDrawn + 1);
  for (size_t start = 0; start < samples.size(); start += run) {
    const size_t end = std::min(samples.size(), start + run);
    size_t low = start, high = start;
    for (size_t i = start; i < end; ++i) {
      if (samples[i].value < samples[low].value) low = i;
      if (samples[i].value > samples[high].value) high = i;
    }
    drawn.push_back(samples[start]);
    for (size_t i : {std::min(low, high), std::max(low, high)})
      if (samples[i].t > drawn.back().t) drawn.push_back(samples[i]);
  }
  if (samples.back().t > drawn.back().t) drawn.push_back(samples.back());
  return drawn;
}

bool curve_meets(const Layout& L, const std::vector<Sample>& samples, const Box& box, double margin) {
  const double left = box.left - margin, right = box.right + margin;
  const double top = box.top - margin, bottom = box.bottom + margin;
  // The first segment that reaches the box's left side.
  auto it = std::lower_bound(samples.begin(), samples.end(), left,
                             [&](const Sample& s, double x) { return L.x_of(s.t) < x; });
  if (it != samples.begin()) --it;
  for (; it != samples.end(); ++it) {
    double xa = L.x_of(it->t), ya = L.y_of(it->value);
    if (xa > right) break;
    if (it + 1 == samples.end()) return xa >= left && ya >= top && ya <= bottom;
    double xb = L.x_of((it + 1)->t), yb = L.y_of((it + 1)->value);
    // The segment's part between the box's sides, and the heights it spans there.
    double x0 = std::max(xa, left), x1 = std::min(xb, right);
    if (x0 > x1) continue;
    auto y_at = [&](double x) { return xb == xa ? ya : ya + (yb - ya) * (x - xa) / (xb - xa); };
    double y0 = y_at(x0), y1 = y_at(x1);
    if (std::max(y0, y1) >= top && std::min(y0, y1) <= bottom) return true;
  }
  return false;
}

double instant_of_local(const Curve& c, double local) {
  if (!c.offset_at) return local - c.utc_offset_seconds;
  // The offsets in force a day either side bracket every offset that can
  // apply to this local time.
  const int before = c.offset_at(local - kDay), after = c.offset_at(local + kDay);
  double best = NAN;
  for (int o : {before, after}) {
    double t = local - o;
    if (local_time(c, t) == local && !(t >= best)) best = t;
  }
  if (!std::isnan(best)) return best;
  if (before == after) return local - c.offset_at(local - c.offset_at(local));
  // A skipped local time: the instant the clocks jumped, between the two.
  // Whole seconds, as zones change offset on a whole second.
  double lo = std::floor(local - std::max(before, after)), hi = std::ceil(local - std::min(before, after));
  const int first = c.offset_at(lo);
  while (hi - lo > 1) {
    double mid = std::floor((lo + hi) / 2);
    (c.offset_at(mid) == first ? lo : hi) = mid;
  }
  return hi;
}

std::string day_text(long long day, bool with_year) {
  using namespace std::chrono;
  static const char* const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  sys_days sd{days{day}};
  year_month_day ymd{sd};
  char buf[40];
  int n = std::snprintf(buf, sizeof buf, "%s %02u %s", kWeekdays[weekday{sd}.c_encoding()],
                        static_cast<unsigned>(ymd.day()), kMonths[static_cast<unsigned>(ymd.month()) - 1]);
  if (with_year) std::snprintf(buf + n, sizeof buf - n, " %d", static_cast<int>(ymd.year()));
  return buf;
}

std::string clock_text(double local) {
  long long minutes = static_cast<long long>(std::floor(local / 60 + 0.5));
  long long of_day = ((minutes % 1440) + 1440) % 1440;
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02lld:%02lld", of_day / 60, of_day % 60);
  return buf;
}

std::string offset_text(int seconds) {
  if (seconds == 0) return "UTC";
  int m = std::abs(seconds) / 60;
  char buf[16];
  std::snprintf(buf, sizeof buf, "UTC%c%02d:%02d", seconds < 0 ? '-' : '+', m / 60, m % 60);
  return buf;
}

double grid_step(double span, double pixels, double spacing) {
  if (!(span > 0) || !(pixels > 0)) return 1;
  const double least = span * spacing / pixels;
  double scale = std::pow(10.0, std::floor(std::log10(least)));
  for (;; scale *= 10)
    for (double m : {1.0, 2.0, 2.5, 5.0})
      if (m * scale >= least * (1 - 1e-12)) return m * scale;
}

int step_decimals(double step) {
  for (int d = 0; d < 3; ++d) {
    double scaled = step * std::pow(10.0, d);
    if (std::abs(scaled - std::round(scaled)) < 1e-6 * std::max(1.0, scaled)) return d;
  }
  return 3;
}

std::vector<size_t> simplified(const std::vector<Point>& points, double tolerance) {
  const size_t n = points.size();
  if (n <= 2) {
    std::vector<size_t> all(n);
    std::iota(all.begin(), all.end(), size_t{0});
    return all;
  }
  std::vector<bool> keep(n, false);
  keep[0] = keep[n - 1] = true;
  std::vector<std::pair<size_t, size_t>> stack = {{0, n - 1}};
  while (!stack.empty()) {
    const auto [a, b] = stack.back();
    stack.pop_back();
    const double dx = points[b].x - points[a].x, dy = points[b].y - points[a].y;
    const double length = std::hypot(dx, dy);
    double worst = -1;
    size_t at = a;
    for (size_t i = a + 1; i < b; ++i) {
      const double ex = points[i].x - points[a].x, ey = points[i].y - points[a].y;
      const double d = length > 0 ? std::fabs(ex * dy - ey * dx) / length : std::hypot(ex, ey);
      if (d > worst) {
        worst = d;
        at = i;
      }
    }
    if (worst > tolerance) {
      keep[at] = true;
      stack.push_back({a, at});
      stack.push_back({at, b});
    }
  }
  std::vector<size_t> out;
  for (size_t i = 0; i < n; ++i)
    if (keep[i]) out.push_back(i);
  return out;
}

std::vector<size_t> thin_evenly(const std::vector<Box>& boxes, double gap) {
  const size_t n = boxes.size();
  if (n <= 1) return n ? std::vector<size_t>{0} : std::vector<size_t>{};
  auto apart = [&](const std::vector<size_t>& kept) {
    for (size_t i = 1; i < kept.size(); ++i)
      if (near(boxes[kept[i - 1]], boxes[kept[i]], gap)) return false;
    return true;
  };
  for (size_t k : {1, 2, 3, 7, 14, 28}) {
    std::vector<size_t> kept;
    for (size_t i = 0; i < n; i += k) kept.push_back(i);
    if (kept.back() != n - 1) {
      if (kept.size() > 1 && near(boxes[kept.back()], boxes[n - 1], gap)) kept.pop_back();
      kept.push_back(n - 1);
    }
    if (apart(kept)) return kept;
  }
  // Longer than any stride: the first and the last, or the first alone.
  if (!near(boxes[0], boxes[n - 1], gap)) return {0, n - 1};
  return {0};
}

std::vector<bool> keep_clear(const std::vector<Box>& boxes, const std::vector<double>& priority, double gap,
                             const std::vector<Box>& fixed) {
  std::vector<size_t> order(boxes.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return priority[a] > priority[b]; });
  std::vector<bool> keep(boxes.size(), false);
  std::vector<Box> taken = fixed;
  for (size_t i : order) {
    bool clear = std::none_of(taken.begin(), taken.end(), [&](const Box& b) { return near(b, boxes[i], gap); });
    if (!clear) continue;
    keep[i] = true;
    taken.push_back(boxes[i]);
  }
  return keep;
}

Layout lay_out(const Curve& c, int width, int height, const MeasureText& measure, const FontSizes& fonts) {
  validate(c, width, height);
  Writer w(measure);
  Layout with_hours = build(c, width, height, w, fonts, true);
  if (!with_hours.hour_lines.empty()) return with_hours;
  return build(c, width, height, w, fonts, false);
}

}  // namespace picture
