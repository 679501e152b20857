#include "console/system_date.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace con {

namespace {
// Parses "YYYY-MM-DD"; false when the text is not a plausible date.
bool parse_iso_date(const char* text, SystemDate& out) {
  int y = 0, m = 0, d = 0;
  char tail = 0;
  if (std::sscanf(text, "%d-%d-%d%c", &y, &m, &d, &tail) != 3) return false;
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31) return false;
  out = {y, m, d};
  return true;
}
}  // namespace

SystemDate system_date() {
  SystemDate today;
  if (const char* fixed = std::getenv("KORVEL_TODAY"); fixed && parse_iso_date(fixed, today))
    return today;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  today.year = local.tm_year + 1900;
  today.month = local.tm_mon + 1;
  today.day = local.tm_mday;
  return today;
}

}  // namespace con
