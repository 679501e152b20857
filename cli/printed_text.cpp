#include "cli/printed_text.h"

#include "console/screen.h"

namespace reports {

std::string printed_as_text(std::string_view printed) {
  std::string text;
  std::string line;
  const auto end_line = [&] {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    text += con::cp437_string_to_utf8(line);
    text += '\n';
    line.clear();
  };
  for (size_t i = 0; i < printed.size(); ++i) {
    const char c = printed[i];
    if (c == '\n') {
      end_line();
    } else if (c == '\f') {
      // A page ends: a line that held only the form feed goes with it.
      if (line.find_first_not_of(' ') == std::string::npos && printed.substr(i + 1, 2) == "\r\n") {
        line.clear();
        i += 2;
      }
    } else if (c != '\r') {
      line += c;
    }
  }
  if (!line.empty()) end_line();
  return text;
}

}  // namespace reports
