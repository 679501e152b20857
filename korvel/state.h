// The program-wide state of KORVEL: everything lives from start-up to the end
// in one Program that every procedure reaches. A test creates a fresh one on
// a scripted console.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "console/console.h"
#include "console/outchan.h"
#include "console/system_date.h"
#include "engine/calendar.h"
#include "engine/evaluation.h"
#include "engine/finder.h"
#include "engine/station.h"

struct Settings {
  double DSTHRS = 0;
  int16_t OUTFMT = 0;
  std::string QTYWORD;
  std::string UNITLBL;
  std::string EXTWORD;
};

using con::SystemDate;
using con::system_date;

struct Program {
  Program(con::Console& console, std::string command_line = "", SystemDate today = system_date())
      : CON(console), COMMAND_LINE(std::move(command_line)), SYSDATE(today) {}

  con::Console& CON;
  con::OutChan OUTCHAN;

  Station STATION;
  Engine E;  // elements, speeds, node factors, THRS and HRES

  DATEREC DSTART, DCUR, DEND;
  std::string TODAY;

  Settings SETTINGS;
  std::array<std::string, 6> HDRLINE{};

  // Shared state of the reports.
  DATEREC ROWDATE;
  int16_t PRTFLG = 0;
  int16_t ROWCNT = 0;

  // HGHTCALC calls the finder has made, for measurements.
  std::uint64_t EVALUATIONS = 0;
  // Threads of the extreme search: 0 one per core, 1 a single walk.
  unsigned SEARCH_THREADS = 0;

  // Failure flags of the recovering places.
  double LISTMISS = 0, DEFMISS = 0, FILEMISS = 0;

  // The command-line text after the program name.
  std::string COMMAND_LINE;
  SystemDate SYSDATE;
};

// Engine calls on the program's state.
inline void ASTROEL(Program& P) { ASTROEL(P.E, P.DCUR.JD); }  // for DCUR.JD
inline void CONPREP(Program& P) { CONPREP(P.E, P.STATION); }  // for the loaded station
inline void HGHTCALC(Program& P) {                             // at P.E.THRS
  HGHTCALC(P.E, P.DCUR, P.SETTINGS.DSTHRS, P.STATION);
}
// The loaded station's curve as the finder walks it.
inline Curve curve(Program& P) {
  return {P.E, P.DCUR, P.STATION, P.SETTINGS.DSTHRS, &P.EVALUATIONS};
}
