// The default date range and its entry by menu F.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/scripted.h"
#include "korvel/daterange.h"
#include "session.h"

namespace {

using testing_support::Session;
using testing_support::WorkDir;

// A tide station with empty notes, so loading it needs no key.
const char* const kStation =
    "\"DATE TEST STATION\"\r\n\"\"\r\n\"C\"\r\nENGLISH  0   0   0  +5.00\r\n"
    "Z0        1.0000\r\nM2        1.0000 100.00 \r\n";

// The first awaited-key screen holding the text in any row, and that row.
std::pair<int, int> find_text(const Session& s, const std::string& text, int from = 0,
                              int below_row = 0) {
  const auto& waits = s.backend.waits();
  for (int i = from; i < static_cast<int>(waits.size()); ++i)
    for (int r = below_row; r < 25; ++r)
      if (waits[i][r].find(text) != std::string::npos) return {i, r + 1};
  return {-1, 0};
}

TEST(DefaultRange, IsTodayAndTheSixFollowingDays) {
  struct Case {
    SystemDate today;
    std::string start, end;
  };
  const std::vector<Case> cases = {
      {{1996, 6, 15}, " 1996/06/15", " 1996/06/21"},
      {{1999, 12, 28}, " 1999/12/28", " 2000/01/03"},
      {{2027, 2, 25}, " 2027/02/25", " 2027/03/03"},
  };
  for (const Case& c : cases) {
    con::ScriptedBackend backend;
    con::Console console(backend);
    Program P(console, "", c.today);
    DATEINIT(P);
    EXPECT_EQ(P.TODAY, c.start);
    EXPECT_EQ(P.DSTART.DATESTR, c.start);
    EXPECT_EQ(P.DSTART.CAL, "GRG");
    EXPECT_EQ(P.DEND.DATESTR, c.end);
    EXPECT_DOUBLE_EQ(P.DEND.JD - P.DSTART.JD, 6.0);
    EXPECT_EQ(P.DCUR.DATESTR, P.DSTART.DATESTR);
    EXPECT_DOUBLE_EQ(P.DCUR.JD, P.DSTART.JD);
  }
}

TEST(DateEntry, TypedDatesAreNormalisedAndShownOnTheMenu) {
  struct Case {
    std::string start_keys, end_keys;
    std::string start, end, cal;
  };
  const std::vector<Case> cases = {
      // A one-day range; month 13 is January of the next year.
      {" 1996/13/01\n", "\n", " 1997/01/01", " 1997/01/01", "GRG"},
      // Before the reform both dates are Julian.
      {" 1582/10/01\n", " 1582/10/20\n", " 1582/10/01", " 1582/10/20", "JUL"},
      // Del shortens the field; it is padded back and read as before.
      {"{Del}\n", "{End}7\n", " 2027/01/01", " 2027/01/07", "GRG"},
  };
  for (const Case& c : cases) {
    WorkDir dir;
    dir.write("DATES.TD4", kStation);
    Session s("xxF\n" + c.start_keys + c.end_keys + "Q\n", "DATES.TD4");
    ASSERT_EQ(s.run(), 0) << c.start_keys;
    const Program& P = s.program;
    EXPECT_EQ(P.DSTART.DATESTR, c.start);
    EXPECT_EQ(P.DEND.DATESTR, c.end);
    EXPECT_EQ(P.DSTART.CAL, c.cal);
    EXPECT_EQ(P.DEND.CAL, c.cal);
    EXPECT_DOUBLE_EQ(P.DCUR.JD, P.DSTART.JD);

    // The end field is offered pre-filled with the normalised start date.
    auto [wait, row] = find_text(s, "ENDING   DATE ( YYYY/MM/DD) = ");
    ASSERT_GE(wait, 0);
    EXPECT_EQ(s.backend.waits()[wait][row - 1],
              "               ENDING   DATE ( YYYY/MM/DD) = " + c.start);

    const std::string line = s.screen()[4];
    EXPECT_NE(line.find("START: " + c.start + "   END: " + c.end), std::string::npos) << line;
    EXPECT_EQ(line.find("JULIAN CALENDAR") != std::string::npos, c.cal == "JUL") << line;
  }
}

TEST(DateEntry, StartFieldShowsTheCurrentStartAfterTheHeaderLines) {
  WorkDir dir;
  dir.write("DATES.TD4", kStation);
  Session s("xxF\n\n\nQ\n", "DATES.TD4", {2027, 1, 1});
  ASSERT_EQ(s.run(), 0);
  auto [wait, row] = find_text(s, "STARTING DATE");
  ASSERT_GE(wait, 0);
  const auto& screen = s.backend.waits()[wait];
  EXPECT_EQ(screen[row - 1], "               STARTING DATE ( YYYY/MM/DD) =  2027/01/01");
  // Two line ends after the header lines: an empty row before the prompt.
  EXPECT_EQ(screen[row - 2], "");
  EXPECT_EQ(s.program.DEND.DATESTR, " 2027/01/01");
}

TEST(DateEntry, EndBeforeStartAsksForBothDatesAgain) {
  WorkDir dir;
  dir.write("DATES.TD4", kStation);
  Session s("xxF\n 2027/03/10\n 2027/03/01\n\n 2027/03/20\nQ\n", "DATES.TD4");
  ASSERT_EQ(s.run(), 0);
  auto [wait, row] = find_text(s, "END BEFORE START - ENTER NEW DATES");
  ASSERT_GE(wait, 0);
  EXPECT_EQ(s.backend.waits()[wait][row - 1], "               END BEFORE START - ENTER NEW DATES");
  // The start field is offered again with the date just entered.
  auto [again, again_row] = find_text(s, "STARTING DATE ( YYYY/MM/DD) =  2027/03/10", wait, row);
  EXPECT_GE(again, wait);
  EXPECT_EQ(again_row, row + 3);
  EXPECT_EQ(s.program.DSTART.DATESTR, " 2027/03/10");
  EXPECT_EQ(s.program.DEND.DATESTR, " 2027/03/20");
  EXPECT_DOUBLE_EQ(s.program.DEND.JD - s.program.DSTART.JD, 10.0);
}

}  // namespace
