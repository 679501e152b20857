// Draws a laid-out curve with cairo on an SVG or an image surface and
// returns the file's bytes.
#include <cairo-svg.h>
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "picture/layout.h"
#include "picture/picture.h"

namespace picture {

namespace {

constexpr const char* kFontFamily = "DejaVu Sans";

struct Rgb {
  double r, g, b;
};
constexpr Rgb kInk{0.10, 0.10, 0.10};
constexpr Rgb kSoftInk{0.30, 0.30, 0.30};
constexpr Rgb kCurve{0.12, 0.37, 0.66};
constexpr Rgb kHigh{0.70, 0.17, 0.12};
constexpr Rgb kLow{0.07, 0.45, 0.33};
constexpr Rgb kDayLine{0.62, 0.62, 0.62};
constexpr Rgb kValueLine{0.85, 0.85, 0.85};
constexpr Rgb kHourLine{0.92, 0.92, 0.92};
constexpr Rgb kDatum{0.20, 0.20, 0.20};
constexpr Rgb kNight{0.90, 0.91, 0.95};
constexpr Rgb kRing{0.45, 0.20, 0.55};

struct SurfaceFree {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextFree {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
struct FaceFree {
  void operator()(cairo_font_face_t* f) const { cairo_font_face_destroy(f); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceFree>;
using Context = std::unique_ptr<cairo_t, ContextFree>;
using Face = std::unique_ptr<cairo_font_face_t, FaceFree>;

void check(cairo_status_t status, const char* doing) {
  // cairo checks every text it is given; the curve's texts are the only ones
  // not made here.
  if (status == CAIRO_STATUS_INVALID_STRING)
    throw std::invalid_argument("picture: the title, units or zone label is not valid UTF-8");
  if (status != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error(std::string("picture: cairo failed while ") + doing + ": " +
                             cairo_status_to_string(status));
}

cairo_status_t append_to_string(void* closure, const unsigned char* data, unsigned int length) {
  try {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  } catch (...) {
    return CAIRO_STATUS_NO_MEMORY;
  }
  return CAIRO_STATUS_SUCCESS;
}

void set(cairo_t* cr, Rgb c, double alpha = 1) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

Rgb ink_of(Role role) {
  return role == Role::title ? kInk : role == Role::high_label ? kHigh : role == Role::low_label ? kLow : kSoftInk;
}

bool is_label(Role role) { return role == Role::high_label || role == Role::low_label; }

std::string xml_escaped(const std::string& s) {
  std::string out;
  for (const char ch : s) {
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += ch;
    }
  }
  return out;
}

std::string svg_number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

std::string svg_colour(Rgb c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", static_cast<int>(std::lround(c.r * 255)),
                static_cast<int>(std::lround(c.g * 255)), static_cast<int>(std::lround(c.b * 255)));
  return buf;
}

// The texts as SVG text elements in the font family the layout measured
// with: searchable, restylable and a fraction of the size of outlines. The
// labels inside the plot have a white edge (the stroke painted under the
// fill) that keeps them clear of the grid behind them.
std::string svg_texts(const Layout& L) {
  std::string out = "<g font-family=\"" + std::string(kFontFamily) + ", sans-serif\">\n";
  for (const Text& t : L.texts) {
    out += "<text x=\"" + svg_number(t.x) + "\" y=\"" + svg_number(t.y) + "\" font-size=\"" + svg_number(t.size) +
           "\" fill=\"" + svg_colour(ink_of(t.role)) + "\"";
    if (t.bold) out += " font-weight=\"bold\"";
    if (t.turned) out += " transform=\"rotate(-90 " + svg_number(t.x) + " " + svg_number(t.y) + ")\"";
    if (is_label(t.role))
      out += " stroke=\"#ffffff\" stroke-opacity=\"0.9\" stroke-width=\"3\" stroke-linejoin=\"round\" "
             "paint-order=\"stroke\"";
    out += ">" + xml_escaped(t.text) + "</text>\n";
  }
  return out + "</g>\n";
}

// A line on the pixel grid: crisp one-pixel lines at .5 positions.
double crisp(double v) { return std::floor(v) + 0.5; }

class Painter {
 public:
  explicit Painter(cairo_t* cr)
      : cr_(cr),
        regular_(cairo_toy_font_face_create(kFontFamily, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL)),
        bold_(cairo_toy_font_face_create(kFontFamily, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD)) {
    check(cairo_font_face_status(regular_.get()), "choosing a font");
    check(cairo_font_face_status(bold_.get()), "choosing a font");
    // Widths that scale with the size, so the layout's measures hold on
    // every surface.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(cr_, options);
    cairo_font_options_destroy(options);
  }

