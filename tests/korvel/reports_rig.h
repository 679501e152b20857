// A program ready for a report: a station installed from the bundled files,
// a date range set and the engine prepared, on a scripted console.
#pragma once
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/scripted.h"
#include "korvel/menu.h"
#include "korvel/reports.h"
#include "korvel/state.h"
#include "korvel/station.h"
#include "stationfile/stationfile.h"

namespace testing_support {

inline Station bundled_station(const std::string& file) {
  std::ifstream in(std::filesystem::path(KORVEL_STATIONS) / file, std::ios::binary);
  if (!in) throw std::runtime_error("no bundled station " + file);
  return sf::read_station(in);
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A fresh program readied for a report as the menu leaves it before a
// command: the tables, the header line of 2027/01/01, the station installed,
// the range set, DCUR = DSTART and the elements and tables for it.
inline void ready_for_report(Program& P, const Station& station, const std::string& start,
                             const std::string& end) {
  LOADTBL(P.E);
  P.HDRLINE[1] = std::string(30, ' ') + "KORVEL01" + std::string(25, ' ') + "2027/01/01";
  install_station(P, station, "STATION.TD4");
  P.DSTART.DATESTR = start;
  P.DSTART.CAL = "XXX";
  PARSEDATE(P.DSTART);
  P.DEND.DATESTR = end;
  P.DEND.CAL = P.DSTART.CAL;
  PARSEDATE(P.DEND);
  P.DCUR = P.DSTART;
  ASTROEL(P);
  CONPREP(P);
}

struct ReportRig {
  ReportRig(const Station& station, const std::string& start, const std::string& end,
            const std::string& script = "")
      : backend(script), console(backend), P(console, "", SystemDate{2027, 1, 1}) {
    ready_for_report(P, station, start, end);
  }
  ReportRig(const std::string& file, const std::string& start, const std::string& end,
            const std::string& script = "")
      : ReportRig(bundled_station(file), start, end, script) {}

  // Printed output goes to a file of the current folder.
  void print_to(const std::string& name) { P.OUTCHAN.open_append(name, 0); }
  // Closes the printed output and returns its text.
  std::string printed() {
    const std::string name = con::upper(P.OUTCHAN.name());
    P.OUTCHAN.close();
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
      if (con::upper(entry.path().filename().string()) == name) return read_file(entry.path());
    }
    return "";
  }
  std::string row(int r) const { return con::screen_rows(console.screen())[r - 1]; }

  con::ScriptedBackend backend;
  con::Console console;
  Program P;
};

// Row 25 of the paging reports, and the closing prompt of the tables and the plot.
inline const std::string kQuitHintRow =
    "         TYPE 'Q' OR 'Esc' TO QUIT, ANY OTHER KEY TO CONTINUE.";
inline const std::string kClosingRow = std::string(26, ' ') + "PRESS ANY KEY TO CONTINUE.";

// The lines of printed output, without their CR LF.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2) {
    lines.push_back(text.substr(start, at - start));
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// How many screen rows start with the text.
inline int rows_starting(const con::ScreenRows& screen, const std::string& text) {
  return static_cast<int>(std::count_if(screen.begin(), screen.end(), [&](const std::string& r) {
    return r.rfind(text, 0) == 0;
  }));
}

// A tide station in feet with Z0 2.5 and no constituents: its curve is flat.
inline Station empty_station() {
  Station s;
  s.STANAME = "NO CONSTITUENTS";
  s.UNITS = "ENGLISH";
  s.KTIDTYP = 0;
  s.Z0 = 2.5;
  return s;
}

}  // namespace testing_support
