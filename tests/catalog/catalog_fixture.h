// Support for the catalogue tests: Debian's harmonics file (the tests that
// need it skip where it is not installed), records by name, synthetic
// records, and runs of the korvel binary.
#pragma once
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog.h"
#include "tests/temp_folder.h"

namespace catalog_tests {

// The file the bundled stations were made from.
inline const std::string kDebianFile = "/usr/share/xtide/harmonics-dwf-20191229-free.tcd";

inline bool have_debian_file() { return std::filesystem::exists(kDebianFile); }

#define SKIP_WITHOUT_DEBIAN_FILE()                                                                    \
  do {                                                                                                \
    if (!catalog_tests::have_debian_file())                                                           \
      GTEST_SKIP() << "needs " << catalog_tests::kDebianFile << " (Debian package xtide-data)";      \
  } while (0)

// Debian's file, read once for the whole test program.
inline const catalog::Catalog& debian_catalog() {
  static const catalog::Catalog c = catalog::Catalog::load({kDebianFile});
  return c;
}

// The record of exactly this name; fails the test when there is none.
inline const catalog::Record& record_named(std::string_view name) {
  for (const catalog::Record& r : debian_catalog().records()) {
    if (r.name == name) return r;
  }
  ADD_FAILURE() << "no record named " << name;
  static const catalog::Record none;
  return none;
}

class DebianCatalogTest : public testing::Test {
 protected:
  void SetUp() override { SKIP_WITHOUT_DEBIAN_FILE(); }
};

inline std::string read_text(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The lines of a station file, without their CR LF.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream ss(text);
  for (std::string line; std::getline(ss, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The output of one run of the korvel binary in a folder.
struct Run {
  int status = -1;
  std::string out, err;
};

// Runs the program with the arguments (shell words) in folder, with the
// environment settings env before it ("HFILE_PATH=x"); HFILE_PATH and
// KORVEL_SCRIPT are cleared first.
inline Run run_program(const std::filesystem::path& program, const std::string& args,
                       const std::filesystem::path& folder, const std::string& env = "") {
  const std::string command = "cd '" + folder.string() + "' && env -u HFILE_PATH -u KORVEL_SCRIPT " + env + " '" +
                              program.string() + "' " + args + " >.stdout 2>.stderr </dev/null";
  const int status = std::system(command.c_str());
  Run run;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = read_text(folder / ".stdout");
  run.err = read_text(folder / ".stderr");
  std::filesystem::remove(folder / ".stdout");
  std::filesystem::remove(folder / ".stderr");
  return run;
}

// The same of the build's korvel.
inline Run run_korvel(const std::string& args, const std::filesystem::path& folder, const std::string& env = "") {
  return run_program(KORVEL_BINARY, args, folder, env);
}

// The names of the files in a folder, sorted.
inline std::vector<std::string> files_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace catalog_tests
