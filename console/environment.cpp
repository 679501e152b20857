#include "console/environment.h"

#include <cstdlib>

namespace con::env {

namespace {
std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}
}  // namespace

std::string printer_file() { return variable("KORVEL_PRINTER"); }
std::string print_command() { return variable("KORVEL_PRINT_COMMAND"); }
std::string key_script() { return variable("KORVEL_SCRIPT"); }
std::string fixed_today() { return variable("KORVEL_TODAY"); }
std::string harmonics_path() { return variable("HFILE_PATH"); }
std::string fixed_now() { return variable("KORVEL_NOW"); }
std::string cache_home() { return variable("XDG_CACHE_HOME"); }
std::string home() { return variable("HOME"); }
std::string catalogue_index() { return variable("KORVEL_CATALOG_INDEX"); }

std::string shell() {
  const std::string s = variable("SHELL");
  return s.empty() ? "/bin/sh" : s;
}

}  // namespace con::env