  double measure(std::string_view text, double size, bool bold) {
    font(size, bold);
    cairo_text_extents_t e;
    std::string s(text);
    cairo_text_extents(cr_, s.c_str(), &e);
    return e.x_advance;
  }

  // texts: whether to draw the texts (an SVG has them as text elements of
  // its own instead, see svg_texts).
  void draw(const Curve& c, const Layout& L, bool texts = true) {
    cairo_t* cr = cr_;
    set(cr, {1, 1, 1});
    cairo_paint(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);

    const Box& p = L.plot;
    // The nights, behind everything in the plot.
    set(cr, kNight);
    for (const auto& [a, b] : L.nights) cairo_rectangle(cr, a, p.top, b - a, p.bottom - p.top);
    cairo_fill(cr);
    cairo_set_line_width(cr, 1);
    auto vertical = [&](double x, Rgb colour) {
      set(cr, colour);
      cairo_move_to(cr, crisp(x), p.top);
      cairo_line_to(cr, crisp(x), p.bottom);
      cairo_stroke(cr);
    };
    for (double x : L.hour_lines) vertical(x, kHourLine);
    for (double y : L.value_lines) {
      set(cr, kValueLine);
      cairo_move_to(cr, p.left, crisp(y));
      cairo_line_to(cr, p.right, crisp(y));
      cairo_stroke(cr);
    }
    for (double x : L.day_lines) vertical(x, kDayLine);
    set(cr, kSoftInk);
    for (double x : L.hour_ticks) {
      cairo_move_to(cr, crisp(x), p.bottom);
      cairo_line_to(cr, crisp(x), p.bottom + 4);
    }
    cairo_stroke(cr);

    // The curve, and the area between it and the datum line lightly filled.
    cairo_save(cr);
    cairo_rectangle(cr, p.left, p.top, p.right - p.left, p.bottom - p.top);
    cairo_clip(cr);
    // The points that differ from straight lines between their neighbours
    // by a tenth of a pixel or more: the same curve, in a small file.
    std::vector<Point> points;
    for (const Sample& s : drawn_samples(c.samples)) points.push_back({L.x_of(s.t), L.y_of(s.value)});
    std::vector<Point> curve;
    for (size_t i : simplified(points, 0.1)) curve.push_back(points[i]);
    cairo_move_to(cr, curve.front().x, L.datum_y);
    for (const Point& q : curve) cairo_line_to(cr, q.x, q.y);
    cairo_line_to(cr, curve.back().x, L.datum_y);
    cairo_close_path(cr);
    set(cr, kCurve, 0.13);
    cairo_fill(cr);
    set(cr, kDatum);
    cairo_set_line_width(cr, 1.5);
    cairo_move_to(cr, p.left, L.datum_y);
    cairo_line_to(cr, p.right, L.datum_y);
    cairo_stroke(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, 2);
    set(cr, kCurve);
    cairo_move_to(cr, curve.front().x, curve.front().y);
    for (const Point& q : curve) cairo_line_to(cr, q.x, q.y);
    cairo_stroke(cr);
    cairo_restore(cr);

    cairo_set_line_width(cr, 1);
    set(cr, {0.55, 0.55, 0.55});
    cairo_rectangle(cr, crisp(p.left), crisp(p.top), std::round(p.right - p.left), std::round(p.bottom - p.top));
    cairo_stroke(cr);

    // Slack water and crossings: rings on the curve.
    for (const Point& q : L.rings) {
      cairo_new_sub_path(cr);
      cairo_arc(cr, q.x, q.y, 3.5, 0, 2 * M_PI);
      set(cr, {1, 1, 1});
      cairo_fill_preserve(cr);
      set(cr, kRing);
      cairo_set_line_width(cr, 1.5);
      cairo_stroke(cr);
    }

    // Highs as triangles pointing up, lows pointing down, edged in white.
    for (const Marker& m : L.markers) {
      const double s = kMarkerSize, dir = m.high ? -1 : 1;
      cairo_move_to(cr, m.x, m.y + dir * s);
      cairo_line_to(cr, m.x - s, m.y - dir * s * 0.7);
      cairo_line_to(cr, m.x + s, m.y - dir * s * 0.7);
      cairo_close_path(cr);
      set(cr, m.high ? kHigh : kLow);
      cairo_fill_preserve(cr);
      set(cr, {1, 1, 1});
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
    }

    for (const Text& t : L.texts) {
      if (!texts) break;
      const Rgb ink = ink_of(t.role);
      font(t.size, t.bold);
      cairo_save(cr);
      cairo_translate(cr, t.x, t.y);
      if (t.turned) cairo_rotate(cr, -M_PI / 2);
      cairo_move_to(cr, 0, 0);
      if (is_label(t.role)) {
        // Inside the plot: a white edge keeps the text clear of the grid
        // and datum lines behind it.
        cairo_text_path(cr, t.text.c_str());
        set(cr, {1, 1, 1}, 0.9);
        cairo_set_line_width(cr, 3);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke_preserve(cr);
        set(cr, ink);
        cairo_fill(cr);
      } else {
        set(cr, ink);
        cairo_show_text(cr, t.text.c_str());
      }
      cairo_restore(cr);
    }
    check(cairo_status(cr), "drawing");
  }

