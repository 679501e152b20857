// A report's printed output (the menu's bytes) as plain text.
#pragma once
#include <string>
#include <string_view>

namespace reports {

// Printed output as text: code page 437 to UTF-8, lines ending with a line
// feed alone, carriage returns, form feeds and trailing blanks dropped.
std::string printed_as_text(std::string_view printed);

}  // namespace reports
