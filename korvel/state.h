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
#include "korvel/DATEPRCS.h"
#include "korvel/HGHTPRC4.h"

struct Station {
  std::string STANAME;
  std::string STANOTES;
  std::string STACMNT;
  std::string UNITS;
  int16_t KTIDTYP = 0;
  double AZFLOOD = 0;
  double AZEBB = 0;
  double TZONE = 0;
  double Z0 = 0;
  std::string DATAFILE;
};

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
  Engine E;  // CONSTITUENTS, elements, THRS and HRES

  DATEREC DSTART, DCUR, DEND;
  std::string TODAY;

  Settings SETTINGS;
  std::array<std::string, 6> HDRLINE{};

  // Shared state of the reports.
  DATEREC ROWDATE;
  int16_t PRTFLG = 0;
  int16_t ROWCNT = 0;

  // Failure flags of the recovering places.
  double LISTMISS = 0, DEFMISS = 0, FILEMISS = 0;

  // The command-line text after the program name.
  std::string COMMAND_LINE;
  SystemDate SYSDATE;
};

// Engine calls on the program's state.
void ASTROEL(Program& P);   // for DCUR.JD
void CONPREP(Program& P);   // for the loaded station
void HGHTCALC(Program& P);  // at P.E.THRS
