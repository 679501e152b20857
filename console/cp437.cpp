// Code page 437 and Unicode. Bytes 1 to 31 and 127 have their usual screen
// glyphs (smileys, card suits, arrows, the house); byte 0 shows as a blank.
// Going back, control characters (below 32, and 127) stay themselves so line
// ends and tabs in text survive, and a few look-alike characters map to the
// code page 437 glyph they resemble.
#include <array>
#include <string>
#include <string_view>
#include <unordered_map>

#include "console/screen.h"

namespace con {
namespace {

constexpr std::array<char32_t, 256> kUnicode = {
    // 0x00
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    // 0x10
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    // 0x20 to 0x7E: ASCII (filled in below); 0x7F the house
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x2302,
    // 0x80
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    // 0x90
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    // 0xA0
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    // 0xB0
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    // 0xC0
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    // 0xD0
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    // 0xE0
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    // 0xF0
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

std::string encode_utf8(char32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
  return out;
}

char32_t unicode_of(int byte) {
  if (byte >= 0x20 && byte < 0x7F) return static_cast<char32_t>(byte);
  return kUnicode[static_cast<size_t>(byte)];
}

const std::array<std::string, 256>& utf8_table() {
  static const std::array<std::string, 256> table = [] {
    std::array<std::string, 256> t;
    for (int b = 0; b < 256; ++b) t[static_cast<size_t>(b)] = encode_utf8(unicode_of(b));
    return t;
  }();
  return table;
}

const std::unordered_map<char32_t, uint8_t>& reverse_table() {
  static const std::unordered_map<char32_t, uint8_t> table = [] {
    std::unordered_map<char32_t, uint8_t> t;
    for (int b = 1; b < 256; ++b) t.emplace(unicode_of(b), static_cast<uint8_t>(b));
    // Look-alikes that commonly stand for the code page 437 glyph.
    t.emplace(0x03B2, 0xE1);  // beta for sharp s
    t.emplace(0x03BC, 0xE6);  // mu for micro sign
    t.emplace(0x2126, 0xEA);  // ohm sign for omega
    t.emplace(0x2205, 0xED);  // empty set for phi
    t.emplace(0x03D5, 0xED);
    t.emplace(0x2208, 0xEE);  // element of for epsilon
    t.emplace(0x2211, 0xE4);  // n-ary sum for sigma
    t.emplace(0x22C5, 0xFA);  // dot operator for middle dot
    return t;
  }();
  return table;
}

}  // namespace

const std::string& cp437_to_utf8(uint8_t c) { return utf8_table()[c]; }

char32_t cp437_to_unicode(uint8_t c) { return unicode_of(c); }

uint8_t unicode_to_cp437(char32_t cp) {
  if (cp < 0x80) return static_cast<uint8_t>(cp);
  const auto& rev = reverse_table();
  const auto it = rev.find(cp);
  return it == rev.end() ? 0 : it->second;
}

std::string cp437_string_to_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char b : bytes) out += cp437_to_utf8(static_cast<uint8_t>(b));
  return out;
}

std::string utf8_to_cp437(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    auto b = static_cast<uint8_t>(utf8[i]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    int len = b >= 0xF0 && b < 0xF8 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
    char32_t cp = len == 4 ? (b & 0x07u) : len == 3 ? (b & 0x0Fu) : (b & 0x1Fu);
    bool valid = len > 0 && i + static_cast<size_t>(len) <= utf8.size();
    for (int k = 1; valid && k < len; ++k) {
      auto cont = static_cast<uint8_t>(utf8[i + static_cast<size_t>(k)]);
      if ((cont & 0xC0) != 0x80) {
        valid = false;
      } else {
        cp = (cp << 6) | (cont & 0x3Fu);
      }
    }
    if (!valid) {
      out.push_back('?');
      ++i;
      continue;
    }
    const uint8_t byte = unicode_to_cp437(cp);
    out.push_back(byte == 0 ? '?' : static_cast<char>(byte));
    i += static_cast<size_t>(len);
  }
  return out;
}

}  // namespace con
