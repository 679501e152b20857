// HTML text: escaping, and the frame every page shares (readable on a
// phone: one column, the viewport set, the server's own style sheet).
#pragma once
#include <string>
#include <string_view>

namespace web {

// Text for HTML content and attribute values: & < > " ' escaped.
std::string html_escape(std::string_view text);

// A whole page: title (escaped here) and the body's HTML.
std::string html_page(std::string_view title, const std::string& body);

}  // namespace web
