// Whole-program sessions for tests: KORVEL run on the scripted console in a
// fresh working folder, with a fixed system date.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "base/failure.h"
#include "console/scripted.h"
#include "korvel/menu.h"
#include "korvel/state.h"
#include "tests/temp_folder.h"

namespace testing_support {

// A fresh temporary folder made the current directory for the test's life.
class WorkDir : public TempFolder {
 public:
  // Copies bundled station files (from the repository's stations/ folder).
  void copy_station(const std::string& file, const std::string& as = "") const {
    std::filesystem::copy_file(std::filesystem::path(KORVEL_STATIONS) / file,
                               path() / (as.empty() ? file : as),
                               std::filesystem::copy_options::overwrite_existing);
  }
};

// KORVEL on a key script. The script starts at the opening screen's first
// key wait, so a script usually begins with two keys for the two opening
// screens.
struct Session {
  explicit Session(const std::string& script, const std::string& command_line = "",
                   SystemDate today = {2027, 1, 1})
      : backend(script), console(backend), program(console, command_line, today) {}

  // Runs the program; returns its exit status, or -2 when the script ran out
  // while the program waited for a key.
  int run() {
    try {
      return KORVEL_MAIN(program);
    } catch (const con::KeysExhausted&) {
      return -2;
    }
  }
  con::ScreenRows screen() const { return con::screen_rows(console.screen()); }

  con::ScriptedBackend backend;
  con::Console console;
  Program program;
};

// Keys from the start to the menu with a station that has notes named on the
// command line: two opening screens and the station's notes page.
inline const std::string kToMenu = "xxx";

// The screens at which the session waited with prompt on row 25.
inline std::vector<con::ScreenRows> closing_screens(const Session& s, const std::string& prompt) {
  std::vector<con::ScreenRows> out;
  for (const con::ScreenRows& rows : s.backend.waits()) {
    if (rows[24] == prompt) out.push_back(rows);
  }
  return out;
}

// The failure trap's line on the screen: its four items in the print zones
// at columns 1, 15, 29 and 43.
inline std::string error_row(int number, int place) {
  auto zone = [](std::string item) {
    item.resize(14, ' ');
    return item;
  };
  return zone("ERROR #") + zone(" " + std::to_string(number) + " ") + zone(" AT LINE ") + " " + std::to_string(place);
}

}  // namespace testing_support
