#include "web/html.h"

namespace web {

std::string html_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::string html_page(std::string_view title, const std::string& body, std::string_view head) {
  return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
         "<title>" + html_escape(title) + " - KORVEL</title>"
         "<link rel=\"stylesheet\" href=\"/assets/style.css\">"
         "<script src=\"/assets/app.js\" defer></script>" +
         std::string(head) + "</head>\n<body>"
         "<header><a class=\"home\" href=\"/\">KORVEL</a> <span>tides and tidal currents</span></header>\n<main>" +
         body + "</main>\n<footer>Predictions from harmonic constants; not for navigation without an official table."
                "</footer></body></html>\n";
}

}  // namespace web
