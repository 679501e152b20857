// Lookup of constituent numbers by name.
#include "base/constituent_names.h"

#include <string>

namespace sf {

int constituent_number(std::string_view name) {
  for (int k = 1; k <= kConstituents; ++k) {
    if (kConstituentNames[k] == name) return k;
  }
  return 0;
}

int any_constituent_number(std::string_view name) {
  if (const int k = constituent_number(name)) return k;
  for (int k = kConstituents + 1; k <= kAllConstituents; ++k) {
    if (any_constituent_name(k) == name) return k;
  }
  return 0;
}

int any_constituent_number_any_case(std::string_view name) {
  std::string upper(name);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return any_constituent_number(upper);
}

}  // namespace sf
