// Start-up, the page-header lines, the fatal side of the failure trap and the
// main menu of KORVEL.
#include "korvel/menu.h"

#include <cstdlib>
#include <new>
#include <string>

#include "base/failure.h"
#include "base/format.h"
#include "console/answers.h"
#include "engine/calendar.h"
#include "engine/evaluation.h"
#include "korvel/new_station.h"
#include "korvel/daterange.h"
#include "korvel/header.h"
#include "korvel/openscr.h"
#include "korvel/settings.h"
#include "korvel/displays.h"
#include "korvel/reports.h"
#include "korvel/station.h"

namespace {

// Closes the printed-output channel at the end of the program; a failure on
// the way out is not reported again.
void close_outchan_quietly(Program& P) {
  try {
    P.OUTCHAN.close();
  } catch (...) {
  }
}

// The sixteen command lines of the menu.
void menu_commands(Program& P) {
  const Settings& S = P.SETTINGS;
  const std::string lines[16] = {
      "A. COMPUTE " + S.EXTWORD,
      "B. COMPUTE HOURLY " + S.QTYWORD,
      "C. PLOT " + S.QTYWORD,
      "D. COMPUTE " + S.QTYWORD + " FOR GIVEN DATES AND TIMES",
      "E. CHANGE STATION",
      "F. CHANGE DATES",
      "G. CHANGE DEFAULT STATION",
      "H. CREATE DATA FILE FOR NEW STATION",
      S.DSTHRS == 1 ? "I. CHANGE TIME UNITS - DAYLIGHT TO STANDARD"
                    : "I. CHANGE TIME UNITS - STANDARD TO DAYLIGHT",
      P.STATION.UNITS == "METRIC" ? "J. CHANGE UNITS - METRIC TO ENGLISH"
                                  : "J. CHANGE UNITS - ENGLISH TO METRIC",
      "K. NEW DESTINATION FOR PRINTED OUTPUT",
      "L. DISPLAY/PRINT ASTRONOMICAL FACTORS",
      "M. DISPLAY/PRINT CONSTITUENT FACTORS",
      "N. SHELL TO DOS - TYPE 'EXIT' TO RETURN",
      "O. FIND EXTREME HIGH, LOW, RANGE",
      "Q. QUIT PROGRAM",
  };
  for (const std::string& line : lines) P.CON.skip(15).text(line).nl();
}

}  // namespace

void ERRTRAP_MESSAGE(Program& P, int number, int place) {
  // The message goes at the cursor. When the cursor stands inside a line it
  // starts a line of its own, so that its items keep their print zones; on
  // row 25, which never scrolls, that line is row 25 itself, blanked first
  // (also with the cursor at its column 1, so no rest of a prompt stays
  // beside the message).
  if (P.CON.row() == con::Screen::kRows) {
    P.CON.locate(con::Screen::kRows, 1);
    P.CON.skip(con::Screen::kCols - 1);
    P.CON.locate(con::Screen::kRows, 1);
  } else if (P.CON.column() != 1) {
    P.CON.nl();
  }
  P.CON.text("ERROR #").zone().num(number).zone().text(" AT LINE ").zone().num(place).nl();
}

void STARTUP(Program& P) {
  // The tables of the program state start zeroed and empty with the Program.
  P.CON.color(14, 1);
  P.CON.cls();
  LOADTBL(P.E);
  set_title_line(P);
  P.SETTINGS.DSTHRS = 0;
  OPENSCR(P);
  P.OUTCHAN.open_append("LPT1", kPlaceOutchanOpen, kPlaceOutchanWrite);
  DATEINIT(P);
  ASTROEL(P);
  STALOAD(P, 0);
  if (P.FILEMISS == 0) CONPREP(P);
}

void MAINMENU(Program& P) {
  P.CON.cls();
  P.DCUR = P.DSTART;
  JDTODATE(P.DCUR);
  ASTROEL(P);
  CONPREP(P);
  PRTHDR(P, 2, 0);

  if (P.DCUR.CAL == "GRG") P.CON.skip(8);
  P.CON.text("     START: ").text(P.DCUR.DATESTR).text("   END: ").text(P.DEND.DATESTR);
  if (P.DCUR.CAL == "JUL") P.CON.text("   JULIAN CALENDAR");
  P.CON.nl().nl();

  menu_commands(P);
  P.CON.nl();
  P.CON.skip(15);
  const std::string answer =
      P.CON.input_text("SELECTION = ", con::PromptOptions{.question = false, .stay = true});
  const char key = answer.empty() ? ' ' : con::answer_letter(answer)[0];

  switch (key) {
    case 'A': HILOTAB(P); break;
    case 'B': HOURTAB(P); break;
    case 'C': TIDEPLOT(P); break;
    case 'D': GIVENTAB(P); break;
    case 'E':
      STALOAD(P, 1);
      SHOWNOTES(P);
      CONPREP(P);
      break;
    case 'F':
      P.CON.cls();
      PRTHDR(P, 4, 0);
      DATEIN(P);
      ASTROEL(P);
      CONPREP(P);
      break;
    case 'G': SETDEF(P); break;
    case 'H':
      NEWSTA(P);
      ASTROEL(P);
      CONPREP(P);
      break;
    case 'I': TOGDST(P); break;
    case 'J': TOGUNITS(P); break;
    case 'K': SETOUT(P); break;
    case 'L': ASTRDSP(P); break;
    case 'M': CONDSP(P); break;
    case 'N': SHELL(P); break;
    case 'O': EXTSRCH(P); break;
    case 'Q':
      // The screen stays as it is; only the files are closed.
      P.OUTCHAN.close();
      throw con::ProgramEnd(0);
    default: break;  // drawn again by the next call
  }
}

int KORVEL_MAIN(Program& P) {
  int place = 0, number = 0;
  try {
    STARTUP(P);
    for (;;) MAINMENU(P);
  } catch (const con::ProgramEnd& end) {
    close_outchan_quietly(P);
    P.CON.present();
    return end.status;
  } catch (const con::Failure& failure) {
    number = failure.number;
    place = failure.place;
  } catch (const std::bad_alloc&) {
    number = con::kOutOfMemory;
    place = kPlaceMemory;
  }
  ERRTRAP_MESSAGE(P, number, place);
  P.CON.present();
  close_outchan_quietly(P);
  return 1;
}
