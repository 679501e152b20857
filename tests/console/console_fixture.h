// Small fixtures shared by the console tests: a console on a key script and a
// temporary working folder.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "console/console.h"
#include "console/scripted.h"
#include "tests/temp_folder.h"

namespace console_testing {

struct ScriptedConsole {
  explicit ScriptedConsole(const std::string& script = "") : backend(script), console(backend) {}
  std::string row(int r) const { return console.screen().row_utf8(r); }
  con::ScriptedBackend backend;
  con::Console console;
};

// A temporary working folder.
using TempDir = testing_support::TempFolder;

}  // namespace console_testing
