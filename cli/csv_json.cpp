#include "cli/csv_json.h"

#include <cmath>
#include <cstdio>

namespace cli {

std::string csv_field(std::string_view s) {
  if (s.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(s);
  std::string q = "\"";
  for (char c : s) q += (c == '"') ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

std::string csv_line(const std::vector<std::string>& fields) {
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) line += (i ? "," : "") + csv_field(fields[i]);
  return line + "\n";
}

std::string json_document(const json& j) { return j.dump(2, ' ', false, json::error_handler_t::replace) + "\n"; }

double rounded(double v, int decimals) {
  const double f = std::pow(10.0, decimals);
  return std::round(v * f) / f + 0.0;  // no negative zero
}

std::string number(const char* format, double v) {
  // As long as the number needs: a fixed format of a large number is long.
  char buffer[64];
  const int n = std::snprintf(buffer, sizeof buffer, format, v);
  if (n < 0) return {};
  if (static_cast<size_t>(n) < sizeof buffer) return std::string(buffer, static_cast<size_t>(n));
  std::string whole(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(whole.data(), whole.size(), format, v);
  whole.resize(static_cast<size_t>(n));
  return whole;
}

}  // namespace cli
