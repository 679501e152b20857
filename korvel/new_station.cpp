// New station data files. NEWSTA asks for the station's header values and
// hands over to HCENTRY (typed harmonic constants, optionally completed by
// INFERCON) or SUBSTA (differences to a reference station); STASAVE writes
// the station file and appends the station list line.
#include "korvel/new_station.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "base/failure.h"
#include "base/format.h"
#include "console/answers.h"
#include "engine/calendar.h"
#include "base/places.h"
#include "korvel/header.h"
#include "engine/angles.h"
#include "engine/inference.h"
#include "engine/subordinate.h"
#include "korvel/station.h"
#include "stationfile/dosfiles.h"
#include "stationfile/stationfile.h"

namespace {

constexpr std::size_t kMaxList = 64;

const char* const kListName = "STALIST.T&C";

// Replaces characters of line from column col on by text, at most maxlen of
// them and none beyond the line's end.
void copy_into(std::string& line, const std::string& text, std::size_t col, std::size_t maxlen) {
  const std::size_t start = col - 1;
  for (std::size_t i = 0; i < text.size() && i < maxlen && start + i < line.size(); ++i) {
    line[start + i] = text[i];
  }
}

// Double quotes cannot be stored inside the quoted lines of a station file
// or the station list; they become apostrophes.
std::string without_quotes(std::string s) {
  for (char& c : s) {
    if (c == '"') c = '\'';
  }
  return s;
}

// The extension that goes with the station kind.
const char* extension_for(int16_t kind) { return kind == 0 ? ".TD4" : ".CR4"; }

// Message, key wait at the end of the message.
void message_and_wait(Program& P, const std::string& text) {
  P.CON.nl().text(text);
  P.CON.wait_key();
  P.CON.nl();
}

}  // namespace

// ---------------------------------------------------------------------------
// HCENTRY

namespace {

void write_entry(Program& P, int n) {
  P.CON.pic("\\      \\ ", {P.E.CNAME[n]})
      .pic("##.#### ", {P.STATION.AMP[n]})
      .pic("###.## ", {P.STATION.EPOCH[n]});
}

}  // namespace

