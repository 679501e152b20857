// The writing rules shared by the screen and the printed-output channel.
#include "console/printer.h"

#include <string>

namespace con {

namespace {
constexpr int kZoneWidth = 14;
}

Printer& Printer::text(std::string_view s) {
  if (s.empty()) return *this;
  int width = line_width();
  if (width > 0) {
    int col = column();
    int left = width - col + 1;
    if (col != 1 && static_cast<int>(s.size()) > left) put_newline();
  }
  put_item(s);
  return *this;
}

Printer& Printer::ch(unsigned char c) {
  char byte = static_cast<char>(c);
  return text(std::string_view(&byte, 1));
}

Printer& Printer::num(double v) { return text(number_text(v) + " "); }

Printer& Printer::pic(std::string_view picture_text, std::initializer_list<PicValue> values) {
  return text(picture(picture_text, values));
}

Printer& Printer::zone() {
  int c = column() - 1;
  int spaces = kZoneWidth - c % kZoneWidth;
  int width = line_width();
  if (width > 0) {
    // The last zone that starts with a whole zone's width still after it.
    int last_zone_start = (width - kZoneWidth) / kZoneWidth * kZoneWidth + 1;
    if (c + spaces + 1 > last_zone_start) {
      put_newline();
      return *this;
    }
  }
  put_item(std::string(static_cast<size_t>(spaces), ' '));
  return *this;
}

Printer& Printer::nl() {
  put_newline();
  return *this;
}

Printer& Printer::skip(int n) {
  if (n > 0) put_item(std::string(static_cast<size_t>(n), ' '));
  return *this;
}

Printer& Printer::tab(int n) {
  int width = line_width();
  if (n < 1) n = 1;
  if (width > 0 && n > width) n = width;
  if (column() > n) put_newline();
  return skip(n - column());
}

}  // namespace con
