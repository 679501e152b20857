// RECASTER's entry point.
#include "console/system_date.h"
#include "console/terminal/program_main.h"
#include "recaster/recaster.h"

int main(int argc, char** argv) {
  con::ignore_file_size_signal();
  // The argument text and the date are locals of main, which outlive the run, so the lambda can
  // hold them by reference.
  const std::string args = con::command_line_text(argc, argv);
  const con::SystemDate today = con::system_date();
  return con::run_program("recaster", [&](con::Console& console) {
    return RECASTER_MAIN(console, args, today.year, today.month, today.day);
  });
}
