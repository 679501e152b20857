/*
 * Turns the text of a request target into path segments and query parameters, or into a status and
 * a message saying why it is refused. parse_target checks length and shape, cuts the text at the
 * first question mark, then cuts each part into pieces, decodes each piece with percent_decode and
 * tests its bytes with clean_utf8. Cutting comes before decoding, so an encoded delimiter cannot
 * change the structure. percent_encode goes the other way, for building links. No state is kept
 * between calls.
 */
#include "web/request.h"

#include <algorithm>

namespace web {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

ParsedTarget refused(int status, std::string message) { return {std::nullopt, {status, std::move(message)}}; }

}  // namespace

// A parameter given as "a=" yields an empty string and one not given yields nullopt, so callers
// can tell the two apart.
std::optional<std::string> Target::param(std::string_view name) const {
  for (const auto& [key, value] : query)
    if (key == name) return value;
  return std::nullopt;
}

std::optional<std::string> percent_decode(std::string_view text, bool plus_is_blank) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%') {
      // The escape needs two more characters: in "%4" both i + 2 and the size are 2, so it is
      // refused, while "%41" has size 3 and goes on to 4 * 16 + 1 = 65, the letter A.
      if (i + 2 >= text.size()) return std::nullopt;
      const int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      out.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else if (c == '+' && plus_is_blank) {
      out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

bool clean_utf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      if ((b < 0x20 && b != '\t') || b == 0x7f) return false;
      ++i;
      continue;
    }
    int more = 0;
    unsigned code = 0;
    // The lead byte tells how many continuation bytes follow and holds the top bits of the code
    // point. For the bytes E2 82 AC, more is 2 and code starts at 2, then becomes 0x82 and at last
    // 0x20AC.
    if ((b & 0xe0) == 0xc0) {
      more = 1;
      code = b & 0x1f;
    } else if ((b & 0xf0) == 0xe0) {
      more = 2;
      code = b & 0x0f;
    } else if ((b & 0xf8) == 0xf0) {
      more = 3;
      code = b & 0x07;
    } else {
      return false;
    }
    // Checked before the loop, so that a sequence cut off by the end of the text is not read past
    // it.
    if (i + static_cast<size_t>(more) >= text.size()) return false;
    for (int k = 1; k <= more; ++k) {
      const auto c = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
      if ((c & 0xc0) != 0x80) return false;
      code = (code << 6) | (c & 0x3f);
    }
    // Overlong forms, surrogates, beyond U+10FFFF and the C1 controls.
    if ((more == 1 && code < 0x80) || (more == 2 && code < 0x800) || (more == 3 && code < 0x10000) ||
        (code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff || (code >= 0x80 && code < 0xa0))
      return false;
    i += static_cast<size_t>(more) + 1;
  }
  return true;
}

std::string percent_encode(std::string_view text) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    // Unsigned, so that a byte from 0x80 up shifts to an index of 0 to 15 into kHex even where
    // char is signed.
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '.' ||
        b == '_' || b == '~') {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 15]);
    }
  }
  return out;
}

ParsedTarget parse_target(std::string_view text) {
  if (text.size() > kMaxTargetBytes)
    return refused(414, "the request target is longer than " + std::to_string(kMaxTargetBytes) + " bytes");
  if (text.empty() || text.front() != '/') return refused(400, "the request target is not a path beginning with /");
  if (text.find('#') != std::string_view::npos) return refused(400, "the request target holds a fragment");
  const size_t question = text.find('?');
  const std::string_view path = text.substr(0, question);
  std::string_view query = question == std::string_view::npos ? std::string_view() : text.substr(question + 1);

  Target target;
  // The path: segments between slashes, each decoded on its own, so that an
  // encoded slash stays inside its segment (and is refused there).
  std::string_view rest = path.substr(1);
  target.trailing_slash = !rest.empty() && rest.back() == '/';
  if (target.trailing_slash) rest.remove_suffix(1);
  if (target.trailing_slash && rest.empty()) return refused(400, "the path has an empty segment (//)");
  while (!rest.empty()) {
    const size_t slash = rest.find('/');
    const std::string_view raw = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (raw.empty()) return refused(400, "the path has an empty segment (//)");
    const std::optional<std::string> segment = percent_decode(raw, false);
    if (!segment) return refused(400, "the path has a malformed percent escape");
    // Compared after decoding, so "%2e%2e" is refused just as ".." is.
    if (*segment == "." || *segment == "..") return refused(400, "the path has a . or .. segment");
    if (segment->find_first_of("/\\") != std::string::npos) return refused(400, "the path has an encoded / or \\");
    if (segment->find('\0') != std::string::npos || !clean_utf8(*segment))
      return refused(400, "the path has a control byte or is not UTF-8");
    if (target.segments.size() == kMaxSegments) return refused(404, "the path is deeper than any page");
    target.segments.push_back(*segment);
  }

  // The query: name=value pairs between ampersands, "+" a blank.
  while (!query.empty()) {
    const size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    // Empty pairs, as in "a=1&&b=2" or after a last ampersand, are skipped and do not count
    // towards kMaxParameters.
    if (pair.empty()) continue;
    if (target.query.size() == kMaxParameters)
      return refused(400, "more than " + std::to_string(kMaxParameters) + " query parameters");
    // Only the first "=" divides the pair: "a=b=c" has the value "b=c", and "a" alone has an empty
    // value.
    const size_t eq = pair.find('=');
    const std::optional<std::string> name = percent_decode(pair.substr(0, eq), true);
    const std::optional<std::string> value =
        percent_decode(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1), true);
    if (!name || !value) return refused(400, "the query has a malformed percent escape");
    if (name->empty()) return refused(400, "a query parameter has no name");
    if (name->size() > kMaxParameterBytes || value->size() > kMaxParameterBytes)
      return refused(400, "a query parameter is longer than " + std::to_string(kMaxParameterBytes) + " bytes");
    if (!clean_utf8(*name) || !clean_utf8(*value))
      return refused(400, "a query parameter has a control byte or is not UTF-8");
    // Names are compared decoded, so "a=1&%61=2" gives the same name twice. The name has passed
    // clean_utf8 by now, so it brings no control character but a tab into the message.
    if (target.param(*name)) return refused(400, "the query parameter " + *name + " is given twice");
    target.query.emplace_back(*name, *value);
  }
  return {std::move(target), {}};
}

}  // namespace web
