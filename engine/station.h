// A station: what a station file holds and what the evaluation reads. Both
// programs, the station-file readers and writers, the menu and the engine
// share this one type; nothing else holds a copy of the constituents.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/constituent_names.h"

struct Station {
  std::string STANAME;   // name line: name, latitude, longitude, file name
  std::string STANOTES;  // notes line
  std::string STACMNT;   // comments line
  std::string UNITS;     // "ENGLISH" or "METRIC" (tides), "KNOTS" (currents)
  int16_t KTIDTYP = 0;   // 0 tide, 1 current, 2 hydraulic current (square root of the sum)
  double AZFLOOD = 0;    // azimuths of flood and ebb, degrees
  double AZEBB = 0;
  double TZONE = 0;      // standard time zone of the epochs, hours west of Greenwich
  double Z0 = 0;         // mean level (tides) or mean flow (currents) above the datum
  // Constituent numbers of the 64 in list order, at most 64 entries.
  std::vector<int16_t> CLIST;
  // The constituents beyond the 64 (numbers 65 to sf::kAllConstituents), in
  // list order: evaluated with the CLIST ones, but no report of the menu
  // lists them.
  std::vector<int16_t> EXTRA;
  // Amplitude (units of Z0) and epoch (degrees, referred to TZONE) by
  // constituent number; 0 for constituents not listed.
  std::array<double, sf::kAllConstituents + 1> AMP{};
  std::array<double, sf::kAllConstituents + 1> EPOCH{};
  // The file the station was read from or last written to.
  std::string DATAFILE;
  // Constituent lines with known names beyond the 64th, dropped on reading.
  int rejected = 0;
};