void HCENTRY(Program& P) {
  con::Console& C = P.CON;
  Station& st = P.STATION;

  // Screen heading.
  C.cls();
  C.locate(25, 10);
  C.text("ENTER 'QQQ' FOR CONSTITUENT NAME TO EXIT INPUT LOOP");
  st.AMP.fill(0);
  st.EPOCH.fill(0);
  C.locate(1, 20);
  C.text("TIDAL CONSTANT PROGRAM").zone().text(P.TODAY).nl();
  C.locate(3, 1);
  C.text(st.STANAME).nl();
  C.locate(5, 20);
  C.text("     HARMONIC CONSTANT DATA").nl();
  C.pic("+##.##", {st.TZONE}).nl();
  C.nl();

  // Station kind.
  if (con::answer_letter(C.input_text("CONSTANTS FOR TIDES OR CURRENTS (T/C) ")) == "T") {
    st.KTIDTYP = 0;
  } else {
    const std::string kind = con::answer_letter(C.input_text("IS CURRENT NORMAL, HYDRAULIC, OR ROTARY (N/H/R) "));
    st.KTIDTYP = kind == "H" ? 2 : (kind == "R" ? 3 : 1);
  }

  // File name with its extension, into columns 65-76 of the name line.
  st.DATAFILE += extension_for(st.KTIDTYP);
  C.nl();
  C.text("DATA STORED IN FILE ").zone().text(st.DATAFILE).nl();
  copy_into(st.STANAME, st.DATAFILE, 65, 12);

  // Units.
  if (st.KTIDTYP == 0) {
    C.nl();
    st.UNITS = C.input_text("IS DATA IN ENGLISH OR METRIC UNITS (E/M)?  ", {.question = false});
  }
  st.UNITS = con::answer_letter(st.UNITS) == "E" ? "ENGLISH" : "METRIC";

  // Azimuths.
  st.AZFLOOD = 0;
  st.AZEBB = 0;
  if (st.KTIDTYP == 1 || st.KTIDTYP == 2) {
    C.nl();
    st.AZFLOOD = C.input_number("AZIMUTH OF CURRENT AT FLOOD = ");
    C.nl();
    st.AZEBB = C.input_number("AZIMUTH OF CURRENT AT EBB   = ");
  } else if (st.KTIDTYP == 3) {
    C.nl();
    st.AZFLOOD = C.input_number("AZIMUTH OF FIRST  COMPONENT = ");
    C.nl();
    st.AZEBB = C.input_number("AZIMUTH OF SECOND COMPONENT = ");
  }

  // Z0 and the column headings.
  C.nl();
  C.text(st.KTIDTYP == 0 ? "Z0 (= H0)  (IN REMARKS COLUMN OF NOS FORM 444)"
                         : "Z0 = PERMANENT CURRENT (IN REMARKS COLUMN OF NOS FORM 444)")
      .nl();
  C.nl();
  C.text("NAME     AMPLI  EPCHM").nl();
  C.text("         B (H)   k'").nl();
  st.Z0 = C.input_number("Z0       ", {.question = false});

  // Entry loop: name, amplitude at column 10, epoch at column 18.
  st.CLIST.clear();
  for (;;) {
    const std::string name = con::upper(C.input_text("", {.question = false, .stay = true}));
    if (name.substr(0, 3) == "QQQ") break;
    C.locate(C.row(), 10);
    const double amp = C.input_number("", {.question = false, .stay = true});
    C.locate(C.row(), 18);
    const double epoch = C.input_number("", {.question = false});
    const int n = sf::constituent_number(name);
    if (n == 0) {
      C.text("CONSTITUENT NAME '" + name + "' NOT FOUND IN PRESENT SET").nl();
      continue;
    }
    st.CLIST.push_back(static_cast<int16_t>(n));
    st.AMP[n] = amp;
    st.EPOCH[n] = epoch;
    if (st.CLIST.size() >= kMaxList) {
      // The review clears the screen at once: let the message be read.
      C.text("MAXIMUM OF 64 CONSTITUENTS REACHED - PRESS ANY KEY TO CONTINUE");
      C.wait_key();
      C.nl();
      break;
    }
  }

  // Count.
  C.nl();
  C.text("NUMBER OF CONSTITUENTS = ").num(static_cast<double>(st.CLIST.size())).nl();
  C.nl();

  // Review and corrections.
  for (;;) {
    C.cls();
    C.text(st.STANAME).nl();
    C.text(st.STANOTES).nl();
    C.text(st.STACMNT).nl();
    C.nl();
    C.pic("Z0       ##.####    ", {st.Z0}).nl();
    const std::size_t count = st.CLIST.size();
    for (std::size_t i = 0; i < count; i += 2) {
      write_entry(P, st.CLIST[i]);
      if (i + 1 < count) {
        C.skip(4).nl();
        write_entry(P, st.CLIST[i + 1]);
      }
      if (C.row() == 24) {
        C.locate(25, 20);
        C.text("PRESS ANY KEY TO CONTINUE");
        C.wait_key();
        if (count > i + 1) {
          C.cls();
          C.text("NAME     AMPLI  EPCHM").nl();
          C.nl();
        } else {
          // The list ended on the last row: wipe the key message and ask on
          // a fresh row above it, not on row 25.
          C.locate(25, 20);
          C.text(std::string(25, ' '));
          C.locate(24, 1);
          C.nl();
        }
      } else {
        C.nl();
      }
    }
    if (con::answer_letter(C.input_text("IS THIS CORRECT (Y/N) ")) != "N") break;
    const std::string what = con::answer_letter(C.input_text("Z0 OR CONSTITUENT VALUE (Z/C) "));
    if (what == "Z") {
      st.Z0 = C.input_number("Z0 = ");
    } else if (what == "C") {
      const auto values = C.input("CONST. NAME, AMPLITUDE, EPOCH' = ", "snn");
      const std::string name = std::get<std::string>(values[0]);
      int found = 0;
      for (std::size_t i = 0; i < st.CLIST.size() && found == 0; ++i) {
        if (P.E.CNAME[st.CLIST[i]] == name) found = st.CLIST[i];
      }
      if (found != 0) {
        st.AMP[found] = std::get<double>(values[1]);
        st.EPOCH[found] = DEGNORM(std::get<double>(values[2]));
      } else {
        C.nl();
        C.text("CONSTITUENT NOT FOUND - PRESS ANY KEY TO CONTINUE");
        C.wait_key();
      }
    }
  }

  // Inference.
  C.nl();
  if (con::ask_yes_no(C, "ADD INFERRED CONSTITUENTS (Y/N) ? ", {.question = false})) {
    INFERCON(st, P.E);
  }
}

