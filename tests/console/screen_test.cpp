// The screen model: wrapping, line ends, scrolling, clearing, and the code
// page 437 table.
#include <gtest/gtest.h>

#include <string>

#include "console/screen.h"

namespace {

using con::Screen;

void put(Screen& s, const std::string& text) {
  for (char c : text) s.put_char(static_cast<uint8_t>(c));
}

TEST(Screen, StartsBlankYellowOnBlueWithCursorHome) {
  Screen s;
  EXPECT_EQ(s.row(), 1);
  EXPECT_EQ(s.col(), 1);
  EXPECT_EQ(s.cell(13, 40), (con::Cell{' ', 14, 1}));
}

TEST(Screen, TextReachingColumn80ContinuesOnTheNextRow) {
  Screen s;
  s.locate(3, 78);
  put(s, "ABCDE");
  EXPECT_EQ(s.row_utf8(3).substr(77), "ABC");
  EXPECT_EQ(s.row_utf8(4), "DE");
  EXPECT_EQ(s.row(), 4);
  EXPECT_EQ(s.col(), 3);
}

TEST(Screen, FullRowFollowedByLineEndTakesOneRow) {
  Screen s;
  put(s, std::string(80, 'x'));
  s.newline();
  put(s, "next");
  EXPECT_EQ(s.row_utf8(1), std::string(80, 'x'));
  EXPECT_EQ(s.row_utf8(2), "next");
}

TEST(Screen, LineEndOnRow24ScrollsRows1To24AndKeepsRow25) {
  Screen s;
  for (int r = 1; r <= 24; ++r) {
    s.locate(r, 1);
    put(s, "row" + std::to_string(r));
  }
  s.locate(25, 1);
  put(s, "bottom");
  s.locate(24, 5);
  s.newline();
  EXPECT_EQ(s.row(), 24);
  EXPECT_EQ(s.col(), 1);
  EXPECT_EQ(s.row_utf8(1), "row2");
  EXPECT_EQ(s.row_utf8(23), "row24");
  EXPECT_EQ(s.row_utf8(24), "");
  EXPECT_EQ(s.row_utf8(25), "bottom");
}

TEST(Screen, WrappingPastRow24ScrollsButRow25NeverDoes) {
  Screen s;
  s.locate(1, 1);
  put(s, "top");
  s.locate(25, 1);
  put(s, "status");
  s.locate(24, 79);
  put(s, "abc");
  EXPECT_EQ(s.row_utf8(1), "");
  EXPECT_EQ(s.row_utf8(23).substr(78), "ab");
  EXPECT_EQ(s.row_utf8(24), "c");
  EXPECT_EQ(s.row_utf8(25), "status");

  // On row 25 writing past column 80 overwrites column 80; a line end goes
  // to column 1 of row 25.
  s.locate(25, 79);
  put(s, "XYZ");
  EXPECT_EQ(s.row(), 25);
  EXPECT_EQ(s.row_utf8(25).substr(78), "XZ");
  EXPECT_EQ(s.row_utf8(24), "c");
  s.newline();
  EXPECT_EQ(s.row(), 25);
  EXPECT_EQ(s.col(), 1);
}

TEST(Screen, ClearFillsWithCurrentColoursAndHomesTheCursor) {
  Screen s;
  put(s, "text");
  s.set_colors(7, 0);
  s.clear();
  EXPECT_EQ(s.row(), 1);
  EXPECT_EQ(s.col(), 1);
  for (int r : {1, 25})
    for (int c : {1, 80}) EXPECT_EQ(s.cell(r, c), (con::Cell{' ', 7, 0}));
}

TEST(Screen, LocateClampsToTheScreen) {
  Screen s;
  s.locate(0, 99);
  EXPECT_EQ(s.row(), 1);
  EXPECT_EQ(s.col(), 80);
  s.locate(30, -2);
  EXPECT_EQ(s.row(), 25);
  EXPECT_EQ(s.col(), 1);
}

TEST(Screen, GenerationChangesOnEveryModification) {
  Screen s;
  auto g = s.generation();
  s.put_char('a');
  EXPECT_GT(s.generation(), g);
  g = s.generation();
  s.locate(5, 5);
  EXPECT_GT(s.generation(), g);
  g = s.generation();
  s.set_cursor_visible(true);
  EXPECT_GT(s.generation(), g);
  g = s.generation();
  s.clear();
  EXPECT_GT(s.generation(), g);
}

TEST(Screen, RowUtf8ShowsCodePage437AndTrimsTrailingBlanks) {
  Screen s;
  for (uint8_t c : {uint8_t{0xC9}, uint8_t{0xCD}, uint8_t{0xBB}, uint8_t{' '}, uint8_t{0xF8}, uint8_t{' '}})
    s.put_char(c);
  EXPECT_EQ(s.row_utf8(1), "╔═╗ °");
  EXPECT_EQ(s.row_bytes(1).size(), 80u);
}

TEST(CodePage437, KnownCharacters) {
  struct Case {
    uint8_t byte;
    const char* utf8;
  } cases[] = {
      {'A', "A"},   {'~', "~"},   {0x01, "☺"}, {0x7F, "⌂"}, {0x80, "Ç"}, {0x9B, "¢"},
      {0xB0, "░"},  {0xB3, "│"},  {0xC4, "─"}, {0xC5, "┼"}, {0xBA, "║"}, {0xC8, "╚"},
      {0xBC, "╝"},  {0xDB, "█"},  {0xDC, "▄"}, {0xDF, "▀"}, {0xE0, "α"}, {0xE1, "ß"},
      {0xF1, "±"},  {0xF8, "°"},  {0xFA, "·"}, {0xFD, "²"}, {0xFE, "■"}, {0xFF, "\u00a0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(con::cp437_to_utf8(c.byte), c.utf8) << int(c.byte);
    EXPECT_EQ(con::utf8_to_cp437(c.utf8), std::string(1, static_cast<char>(c.byte))) << int(c.byte);
  }
}

TEST(CodePage437, EveryByteFrom1To255RoundTrips) {
  std::string all;
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  std::string utf8 = con::cp437_string_to_utf8(all);
  std::string back = con::utf8_to_cp437(utf8);
  EXPECT_EQ(back, all);
  // ASCII control characters in UTF-8 text stay themselves.
  EXPECT_EQ(con::utf8_to_cp437("\r\n\t"), "\r\n\t");
  EXPECT_EQ(con::utf8_to_cp437("☺♥"), "\x01\x03");
}

TEST(CodePage437, CharactersOutsideTheCodePageBecomeQuestionMarks) {
  EXPECT_EQ(con::utf8_to_cp437("a€b"), "a?b");
  EXPECT_EQ(con::utf8_to_cp437("\xff"), "?");
}

}  // namespace
