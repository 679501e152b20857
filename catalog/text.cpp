// Latin-1 and UTF-8 conversions, search folding and station-file text.
#include "catalog/text.h"

#include <cstdint>

namespace catalog {

namespace {

// The base letters of the ISO-8859-1 letters U+00C0 to U+00FF ("" for the
// two signs among them, U+00D7 and U+00F7).
constexpr std::string_view kBaseLetters[64] = {
    "A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I",  "I",
    "D", "N", "O", "O", "O", "O", "O",  "",  "O", "U", "U", "U", "U", "Y", "TH", "ss",
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i",  "i",
    "d", "n", "o", "o", "o", "o", "o",  "",  "o", "u", "u", "u", "u", "y", "th", "y"};

void append_utf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The next code point of text from position i (moved past it); a byte that
// does not begin a valid UTF-8 sequence is taken as an ISO-8859-1 character.
uint32_t next_code_point(std::string_view text, size_t& i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b = byte(i);
  int extra = 0;
  uint32_t c = b;
  if (b >= 0xC2 && b <= 0xDF) {
    extra = 1, c = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    extra = 2, c = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    extra = 3, c = b & 0x07;
  }
  // A plain byte, or a sequence cut short by the end of the text.
  if (extra == 0 || i + static_cast<size_t>(extra) >= text.size()) {
    ++i;
    return b;
  }
  for (int k = 1; k <= extra; ++k) {
    const unsigned char t = byte(i + k);
    if ((t & 0xC0) != 0x80) {
      ++i;
      return b;
    }
    c = (c << 6) | (t & 0x3F);
  }
  i += static_cast<size_t>(extra) + 1;
  return c;
}

}  // namespace

std::string latin1_to_utf8(std::string_view latin1) {
  std::string out;
  out.reserve(latin1.size());
  for (char ch : latin1) append_utf8(out, static_cast<unsigned char>(ch));
  return out;
}

std::string fold_for_search(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const uint32_t c = next_code_point(utf8, i);
    if (c >= 'A' && c <= 'Z') {
      out += static_cast<char>(c - 'A' + 'a');
    } else if (c >= 0xC0 && c <= 0xFF && !kBaseLetters[c - 0xC0].empty()) {
      for (char b : kBaseLetters[c - 0xC0]) out += (b >= 'A' && b <= 'Z') ? static_cast<char>(b - 'A' + 'a') : b;
    } else if (c == 0xA0) {
      out += ' ';
    } else {
      append_utf8(out, c);
    }
  }
  return out;
}

std::string station_file_text(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const uint32_t c = next_code_point(utf8, i);
    if (c >= 'a' && c <= 'z') {
      out += static_cast<char>(c - 'a' + 'A');
    } else if (c == '"') {
      out += '\'';
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else if (c == 0xA0 || c == '\t') {
      out += ' ';
    } else if (c >= 0xC0 && c <= 0xFF && !kBaseLetters[c - 0xC0].empty()) {
      for (char b : kBaseLetters[c - 0xC0]) out += (b >= 'a' && b <= 'z') ? static_cast<char>(b - 'a' + 'A') : b;
    } else {
      out += '?';
    }
  }
  return out;
}

std::string ascii_upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

}  // namespace catalog
