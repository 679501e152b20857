// The 80 x 25 text screen model: code page 437 cells with colours and the
// cursor. It is the source of truth for what the screen shows; terminal back
// ends only render it.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace con {

struct Cell {
  uint8_t ch = ' ';
  uint8_t fg = 14;  // yellow
  uint8_t bg = 1;   // blue
  bool operator==(const Cell&) const = default;
};

class Screen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;

  Screen();

  // Fill all 25 rows with spaces in the current colours; cursor to 1,1.
  void clear();
  void set_colors(uint8_t fg, uint8_t bg);
  // Rows and columns count from 1. Values outside the screen are clamped.
  void locate(int row, int col);
  int row() const { return row_; }
  int col() const { return col_; }
  // True after a character was written in column 80 of rows 1 to 24: the
  // next character goes to column 1 of the next row.
  bool wrap_pending() const { return wrap_pending_; }
  void set_cursor_visible(bool v);
  bool cursor_visible() const { return cursor_visible_; }

  // Writes one byte at the cursor and advances; text that reaches column 80
  // continues on the next row (rows 1 to 24 scroll when needed).
  void put_char(uint8_t c);
  // Writes one byte into a cell in the current colours; the cursor stays.
  void put_char_at(int row, int col, uint8_t c);
  // Ends the line: on rows 1 to 24 to column 1 of the next row, scrolling
  // rows 1 to 24 up by one when on row 24. Row 25 never scrolls.
  void newline();

  uint8_t char_at(int row, int col) const;
  const Cell& cell(int row, int col) const;
  // The 80 code page 437 bytes of a row.
  std::string row_bytes(int row) const;
  // The row as UTF-8 (each code page 437 byte as its Unicode character),
  // trailing blanks removed.
  std::string row_utf8(int row) const;
  // Changes on every modification, so a back end can tell what to redraw.
  uint64_t generation() const { return generation_; }

 private:
  void scroll_up();
  std::array<std::array<Cell, kCols>, kRows> cells_{};
  int row_ = 1, col_ = 1;
  // A character was just written in column 80: the next one goes to the next
  // row, and a line end only moves there (so an 80-column line and its line
  // end take one row).
  bool wrap_pending_ = false;
  bool cursor_visible_ = false;
  uint8_t fg_ = 14, bg_ = 1;
  uint64_t generation_ = 0;
};

// Code page 437 byte to the UTF-8 text of its Unicode character, and back
// (characters with no code page 437 form give '?').
const std::string& cp437_to_utf8(uint8_t c);
std::string cp437_string_to_utf8(std::string_view bytes);
std::string utf8_to_cp437(std::string_view utf8);

// Code page 437 byte to its Unicode character, and back (0 for a character
// with no code page 437 form).
char32_t cp437_to_unicode(uint8_t c);
uint8_t unicode_to_cp437(char32_t cp);

}  // namespace con