// ---------------------------------------------------------------------------
// SUBSTA

namespace {

// The input loop of SUBSTA, one pass: every question from the screen heading on.
SubordinateInput subordinate_dialogue(Program& P) {
  con::Console& C = P.CON;
  const Station& st = P.STATION;
  SubordinateInput in;
  C.cls();
  PRTHDR(P, 2, 0);
  C.nl();
  in.high_time = C.input_text("TIME DIFFERENCE FOR HIGH/FLOOD (\xF1H:MM) = ? ", {.question = false});
  C.nl();
  in.low_time = C.input_text("TIME DIFFERENCE FOR LOW/EBB    (\xF1H:MM) = ? ", {.question = false});
  C.nl();
  const con::PromptOptions plain{.question = false};
  if (st.KTIDTYP == 0) {
    in.ratio = con::ask_yes_no(C, "ARE HEIGHT DIFFERENCES GIVEN AS A RATIO, I.E. MARKED BY * ? (Y/N) ", plain);
    C.nl();
    if (!in.ratio) {
      C.text("ENTER HEIGHT DIFRFERENCES IN " + st.UNITS + " UNITS.").nl();
      C.nl();
      in.high_diff = C.input_number("HEIGHT DIFFERENCE FOR HIGH = ? ", plain);
      in.low_diff = C.input_number("HEIGHT DIFFERENCE FOR LOW  = ? ", plain);
    } else {
      C.text("ENTER RANGES AND MEAN TIDE LEVEL IN " + st.UNITS + " UNITS.").nl();
      C.nl();
      in.sub_range = C.input_number("SPRING OR DIURNAL RANGE AT SUBORDINATE STATION = ? ", plain);
      C.nl();
      in.mean_level = C.input_number("MEAN TIDE LEVEL         AT SUBORDINATE STATION = ? ", plain);
      C.nl();
      in.ref_range = C.input_number("SPRING OR DIURNAL RANGE AT REFERENCE   STATION = ? ", plain);
    }
  } else {
    C.text("DATA AT SUBORDINATE STATION -").nl();
    C.nl();
    in.sub_flood = C.input_number("SPEED   OF AVERAGE MAXIMUM FLOOD (KNOTS) = ? ", plain);
    in.azflood = C.input_number("AZIMUTH OF AVERAGE MAXIMUM FLOOD (DEG)   = ? ", plain);
    in.sub_ebb = C.input_number("SPEED   OF AVERAGE MAXIMUM EBB   (KNOTS) = ? ", plain);
    in.azebb = C.input_number("AZIMUTH OF AVERAGE MAXIMUM EBB   (DEG)   = ? ", plain);
    C.nl();
    C.text("DATA AT REFERENCE  STATION -").nl();
    in.ref_flood = C.input_number("SPEED   OF AVERAGE MAXIMUM FLOOD (KNOTS) = ? ", plain);
    in.ref_ebb = C.input_number("SPEED   OF AVERAGE MAXIMUM EBB   (KNOTS) = ? ", plain);
  }
  return in;
}

const char* refusal_text(SubordinateOutcome outcome) {
  switch (outcome) {
    case SubordinateOutcome::ZeroReferenceSpeeds:
      return "REFERENCE FLOOD AND EBB SPEEDS ADD UP TO ZERO - PRESS ANY KEY TO RETYPE";
    case SubordinateOutcome::ZeroReferenceRange:
      return "REFERENCE RANGE IS ZERO - PRESS ANY KEY TO RETYPE";
    case SubordinateOutcome::ZeroTimeDivisor:
      return "THESE TIME DIFFERENCES CANNOT BE USED - PRESS ANY KEY TO RETYPE";
    case SubordinateOutcome::ZeroM2Amplitude:
      return "NO M2 AMPLITUDE FOR THE MEAN TIDE LEVEL - PRESS ANY KEY TO RETYPE";
    case SubordinateOutcome::NoRoomForM4:
      return "NO ROOM FOR M4 - GIVE EQUAL TIME DIFFERENCES - PRESS ANY KEY TO RETYPE";
    default:
      return "";
  }
}

}  // namespace

