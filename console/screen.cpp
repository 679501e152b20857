// The 80 x 25 text screen model.
//
// Wrapping: a character written in column 80 of rows 1 to 24 leaves the cursor
// on column 80 with a wrap pending; the next character goes to column 1 of the
// next row (scrolling rows 1 to 24 when on row 24), and a line end simply
// moves there. So a full 80-column line followed by a line end takes one row.
// Row 25 never scrolls: there a character written in column 80 leaves the
// cursor on column 80 (further characters overwrite it), and a line end moves
// the cursor to column 1 of row 25.
#include "console/screen.h"

#include <algorithm>

namespace con {

Screen::Screen() {
  for (auto& r : cells_) r.fill(Cell{' ', fg_, bg_});
}

void Screen::clear() {
  for (auto& r : cells_) r.fill(Cell{' ', fg_, bg_});
  row_ = 1;
  col_ = 1;
  wrap_pending_ = false;
  ++generation_;
}

void Screen::set_colors(uint8_t fg, uint8_t bg) {
  fg_ = fg;
  bg_ = bg;
  ++generation_;
}

void Screen::locate(int row, int col) {
  row_ = std::clamp(row, 1, kRows);
  col_ = std::clamp(col, 1, kCols);
  wrap_pending_ = false;
  ++generation_;
}

void Screen::set_cursor_visible(bool v) {
  cursor_visible_ = v;
  ++generation_;
}

void Screen::put_char(uint8_t c) {
  if (wrap_pending_) newline();
  cells_[row_ - 1][col_ - 1] = Cell{c, fg_, bg_};
  if (col_ < kCols) {
    ++col_;
  } else if (row_ < kRows) {
    wrap_pending_ = true;
  }
  ++generation_;
}

void Screen::put_char_at(int row, int col, uint8_t c) {
  if (row < 1 || row > kRows || col < 1 || col > kCols) return;
  cells_[row - 1][col - 1] = Cell{c, fg_, bg_};
  ++generation_;
}

void Screen::newline() {
  wrap_pending_ = false;
  col_ = 1;
  if (row_ < kRows - 1) {
    ++row_;
  } else if (row_ == kRows - 1) {
    scroll_up();
  }
  // On row 25 the cursor only returns to column 1.
  ++generation_;
}

void Screen::scroll_up() {
  for (int r = 0; r < kRows - 2; ++r) cells_[r] = cells_[r + 1];
  cells_[kRows - 2].fill(Cell{' ', fg_, bg_});
}

uint8_t Screen::char_at(int row, int col) const { return cell(row, col).ch; }

const Cell& Screen::cell(int row, int col) const {
  return cells_[std::clamp(row, 1, kRows) - 1][std::clamp(col, 1, kCols) - 1];
}

std::string Screen::row_bytes(int row) const {
  std::string out;
  out.reserve(kCols);
  for (const Cell& c : cells_[std::clamp(row, 1, kRows) - 1]) out.push_back(static_cast<char>(c.ch));
  return out;
}

std::string Screen::row_utf8(int row) const {
  std::string bytes = row_bytes(row);
  // Blank cells: spaces and the empty character 0 both show as nothing.
  size_t end = bytes.find_last_not_of(std::string_view(" \0", 2));
  bytes.resize(end == std::string::npos ? 0 : end + 1);
  return cp437_string_to_utf8(bytes);
}

}  // namespace con
