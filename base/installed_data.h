// Where an installed program or library finds its data (the bundled
// stations, the world catalogue, the web server's assets): <prefix>/share/korvel,
// found from the place of the file that holds this code. That is the program
// for a program, and the shared library or the Python module for code
// loaded into another program (whose /proc/self/exe is that program, such
// as /usr/bin/python3).
#pragma once
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace base {

// The file this code was loaded from (dladdr), with links resolved; empty
// when it cannot be told.
std::filesystem::path own_file();

// <prefix>/share/korvel when this code's file lies in one of the places an
// installation puts it (bin/, the library folder, the Python package
// folders) and that folder is there; empty for a build that is not installed.
std::optional<std::filesystem::path> installed_data_folder();

// A module the programs open only when a command needs it (the pictures'
// drawing): the file `name` beside this code's file (a build folder), else
// in <libdir>/korvel of the installation a program of this code lies in. found is
// empty when neither holds it; looked_in names the folders tried.
struct ModuleSearch {
  std::optional<std::filesystem::path> found;
  std::vector<std::filesystem::path> looked_in;
};
ModuleSearch find_module(std::string_view name);

}  // namespace base