void SUBSTA(Program& P) {
  con::Console& C = P.CON;
  Station& st = P.STATION;

  // Working date: noon of 31 December 1999.
  P.DCUR.JD = 2451544.0;
  JDTODATE(P.DCUR);
  P.DEND.JD = 2451544.0;
  JDTODATE(P.DEND);
  ASTROEL(P);
  CONPREP(P);

  // The reference station.
  C.cls();
  C.locate(12, 21);
  C.text("SELECT REFERENCE STATION.");
  C.locate(25, 20);
  C.text("PRESS ANY KEY TO CONTINUE");
  C.wait_key();
  const std::string name = st.STANAME, datafile = st.DATAFILE, notes = st.STANOTES, comment = st.STACMNT;
  STALOAD(P, 1);
  st.STANAME = name;
  st.DATAFILE = datafile;
  st.STANOTES = notes;
  st.STACMNT = comment;
  CONPREP(P);  // the reference station's tables; SPEED stays as it was

  // File name.
  st.DATAFILE += extension_for(st.KTIDTYP);
  C.nl();
  C.text("DATA STORED IN FILE ").zone().text(st.DATAFILE).nl();
  copy_into(st.STANAME, st.DATAFILE, 65, 12);
  SETHDR(P);

  // Input loop, then the arithmetic on copies of the reference values.
  for (;;) {
    SubordinateInput in;
    for (;;) {
      in = subordinate_dialogue(P);
      C.nl();
      if (con::answer_letter(C.input_text("WERE ALL INPUTS CORRECT (Y/N) ")) != "N") break;
    }
    Station station = st;
    const SubordinateOutcome outcome = subordinate_constants(station, P.E, in);
    if (outcome == SubordinateOutcome::Valid) {
      st = station;
      break;
    }
    if (outcome == SubordinateOutcome::TooLarge) {
      C.nl();
      C.text("RESULTS NOT VALID -- DIFFERENCE OF TIME DIFFERENCES TOO LARGE??").nl();
      C.text("              PROGRAM WILL BE ABORTED").nl();
      C.nl();
      C.wait_key();
      throw con::ProgramEnd(1);
    }
    message_and_wait(P, refusal_text(outcome));
  }

  C.nl();
}

// ---------------------------------------------------------------------------
// STASAVE and NEWSTA

void STASAVE(Program& P) {
  const std::string text = sf::write_station(P.STATION, sf::Writer::NewStation);
  // The file and its list line are one change of the folder: no other
  // writer comes between them.
  const sf::FolderLock lock(".", kPlaceStationSave);
  sf::replace_file(sf::writing_path(P.STATION.DATAFILE), text, kPlaceStationSave);
  sf::append_file(sf::writing_path(kListName), sf::station_list_line(P.STATION.STANAME), kPlaceStationListAppend);
}

namespace {

const char* const kFileNamePrompt = "NEW DATA FILE NAME (EXTENSION WILL BE APPENDED) = ";

bool is_quit_answer(const std::string& answer) { return con::upper(answer.substr(0, 2)) == "QQ"; }

// The data file name: at most 8 characters, and one that can be created.
// With allow_quit, and from the first name that cannot be created on, an
// answer beginning with "QQ" is returned as it stands: a name the system
// refuses, or a folder that cannot be written, must not hold the user in
// the prompt.
std::string ask_data_file_name(Program& P, bool allow_quit) {
  con::Console& C = P.CON;
  for (;;) {
    const std::string base = C.input_text(kFileNamePrompt, {.question = false});
    if (allow_quit && is_quit_answer(base)) return base;
    if (base.size() > 8) {
      C.text("MAXIMUM OF 8 LETTERS IN DATA FILE NAME").nl();
    } else if (!sf::file_name_usable(base)) {
      C.text("CANNOT CREATE DATA FILE - ENTER ANOTHER NAME OR 'QQ' TO QUIT").nl();
      allow_quit = true;
    } else {
      return base;
    }
  }
}

}  // namespace

