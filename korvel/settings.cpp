// The settings commands of the menu: time mode (I), units (J), destination of
// printed output (K) and the command shell (N).
#include <string>

#include "base/format.h"
#include "console/answers.h"
#include "base/places.h"
#include "engine/units.h"
#include "korvel/header.h"
#include "korvel/settings.h"

namespace {

// Two short tones a, pause, b: the toggles' confirmation.
void tone_pair(Program& P, int a, int b) {
  P.CON.tone(a, 1);
  P.CON.tone(0, 3);
  P.CON.tone(b, 1);
}
void rising(Program& P) { tone_pair(P, 300, 400); }
void falling(Program& P) { tone_pair(P, 400, 300); }

}  // namespace

void TOGDST(Program& P) {
  P.SETTINGS.DSTHRS = static_cast<double>(con::to_int16(P.SETTINGS.DSTHRS + 1) % 2);
  if (P.SETTINGS.DSTHRS == 1) {
    P.HDRLINE[3] = "LOCAL DAYLIGHT SAVING TIME - SUBTRACT ONE HOUR FOR STANDARD TIME.";
    rising(P);
  } else {
    P.HDRLINE[3] = "LOCAL STANDARD TIME - ADD ONE HOUR FOR DAYLIGHT SAVING TIME.";
    falling(P);
  }
}

void TOGUNITS(Program& P) {
  if (P.STATION.KTIDTYP != 0) return;  // currents stay in knots
  switch_units(P.STATION);
  if (P.STATION.UNITS == "METRIC") {
    P.SETTINGS.UNITLBL = "M.   ";
    falling(P);
  } else {
    P.SETTINGS.UNITLBL = "FEET ";
    rising(P);
  }
  CONPREP(P);
}

void SETOUT(Program& P) {
  P.CON.cls();
  PRTHDR(P, 1, 0);
  P.CON.locate(10, 15);
  const std::string where = con::answer_letter(
      P.CON.input_text("SEND PRINTED OUTPUT TO PRINTER OR FILE (P/F) ? ", {.question = false}));
  std::string name = "LPT1";
  P.SETTINGS.OUTFMT = 0;
  if (where == "F") {
    P.CON.locate(12, 15);
    name = P.CON.input_text("FILE NAME = ", {.question = false});
    P.CON.locate(14, 15);
    const std::string layout = P.CON.input_text("PRINT 1 OR 4 OUTPUTS PER LINE (1/4) ");
    P.SETTINGS.OUTFMT = layout == "1" ? 2 : 0;
  }
  // The name goes to the file layer as a path only; it never reaches a shell.
  P.OUTCHAN.close();
  P.OUTCHAN.open_append(name, kPlaceOutchanOpen, kPlaceOutchanWrite);
}

void SHELL(Program& P) { P.CON.run_shell(); }
