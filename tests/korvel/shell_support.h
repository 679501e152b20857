// Support for the tests of start-up, the menu and the settings commands:
// key prefixes that bring a session to its first menu, and expected rows.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "console/screen.h"
#include "tests/korvel/session.h"

namespace shell_tests {

// Two opening screens, then the notes page of the default station.
inline const std::string kToMenuWithStation = "xxx";
// Two opening screens, the "SELECT STATION" page, then "QQ" in the file name
// field (no station list in the folder).
inline const std::string kToMenuWithoutStation = "xxxQQ\n";

inline std::string spaces(size_t n) { return std::string(n, ' '); }

// Text placed so that it starts at the given 1-based column of a row.
inline std::string at_column(const std::string& row, size_t column, const std::string& text) {
  std::string out = row;
  if (out.size() < column - 1) out += spaces(column - 1 - out.size());
  return out + text;
}

inline std::string title_row(const std::string& today) {
  return spaces(30) + "KORVEL01" + spaces(25) + today;
}

// A fresh folder as the current directory, with the printer sent to a file in
// it so that nothing reaches a real print command.
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("KORVEL_PRINTER", (wd.path() / "PRINTER.OUT").c_str(), 1);
  }
  void TearDown() override { unsetenv("KORVEL_PRINTER"); }

  // A session in this folder; BOSTON.TD4 is the default station when
  // with_station is set.
  std::unique_ptr<testing_support::Session> session(const std::string& keys, bool with_station,
                                                    const std::string& command_line = "") {
    if (with_station) wd.copy_station("BOSTON.TD4", "DEFAULT.TD4");
    return std::make_unique<testing_support::Session>(
        (with_station ? kToMenuWithStation : kToMenuWithoutStation) + keys, command_line);
  }

  // Line 1 of a bundled station file (its STANAME) as shown on the screen.
  std::string station_name_row(const std::string& file) const {
    std::string text = wd.read(file);
    if (text.empty()) {
      wd.copy_station(file, "NAME.TMP");
      text = wd.read("NAME.TMP");
    }
    std::string line = text.substr(0, text.find('\r'));
    if (line.size() >= 2 && line.front() == '"') line = line.substr(1, line.rfind('"') - 1);
    return con::cp437_string_to_utf8(line);
  }

  testing_support::WorkDir wd;
};

}  // namespace shell_tests