void NEWSTA(Program& P) {
  con::Console& C = P.CON;
  Station& st = P.STATION;

  // The date records, and the station in case the file cannot be written.
  const DATEREC dcur = P.DCUR, dend = P.DEND;
  const Station previous_station = st;
  const Engine previous_engine = P.E;

  // Header entry.
  for (;;) {
    st.STANAME = sf::name_line_template();
    C.cls();
    C.locate(1, 20);
    C.text("TIDAL CONSTANT PROGRAM").zone().text(P.TODAY).nl();
    C.nl();
    C.text("STORES TIDAL CONSTANTS FOR USE IN KORVEL PROGRAM").nl();
    C.nl();
    C.text("NAME AND LOCATION OF STATION  (MAX. 60 LETTERS) = ").nl();
    C.nl();
    std::string edited = C.linedit(st.STANAME);
    // Insert and delete change the length; the columns stay in place.
    edited.resize(st.STANAME.size(), ' ');
    st.STANAME = without_quotes(edited);
    C.nl();

    C.nl();
    st.DATAFILE = ask_data_file_name(P, false);
    if (is_quit_answer(st.DATAFILE)) {
      // Nothing written, the station list unchanged, the station as it was.
      st = previous_station;
      return;
    }

    C.nl();
    C.nl();
    st.STANOTES = without_quotes(C.input_text("NOS (OR OTHER) NOTES -- PRINTED IN HEADER - "));
    C.nl();
    st.STACMNT = without_quotes(C.input_text("COMMENTS (SOURCE, ETC.) - NOT   IN HEADER - "));

    C.nl();
    C.text("IF NO TIME ZONE ENTERED, NOMINAL ZONE WILL BE USED.").nl();
    const std::string zone = C.input_text("TIME ZONE (HOURS & DECIMALS, WEST +) = ");
    st.TZONE = zone.empty() ? sf::nominal_zone(st.STANAME) : con::number_from_text(zone, kPlaceTimeZone);

    C.nl();
    C.text(st.STANAME).nl();
    C.text(st.STANOTES).nl();
    C.text(st.STACMNT).nl();
    C.text(st.DATAFILE).nl();
    C.pic("+##.##", {st.TZONE}).nl();
    C.nl();

    const std::string answer = con::answer_letter(C.input_text("ARE THE ABOVE CORRECT (Y/N OR Q) "));
    if (answer == "Q") return;
    if (answer != "N") break;
  }

  // The file-name part of the name line.
  st.STANAME += "--(            )";
  copy_into(st.STANAME, st.DATAFILE, 65, st.DATAFILE.size());

  // Harmonic constants or differences.
  C.nl();
  if (con::answer_letter(C.input_text("IS THE DATA HARMONIC CONSTANTS OR DIFFERENCES (H/D) ? ",
                                 {.question = false})) == "H") {
    HCENTRY(P);
  } else {
    SUBSTA(P);
  }

  // Write; a file that cannot be written asks for another name.
  for (;;) {
    try {
      STASAVE(P);
      break;
    } catch (const con::Failure& failure) {
      if (failure.place == kPlaceStationListAppend) {
        message_and_wait(P, "STATION LIST STALIST.T&C NOT UPDATED - PRESS ANY KEY TO CONTINUE");
        break;
      }
      if (failure.place != kPlaceStationSave) throw;
    }
    C.nl();
    C.text("CANNOT CREATE DATA FILE " + st.DATAFILE + " - ENTER ANOTHER NAME OR 'QQ' TO QUIT").nl();
    const std::string base = ask_data_file_name(P, true);
    if (is_quit_answer(base)) {
      // Nothing written: the station loaded before comes back.
      st = previous_station;
      P.E = previous_engine;
      SETHDR(P);
      P.DCUR = dcur;
      P.DEND = dend;
      return;
    }
    st.DATAFILE = base + extension_for(st.KTIDTYP);
    copy_into(st.STANAME, std::string(12, ' '), 65, 12);
    copy_into(st.STANAME, st.DATAFILE, 65, 12);
  }

  SETHDR(P);
  P.DCUR = dcur;
  P.DEND = dend;
}
