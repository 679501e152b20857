// The writing rules on the screen and on the printed-output channel: print
// zones, advancing to a column, items that do not fit the rest of a line.
#include <gtest/gtest.h>

#include <string>

#include "console/outchan.h"
#include "console_fixture.h"

namespace {

using console_testing::ScriptedConsole;
using console_testing::TempDir;

TEST(ScreenWriting, ErrorLineItemsStartAtZones1_15_29_43) {
  ScriptedConsole s;
  s.console.text("ERROR #").zone().num(53).zone().text(" AT LINE ").zone().num(2224).nl();
  std::string row = s.row(1);
  EXPECT_EQ(row.find("ERROR #"), 0u);
  EXPECT_EQ(row.find(" 53"), 14u);
  EXPECT_EQ(row.find(" AT LINE "), 28u);
  EXPECT_EQ(row.find(" 2224"), 42u);
  EXPECT_EQ(s.console.row(), 2);
  EXPECT_EQ(s.console.column(), 1);
}

// Where a zone advance from a given column leads: on the screen (width 80)
// and on the output channel (no width). 0 means "a new line".
struct ZoneCase {
  int from_col;
  int screen_col;
  int outchan_col;
};
const ZoneCase kZoneCases[] = {
    {1, 15, 15}, {8, 15, 15}, {14, 15, 15}, {15, 29, 29}, {42, 43, 43},
    {43, 57, 57}, {56, 57, 57}, {57, 0, 71}, {61, 0, 71}, {71, 0, 85},
};

TEST(ScreenWriting, ZoneAdvanceReachesTheNextZoneOrEndsTheLine) {
  for (const auto& c : kZoneCases) {
    ScriptedConsole s;
    s.console.locate(3, c.from_col);
    s.console.zone();
    if (c.screen_col == 0) {
      EXPECT_EQ(s.console.row(), 4) << c.from_col;
      EXPECT_EQ(s.console.column(), 1) << c.from_col;
    } else {
      EXPECT_EQ(s.console.row(), 3) << c.from_col;
      EXPECT_EQ(s.console.column(), c.screen_col) << c.from_col;
    }
  }
}

TEST(OutChanWriting, ZoneAdvanceAlwaysPads) {
  TempDir dir;
  for (const auto& c : kZoneCases) {
    con::OutChan out;
    out.open_append("zone.txt", 7);
    out.text(std::string(static_cast<size_t>(c.from_col - 1), 'x')).zone().text("|").nl();
    out.close();
    std::string line = dir.read("zone.txt");
    std::filesystem::remove(dir.path() / "zone.txt");
    EXPECT_EQ(line.find('|'), static_cast<size_t>(c.outchan_col - 1)) << c.from_col;
    EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
  }
}

TEST(ScreenWriting, ZoneAfterAnItemEndingAtColumn60StartsANewLine) {
  ScriptedConsole s;
  s.console.text(std::string(60, 'a')).zone().text("b");
  EXPECT_EQ(s.row(1), std::string(60, 'a'));
  EXPECT_EQ(s.row(2), "b");
}

TEST(OutChanWriting, ZoneAfterAnItemEndingAtColumn60Pads) {
  TempDir dir;
  con::OutChan out;
  out.open_append("pad.txt", 1);
  out.text(std::string(60, 'a')).zone().text("b").nl();
  out.close();
  EXPECT_EQ(dir.read("pad.txt"), std::string(60, 'a') + std::string(10, ' ') + "b\r\n");
}

TEST(ScreenWriting, ItemLongerThanTheRestOfTheLineStartsOnANewLine) {
  ScriptedConsole s;
  s.console.locate(5, 75);
  s.console.text("123456");  // exactly the 6 columns left
  EXPECT_EQ(s.row(5).substr(74), "123456");
  s.console.locate(7, 75);
  s.console.text("1234567");
  EXPECT_EQ(s.row(7), "");
  EXPECT_EQ(s.row(8), "1234567");
}

TEST(ScreenWriting, LongItemAtColumn1ContinuesOnTheNextRow) {
  ScriptedConsole s;
  std::string long_text(100, 'z');
  s.console.text(long_text);
  EXPECT_EQ(s.row(1), std::string(80, 'z'));
  EXPECT_EQ(s.row(2), std::string(20, 'z'));
  EXPECT_EQ(s.console.column(), 21);
}

TEST(OutChanWriting, LongItemsNeverMoveToANewLine) {
  TempDir dir;
  con::OutChan out;
  out.open_append("long.txt", 1);
  out.text(std::string(75, 'a')).text(std::string(20, 'b')).nl();
  out.close();
  EXPECT_EQ(dir.read("long.txt"), std::string(75, 'a') + std::string(20, 'b') + "\r\n");
}

TEST(ScreenWriting, TabAdvancesToAColumnOrEndsTheLineFirst) {
  ScriptedConsole s;
  s.console.text("abc").tab(20).text("x");
  EXPECT_EQ(s.row(1), "abc" + std::string(16, ' ') + "x");
  s.console.tab(10).text("y");  // already at column 21
  EXPECT_EQ(s.row(2), std::string(9, ' ') + "y");
  s.console.tab(11).text("z");  // exactly at column 11: nothing written
  EXPECT_EQ(s.row(2), std::string(9, ' ') + "yz");
}

TEST(ScreenWriting, SkipWritesSpacesAndNumbersGetATrailingSpace) {
  ScriptedConsole s;
  s.console.skip(5).num(5).num(-5).text("|");
  EXPECT_EQ(s.row(1), "      5 -5 |");
}

TEST(ScreenWriting, PictureIsOneItem) {
  ScriptedConsole s;
  s.console.locate(1, 75);
  s.console.pic("####.#", {12.34});  // 6 columns left: fits
  EXPECT_EQ(s.row(1).substr(74), "  12.3");
  s.console.locate(3, 76);
  s.console.pic("####.#", {12.34});
  EXPECT_EQ(s.row(3), "");
  EXPECT_EQ(s.row(4), "  12.3");
}

}  // namespace
