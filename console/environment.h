// The settings both programs take from the environment, all read here.
// Each is "" when the variable is unset or empty.
#pragma once
#include <string>

namespace con::env {

// KORVEL_PRINTER: a file that printed output for "LPT1" is appended to.
std::string printer_file();
// KORVEL_PRINT_COMMAND: the command (run by /bin/sh -c) that takes printed
// output for "LPT1" on its standard input.
std::string print_command();
// KORVEL_SCRIPT: a key-script file; the program then runs headless.
std::string key_script();
// KORVEL_TODAY: today's date as YYYY-MM-DD, instead of the clock's.
std::string fixed_today();
// KORVEL_NOW: the instant "now" as YYYY-MM-DDTHH:MM:SSZ (UTC), instead of
// the clock's.
std::string fixed_now();
// HFILE_PATH: the harmonics databases (TCD files or folders), colon separated.
std::string harmonics_path();
// XDG_CACHE_HOME and HOME: where the catalogue's indexes are kept.
std::string cache_home();
std::string home();
// KORVEL_CATALOG_INDEX: "off" reads the catalogue files whole, without
// their indexes.
std::string catalogue_index();
// SHELL: the user's command interpreter ("/bin/sh" when unset).
std::string shell();

}  // namespace con::env
