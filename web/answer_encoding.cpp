/*
 * Reads the Accept-Encoding and Range header texts and makes the gzip streams. accepts_gzip()
 * splits its list at commas and leaves each element's parameters to q_value(), while gzipped()
 * asks worth_compressing() before it calls gzip(). choose_range() turns one byte range into
 * inclusive positions within the body. No state is kept between calls.
 */
#include "web/answer_encoding.h"

#include <zlib.h>

#include <cctype>
#include <charconv>
#include <stdexcept>

namespace web {

namespace {

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool same_letters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The q-value of one element of the list ("gzip;q=0.5"): 1 without one, 0
// for a malformed one.
double q_value(std::string_view params) {
  // Takes one parameter a turn and passes over others, so "level=1;q=0.5" gives 0.5; the first q
  // decides.
  while (!params.empty()) {
    const std::size_t semi = params.find(';');
    const std::string_view p = trimmed(params.substr(0, semi));
    params = semi == std::string_view::npos ? std::string_view() : params.substr(semi + 1);
    if (p.size() >= 2 && (p[0] == 'q' || p[0] == 'Q') && p[1] == '=') {
      const std::string_view v = trimmed(p.substr(2));
      double q = 0;
      const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), q);
      // The number must fill the whole text: "0.5x", an empty value and "1.5" all give 0, which
      // refuses the coding.
      if (ec != std::errc() || end != v.data() + v.size() || q < 0 || q > 1) return 0;
      return q;
    }
  }
  return 1;
}

}  // namespace

bool accepts_gzip(std::string_view header) {
  // Kept as optionals because a gzip named with q=0 differs from one not named: "gzip;q=0, *" is
  // refused although "*" has q 1, wherever the two stand in the list.
  std::optional<double> gzip_q, any_q;
  while (!header.empty()) {
    const std::size_t comma = header.find(',');
    const std::string_view item = header.substr(0, comma);
    header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
    const std::size_t semi = item.find(';');
    const std::string_view coding = trimmed(item.substr(0, semi));
    const double q = semi == std::string_view::npos ? 1.0 : q_value(item.substr(semi + 1));
    if (same_letters(coding, "gzip") || same_letters(coding, "x-gzip")) gzip_q = q;
    else if (coding == "*") any_q = q;
  }
  if (gzip_q) return *gzip_q > 0;
  return any_q && *any_q > 0;
}

bool compressible(std::string_view type) {
  // Prefixes, so that "text/html; charset=utf-8" matches with its parameters.
  return type.starts_with("text/") || type.starts_with("application/json") || type.starts_with("image/svg+xml") ||
         type.starts_with("application/geo+json") || type.starts_with("application/javascript");
}

bool worth_compressing(std::string_view content_type, std::size_t size) {
  return size >= 1024 && compressible(content_type);
}

std::shared_ptr<const std::string> gzipped(std::string_view content_type, std::string_view body) {
  if (!worth_compressing(content_type, body.size())) return nullptr;
  return std::make_shared<const std::string>(gzip(body));
}

std::string gzip(std::string_view bytes) {
  z_stream z{};
  // 15 bits of window, 16 for the gzip wrapper.
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("gzip: no memory");
  // deflateBound gives the most the stream can need, so the single deflate() call with Z_FINISH
  // has room to end it.
  std::string out(deflateBound(&z, static_cast<uLong>(bytes.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int r = deflate(&z, Z_FINISH);
  // Cuts the buffer to the bytes written; total_out is read before deflateEnd() releases the
  // stream.
  out.resize(z.total_out);
  deflateEnd(&z);
  // Thrown only after deflateEnd(), so that zlib's memory is freed on this path too.
  if (r != Z_STREAM_END) throw std::runtime_error("gzip: the stream did not end");
  return out;
}

RangeChoice choose_range(std::string_view range, std::size_t size) {
  range = trimmed(range);
  if (!range.starts_with("bytes=")) return {};
  range.remove_prefix(6);
  if (range.find(',') != std::string_view::npos) return {};  // several parts: the whole once
  const std::string_view part = trimmed(range);
  const std::size_t dash = part.find('-');
  if (dash == std::string_view::npos) return {};
  const std::string_view a = part.substr(0, dash), b = part.substr(dash + 1);
  // Digits to the end of the text or nothing: an empty text, a sign, trailing letters or a number
  // too large for size_t give none, and the whole body is then chosen.
  const auto number = [](std::string_view t) -> std::optional<std::size_t> {
    std::size_t v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
    return v;
  };
  RangeChoice c;
  c.kind = RangeChoice::Part;
  if (a.empty()) {
    // The last N bytes.
    const auto n = number(b);
    if (!n) return {};
    // Tested before size - 1 is taken, which would wrap round for an empty body.
    if (*n == 0 || size == 0) return {RangeChoice::Unsatisfiable, 0, 0};
    // "bytes=-500" of 2000 bytes gives 1500 to 1999; of 300 bytes it gives them all, 0 to 299.
    c.first = *n >= size ? 0 : size - *n;
    c.last = size - 1;
    return c;
  }
  const auto first = number(a);
  if (!first) return {};
  // With an open end ("bytes=500-") first stands in for last just to pass the order test; the real
  // end is set below.
  const std::optional<std::size_t> last = b.empty() ? std::optional<std::size_t>(*first) : number(b);
  if (!last || *last < *first) return {};
  // Also catches each range with a start on an empty body, so size - 1 below cannot wrap.
  if (*first >= size) return {RangeChoice::Unsatisfiable, 0, 0};
  if (b.empty()) {
    c.first = *first;
    c.last = size - 1;
    return c;
  }
  c.first = *first;
  // An end past the body is cut back: "bytes=0-999" of 100 bytes gives 0 to 99.
  c.last = std::min(*last, size - 1);
  return c;
}

}  // namespace web