 private:
  void font(double size, bool bold) {
    cairo_set_font_face(cr_, bold ? bold_.get() : regular_.get());
    cairo_set_font_size(cr_, size);
  }

  cairo_t* cr_;
  Face regular_, bold_;
};

Layout paint(cairo_surface_t* surface, const Curve& c, int width, int height, bool texts) {
  check(cairo_surface_status(surface), "making the surface");
  Context cr(cairo_create(surface));
  check(cairo_status(cr.get()), "making the drawing context");
  Painter painter(cr.get());
  MeasureText measure = [&](std::string_view s, double size, bool bold) { return painter.measure(s, size, bold); };
  Layout layout = lay_out(c, width, height, measure);
  painter.draw(c, layout, texts);
  return layout;
}

}  // namespace

std::string render(const Curve& c, Format f, int width, int height) {
  validate(c, width, height);
  std::string out;
  if (f == Format::svg) {
    Surface surface(cairo_svg_surface_create_for_stream(append_to_string, &out, width, height));
    check(cairo_surface_status(surface.get()), "making the SVG surface");
    cairo_svg_surface_set_document_unit(surface.get(), CAIRO_SVG_UNIT_PX);
    const Layout layout = paint(surface.get(), c, width, height, false);
    cairo_surface_finish(surface.get());
    check(cairo_surface_status(surface.get()), "writing the SVG");
    // The texts go in as elements of their own, last, so above the drawing.
    const size_t end = out.rfind("</svg>");
    if (end == std::string::npos) throw std::runtime_error("picture: cairo wrote an SVG without its end");
    out.insert(end, svg_texts(layout));
  } else {
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
    paint(surface.get(), c, width, height, true);
    cairo_surface_flush(surface.get());
    check(cairo_surface_write_to_png_stream(surface.get(), append_to_string, &out), "writing the PNG");
  }
  return out;
}

}  // namespace picture
