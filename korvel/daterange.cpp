// The date range: the default week set at start-up and its entry by menu F.
#include "korvel/daterange.h"

#include <cstdio>
#include <string>

#include "engine/calendar.h"

namespace {

// A date text kept as the 11-character DATESTR field: left-aligned, cut or
// padded with blanks.
std::string date_field(std::string s) {
  s.resize(11, ' ');
  return s;
}

// One date edited in place right after its prompt.
void edit_date(Program& P, const char* prompt, DATEREC& d) {
  P.CON.skip(15);
  P.CON.text(prompt);
  d.DATESTR = date_field(P.CON.linedit(date_field(d.DATESTR)));
}

}  // namespace

void DATEINIT(Program& P) {
  // CUMDAY and WDAY are the module's constant tables (engine/calendar.h).
  char today[16];
  std::snprintf(today, sizeof today, " %04d/%02d/%02d", P.SYSDATE.year % 10000,
                P.SYSDATE.month % 100, P.SYSDATE.day % 100);
  P.TODAY = today;

  P.DSTART.DATESTR = P.TODAY;
  P.DSTART.CAL = "XXX";
  PARSEDATE(P.DSTART);

  P.DEND.DATESTR = P.TODAY;
  P.DEND.CAL = P.DSTART.CAL;
  PARSEDATE(P.DEND);
  P.DEND.DA = static_cast<int16_t>(P.DEND.DA + 6);
  DATETOJD(P.DEND);

  P.DCUR = P.DSTART;
}

void DATEIN(Program& P) {
  con::Console& C = P.CON;
  for (;;) {
    C.nl().nl();
    edit_date(P, "STARTING DATE ( YYYY/MM/DD) = ", P.DSTART);
    P.DSTART.CAL = "XXX";
    PARSEDATE(P.DSTART);

    C.nl().nl().nl();
    P.DEND.DATESTR = P.DSTART.DATESTR;
    edit_date(P, "ENDING   DATE ( YYYY/MM/DD) = ", P.DEND);
    P.DEND.CAL = P.DSTART.CAL;
    PARSEDATE(P.DEND);

    if (P.DEND.JD - P.DSTART.JD >= 0) break;
    C.nl();
    C.skip(15);
    C.text("END BEFORE START - ENTER NEW DATES");
    C.nl();
  }
  P.DCUR = P.DSTART;
}
