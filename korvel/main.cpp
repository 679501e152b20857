// KORVEL's entry point.
#include "console/terminal/program_main.h"
#include "korvel/KORVEL01.h"
#include "korvel/state.h"

int main(int argc, char** argv) {
  const std::string args = con::command_line_text(argc, argv);
  return con::run_program("korvel", [&](con::Console& console) {
    Program P(console, args);
    return KORVEL_MAIN(P);
  });
}
