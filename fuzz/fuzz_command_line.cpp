// The command line as a whole: the fuzzer's bytes are an argument vector
// (arguments separated by NUL or new-line bytes) given to the parser with
// both families of commands, the reports and the catalogue's. The reports
// run on copies of two bundled stations (a tide and a current) in a scratch
// folder, under limits small enough that a run computes at most a few days;
// the catalogue commands parse their options and positions and then find no
// catalogue, on one thread. Whatever the arguments, the command ends with status 0, 1 or 2,
// says why on its error stream when not 0, and never crashes.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/catalog_commands.h"
#include "cli/command_line.h"
#include "cli/report_commands.h"
#include "printed/printed.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kMostArguments = 24;
constexpr size_t kLongestArgument = 200;

// The scratch folder the commands run in, made once.
void enter_scratch_folder() {
  static bool done = false;
  if (done) return;
  done = true;
  std::string tmpl = (fs::temp_directory_path() / "fuzz-command-line-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) std::abort();
  for (const char* f : {"BOSTON.TD4", "CHSHRBRC.CR4", "STALIST.T&C"})
    fs::copy_file(fs::path(KORVEL_STATIONS) / f, fs::path(tmpl) / f);
  fs::current_path(tmpl);
  static const fs::path folder = tmpl;
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(folder, ec);
  });
  ::setenv("KORVEL_TODAY", "2027-01-01", 1);
  ::setenv("KORVEL_NOW", "2027-07-04T16:00:00Z", 1);
  ::unsetenv("HFILE_PATH");
}

// An --out file of the scratch folder with the extension asked for, so that
// the extension still chooses the format but no other file is made.
std::string scratch_output(std::string_view asked) {
  for (const char* ext : {".csv", ".json", ".svg", ".png"}) {
    const std::string_view e(ext);
    if (asked.size() >= e.size() && asked.substr(asked.size() - e.size()) == e) return "out" + std::string(ext);
  }
  return "out.txt";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  enter_scratch_folder();
  std::vector<std::string> args{"korvel"};
  std::string current;
  for (size_t i = 0; i <= size && args.size() <= kMostArguments; ++i) {
    if (i == size || data[i] == 0 || data[i] == '\n') {
      if (!current.empty() || i < size) args.push_back(current);
      current.clear();
    } else if (current.size() < kLongestArgument) {
      current += static_cast<char>(data[i]);
    }
  }
  // Files go to the scratch folder's own names only.
  for (size_t i = 1; i < args.size(); ++i) {
    std::string& a = args[i];
    if (a.rfind("--out=", 0) == 0) a = "--out=" + scratch_output(a);
    else if (a == "--out" && i + 1 < args.size()) args[i + 1] = scratch_output(args[i + 1]);
    else if (a.rfind("--catalog=", 0) == 0) a = "--catalog=nowhere.tcd";
    else if (a == "--catalog" && i + 1 < args.size()) args[i + 1] = "nowhere.tcd";
  }
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());

  cli::CatalogCommands catalog_commands("nowhere.tcd");
  reports::ReportCommands report_commands(nullptr, {}, reports::Limits{4, 3000, 1}, reports::printed_report);
  cli::CommandSet* const sets[] = {&report_commands, &catalog_commands};
  std::ostringstream out, err;
  const auto status = cli::run_command_line(static_cast<int>(argv.size()), argv.data(), sets, out, err);
  if (!status) return 0;  // no options: the interactive program would start
  if (*status < 0 || *status > 2) std::abort();
  if (*status != 0 && err.str().empty()) std::abort();  // a failure says why
  return 0;
}

// fontconfig keeps the fonts a picture looked up in caches that live until
// the process ends, which the leak checker would report.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
