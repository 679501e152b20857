// HTML text: escaping, and the frame every page shares (readable on a
// phone: one column, the viewport set, the server's own style sheet).
#pragma once
#include <string>
#include <string_view>

namespace web {

// Text for HTML content and attribute values: & < > " ' escaped.
std::string html_escape(std::string_view text);

// A whole page: title (escaped here), the body's HTML and what the head
// adds to the shared style sheet and script (HTML, not escaped).
std::string html_page(std::string_view title, const std::string& body, std::string_view head = {});

}  // namespace web
