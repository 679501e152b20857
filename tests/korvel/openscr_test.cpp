// The two opening screens: title with banner, version and disclaimer, and the
// notices.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/korvel/shell_support.h"

namespace {

using shell_tests::ShellTest;
using shell_tests::spaces;

std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The two screens waited on first, for a session with the given command line.
std::vector<con::ScreenRows> opening_screens(const std::string& command_line) {
  testing_support::Session s("xx", command_line);
  s.run();
  const auto& waits = s.backend.waits();
  return {waits.at(0), waits.at(1)};
}

TEST_F(ShellTest, TitleScreenShowsTheFramedBannerVersionAndDisclaimer) {
  const con::ScreenRows rows = opening_screens("")[0];
  std::vector<std::string> bytes;
  for (const std::string& r : rows) bytes.push_back(con::utf8_to_cp437(r));

  const std::string side = "    \xBA" + spaces(70) + "\xBA";
  EXPECT_EQ(bytes[0], "    \xC9" + std::string(70, '\xCD') + "\xBB");
  EXPECT_EQ(bytes[1], side);
  EXPECT_EQ(bytes[7], side);
  EXPECT_EQ(bytes[8], "    \xC8" + std::string(70, '\xCD') + "\xBC");

  // Rows 3 to 7: the name in block letters between the frame's sides.
  size_t left = 70, right = 0;
  std::string used;
  std::vector<bool> column_used(70, false);
  for (size_t r = 2; r <= 6; ++r) {
    const std::string& b = bytes[r];
    ASSERT_EQ(b.size(), 76u) << "row " << r + 1;
    EXPECT_EQ(b.substr(0, 5), "    \xBA");
    EXPECT_EQ(b[75], '\xBA');
    for (size_t c = 0; c < 70; ++c) {
      const char ch = b[5 + c];
      ASSERT_TRUE(ch == ' ' || ch == '\xDB' || ch == '\xDC' || ch == '\xDF') << "row " << r + 1;
      if (ch != ' ') {
        column_used[c] = true;
        left = std::min(left, c);
        right = std::max(right, c);
        if (used.find(ch) == std::string::npos) used += ch;
      }
    }
  }
  EXPECT_EQ(used.size(), 3u);  // full blocks and both half blocks
  const size_t margin_left = left, margin_right = 69 - right;
  EXPECT_LE(margin_left > margin_right ? margin_left - margin_right : margin_right - margin_left,
            1u);
  int letters = 0;
  for (size_t c = 0; c < 70; ++c)
    if (column_used[c] && (c == 0 || !column_used[c - 1])) ++letters;
  EXPECT_EQ(letters, 6);  // K O R V E L, separated by blank columns

  EXPECT_EQ(rows[9], spaces(27) + "    Version 4.01");
  for (size_t r = 10; r <= 21; ++r) EXPECT_EQ(rows[r], "") << "row " << r + 1;
  EXPECT_EQ(rows[22],
            spaces(5) + "The author assumes no responsibility for the accuracy of the program");
  EXPECT_EQ(rows[23], spaces(5) + "or its predictions.");
  EXPECT_EQ(rows[24], spaces(27) + "PRESS ANY KEY TO CONTINUE.");
}

TEST_F(ShellTest, NoticesScreenShowsNoticeAndWarningTexts) {
  const std::vector<std::string> expected = {
      spaces(34) + "NOTICE",
      "",
      "  The predicted tidal heights should be considered those expected under average",
      "  weather conditions. The mariner should be cautioned that during times when",
      "  weather conditions differ from what is considered average for the area,",
      "  corresponding differences between predicted levels and those actually ",
      "  observed will be noted. Generally, prolonged onshore winds or a low ",
      "  barometric pressure can produce higher levels than predicted, while the ",
      "  opposite can result in lower levels than those predicted.",
      "",
      "  During times of storm surges or when extreme weather conditions are imminent,",
      "  it would be prudent for the mariner to keep closely advised by local weather",
      "  forecasts as they relate to the effects upon the tide levels.",
      "                                             (From the NOS Tide Tables)",
      "",
      spaces(34) + "WARNING",
      "",
      "  The data for U.S. stations is taken from National Ocean Service documents.",
      "  Data for foreign stations is from various sources and may be incomplete, ",
      "  obsolete, or erroneus and should be checked against official tables or the",
      "  ocean. Reference levels also vary on the charts of various countries. Read",
      "  KORVEL.DOC for additional considerations. Station data is provided for non-",
      "  commercial use only.",
      "",
      spaces(27) + "PRESS ANY KEY TO CONTINUE.",
  };
  const con::ScreenRows rows = opening_screens("")[1];
  for (size_t r = 0; r < 25; ++r) EXPECT_EQ(rows[r], rtrim(expected[r])) << "row " << r + 1;
}

TEST_F(ShellTest, OpeningScreensComeFirstEvenWithAStationOnTheCommandLine) {
  wd.copy_station("BOSTON.TD4");
  const auto plain = opening_screens("");
  const auto named = opening_screens("BOSTON.TD4");
  EXPECT_EQ(named[0], plain[0]);
  EXPECT_EQ(named[1], plain[1]);
}

}  // namespace
