#include "picture/calendar.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "picture/layout.h"
#include <stdexcept>

namespace picture {

namespace {

constexpr const char* kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// One month on a page of width x height points.
void draw_month(cairo_t* cr, const CalendarMonth& mo, double width, double height) {
  const double margin = 28;
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
  cairo_set_font_size(cr, 16);
  cairo_move_to(cr, margin, margin + 12);
  cairo_show_text(cr, (mo.heading + "  \u2014  " + mo.title).c_str());
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 9);
  cairo_move_to(cr, margin, margin + 26);
  cairo_show_text(cr, mo.legend.c_str());

  // The credit's lines at the foot of the page.
  constexpr double kCreditSize = 7, kCreditLine = 9;
  cairo_set_font_size(cr, kCreditSize);
  const MeasureText measure = [cr](std::string_view s, double size, bool) {
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, std::string(s).c_str(), &e);
    return e.x_advance;
  };
  const std::vector<std::string> credit =
      mo.credit.empty() ? std::vector<std::string>{} : wrap_words(mo.credit, kCreditSize, width - 2 * margin, measure);
  cairo_set_font_size(cr, kCreditSize);
  for (size_t i = 0; i < credit.size(); ++i) {
    cairo_move_to(cr, margin, height - margin + 14 - static_cast<double>(credit.size() - 1 - i) * kCreditLine);
    cairo_show_text(cr, credit[i].c_str());
  }
  const double foot = credit.empty() ? 0 : static_cast<double>(credit.size()) * kCreditLine;

  const int weeks = (mo.first_weekday + mo.days + 6) / 7;
  const double top = margin + 48, cell_w = (width - 2 * margin) / 7, cell_h = (height - top - margin - foot) / weeks;
  cairo_set_font_size(cr, 9);
  for (int c = 0; c < 7; ++c) {
    cairo_move_to(cr, margin + c * cell_w + 4, top - 5);
    cairo_show_text(cr, kWeekdays[c]);
  }
  cairo_set_line_width(cr, 0.6);
  cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
  for (int w = 0; w <= weeks; ++w) {
    cairo_move_to(cr, margin, top + w * cell_h);
    cairo_line_to(cr, width - margin, top + w * cell_h);
  }
  for (int c = 0; c <= 7; ++c) {
    cairo_move_to(cr, margin + c * cell_w, top);
    cairo_line_to(cr, margin + c * cell_w, top + weeks * cell_h);
  }
  cairo_stroke(cr);
  for (int box = 0; box < mo.days; ++box) {
    const int d = mo.numbers.empty() ? box + 1 : mo.numbers[static_cast<size_t>(box)];
    const int slot = mo.first_weekday + box;
    const double x = margin + (slot % 7) * cell_w + 4, y = top + (slot / 7) * cell_h + 12;
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 10);
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, std::to_string(d).c_str());
    cairo_select_font_face(cr, "DejaVu Sans Mono", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    const auto it = mo.lines.find(d);
    if (it == mo.lines.end()) continue;
    const double line_h = std::min(9.5, (cell_h - 16) / std::max<double>(1, static_cast<double>(it->second.size())));
    cairo_set_font_size(cr, std::min(7.5, line_h * 0.85));
    for (size_t i = 0; i < it->second.size(); ++i) {
      cairo_move_to(cr, x, y + 11 + static_cast<double>(i) * line_h);
      cairo_show_text(cr, it->second[i].c_str());
    }
  }
}

void check(cairo_status_t status, const char* doing) {
  if (status != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error(std::string("cairo failed while ") + doing + ": " + cairo_status_to_string(status));
}

}  // namespace

std::string calendar_svg(const CalendarMonth& month) {
  std::string out;
  const double w = 1100, h = 850;
  cairo_surface_t* s = cairo_svg_surface_create_for_stream(append, &out, w, h);
  cairo_t* cr = cairo_create(s);
  draw_month(cr, month, w, h);
  check(cairo_status(cr), "drawing the calendar");
  cairo_destroy(cr);
  cairo_surface_finish(s);
  check(cairo_surface_status(s), "writing the calendar");
  cairo_surface_destroy(s);
  return out;
}

std::string calendar_pdf(const std::vector<CalendarMonth>& months) {
  std::string out;
  const double w = 792, h = 612;  // US letter, landscape, in points
  cairo_surface_t* s = cairo_pdf_surface_create_for_stream(append, &out, w, h);
  cairo_t* cr = cairo_create(s);
  for (const CalendarMonth& mo : months) {
    draw_month(cr, mo, w, h);
    cairo_show_page(cr);
  }
  check(cairo_status(cr), "drawing the calendar");
  cairo_destroy(cr);
  cairo_surface_finish(s);
  check(cairo_surface_status(s), "writing the calendar");
  cairo_surface_destroy(s);
  return out;
}

}  // namespace picture
