// KORVEL's entry point: the command-line commands when options are given,
// else the interactive program.
#include <csignal>
#include <iostream>

#include "console/environment.h"
#include "console/terminal/program_main.h"
#include "korvel/menu.h"
#include "cli/report_commands.h"
#include "cli/analysis_command.h"
#include "cli/catalog_commands.h"
#include "cli/command_line.h"
#include "korvel/state.h"
#include "printed/printed.h"
#include "queries/catalogue.h"
#include "web/serve_command.h"

int main(int argc, char** argv) {
  con::ignore_file_size_signal();
  const std::string harmonics = con::env::harmonics_path();
  cli::CatalogCommands catalog_commands(harmonics.c_str(), reports::world_database());
  reports::ReportCommands report_commands(harmonics.c_str(), reports::world_database(), {}, reports::printed_report);
  web::ServeCommand serve_command(harmonics.c_str());
  analysis_cli::AnalysisCommand analysis_command;
  cli::CommandSet* const command_sets[] = {&report_commands, &catalog_commands, &serve_command, &analysis_command};
  // A command's reader that goes away (a closed pipe) ends the output
  // quietly: the write fails instead of the signal ending the program.
  if (cli::has_options(argc, argv)) std::signal(SIGPIPE, SIG_IGN);
  if (const auto status = cli::run_command_line(argc, argv, command_sets, std::cout, std::cerr)) return *status;

  const std::string args = con::command_line_text(argc, argv);
  return con::run_program("korvel", [&](con::Console& console) {
    Program P(console, args);
    return KORVEL_MAIN(P);
  });
}
