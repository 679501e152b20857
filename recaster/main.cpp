// RECASTER's entry point: the console (a real terminal, or a key script when
// KORVEL_SCRIPT names one), the command line, today's date (KORVEL_TODAY =
// YYYY-MM-DD fixes it), and the program itself.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "console/console.h"
#include "console/scripted.h"
#include "console/terminal/terminal.h"
#include "recaster/recaster.h"

namespace {

constexpr int kStatusNoTerminal = 2;
constexpr int kStatusScriptEnded = 3;
constexpr int kStatusInternal = 4;

struct Date {
  int year, month, day;
};

Date today() {
  if (const char* fixed = std::getenv("KORVEL_TODAY"); fixed && *fixed) {
    int y = 0, m = 0, d = 0;
    char dash1 = 0, dash2 = 0;
    std::istringstream in(fixed);
    if (in >> y >> dash1 >> m >> dash2 >> d && dash1 == '-' && dash2 == '-' && m >= 1 && m <= 12 && d >= 1 &&
        d <= 31)
      return {y, m, d};
  }
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

std::string command_line(int argc, char** argv) {
  std::string text;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) text += ' ';
    text += argv[i];
  }
  return text;
}

// Headless run on a key script; the last screen goes to standard output.
int run_scripted(const char* script_path, const std::string& args, Date date) {
  std::ifstream in(script_path, std::ios::binary);
  if (!in) {
    std::cerr << "recaster: cannot read the key script " << script_path << "\n";
    return kStatusNoTerminal;
  }
  std::stringstream content;
  content << in.rdbuf();

  con::ScriptedBackend backend(content.str());
  con::Console console(backend);
  int status = 0;
  bool ended = false;
  try {
    status = RECASTER_MAIN(console, args, date.year, date.month, date.day);
  } catch (const con::ScriptExhausted&) {
    ended = true;
  }
  for (const std::string& row : con::screen_rows(console.screen())) std::cout << row << "\n";
  std::cout.flush();
  if (ended) {
    std::cerr << "recaster: key script ended while waiting for a key\n";
    return kStatusScriptEnded;
  }
  return status;
}

int run_terminal(const std::string& args, Date date) {
  std::unique_ptr<con::Backend> backend;
  try {
    backend = con::open_terminal();
  } catch (const std::exception& e) {
    con::restore_terminal();
    std::cerr << "recaster: needs an interactive terminal (" << e.what() << ")\n";
    return kStatusNoTerminal;
  }
  int status = 0;
  try {
    con::Console console(*backend);
    status = RECASTER_MAIN(console, args, date.year, date.month, date.day);
    console.present();
  } catch (...) {
    con::restore_terminal();
    throw;
  }
  con::restore_terminal();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string args = command_line(argc, argv);
  try {
    const Date date = today();
    const char* script = std::getenv("KORVEL_SCRIPT");
    if (script && *script) return run_scripted(script, args, date);
    return run_terminal(args, date);
  } catch (const std::exception& e) {
    std::cerr << "recaster: unexpected error: " << e.what() << "\n";
    return kStatusInternal;
  } catch (...) {
    std::cerr << "recaster: unexpected error\n";
    return kStatusInternal;
  }
}
