// KORVEL's entry point: the console (a real terminal, or a key script when
// KORVEL_SCRIPT names one), the command line, and the program itself.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "console/console.h"
#include "console/scripted.h"
#include "console/terminal/terminal.h"
#include "korvel/KORVEL01.h"
#include "korvel/state.h"

namespace {

constexpr int kStatusNoTerminal = 2;
constexpr int kStatusScriptEnded = 3;
constexpr int kStatusInternal = 4;

std::string command_line(int argc, char** argv) {
  std::string text;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) text += ' ';
    text += argv[i];
  }
  return text;
}

// Headless run on a key script; the last screen goes to standard output.
int run_scripted(const char* script_path, const std::string& args) {
  std::ifstream in(script_path, std::ios::binary);
  if (!in) {
    std::cerr << "korvel: cannot read the key script " << script_path << "\n";
    return kStatusNoTerminal;
  }
  std::stringstream content;
  content << in.rdbuf();

  con::ScriptedBackend backend(content.str());
  con::Console console(backend);
  Program P(console, args);
  int status = 0;
  bool ended = false;
  try {
    status = KORVEL_MAIN(P);
  } catch (const con::ScriptExhausted&) {
    ended = true;
  }
  for (const std::string& row : con::screen_rows(console.screen())) std::cout << row << "\n";
  std::cout.flush();
  if (ended) {
    std::cerr << "korvel: key script ended while waiting for a key\n";
    return kStatusScriptEnded;
  }
  return status;
}

int run_terminal(const std::string& args) {
  std::unique_ptr<con::Backend> backend;
  try {
    backend = con::open_terminal();
  } catch (const std::exception& e) {
    con::restore_terminal();
    std::cerr << "korvel: needs an interactive terminal (" << e.what() << ")\n";
    return kStatusNoTerminal;
  }
  int status = 0;
  try {
    con::Console console(*backend);
    Program P(console, args);
    status = KORVEL_MAIN(P);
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
    const char* script = std::getenv("KORVEL_SCRIPT");
    if (script && *script) return run_scripted(script, args);
    return run_terminal(args);
  } catch (const std::exception& e) {
    std::cerr << "korvel: unexpected error: " << e.what() << "\n";
    return kStatusInternal;
  } catch (...) {
    std::cerr << "korvel: unexpected error\n";
    return kStatusInternal;
  }
}
