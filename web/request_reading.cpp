/*
 * Turns the bytes of a connection into requests or a refusal, on top of Beast's parser.
 * read_requests makes a parser for each request, sets its limits with configure, feeds it the head
 * and lets check_head judge that head before the body is read; an error of the parser itself goes
 * through refusal_of. A reading ends with a refusal, with an incomplete request, or with the bytes
 * used up or a request that closes the connection. The functions keep no state between calls.
 */
#include "web/request_reading.h"

#include <algorithm>

namespace web {

namespace http = boost::beast::http;

namespace {

// The methods of HTTP, in capitals as they must be written.
bool known_method(std::string_view m) {
  static constexpr std::string_view kMethods[] = {"GET", "HEAD", "POST", "PUT", "DELETE",
                                                  "CONNECT", "OPTIONS", "TRACE", "PATCH"};
  return std::find(std::begin(kMethods), std::end(kMethods), m) != std::end(kMethods);
}

// The methods whose requests have no body in this server's reading (a body
// is framed only where HTTP gives it a meaning).
bool takes_body(std::string_view m) { return m == "POST" || m == "PUT" || m == "PATCH"; }

// A header given twice stays as two fields, so the count shows a repeat that a lookup by name
// would hide.
std::size_t count_of(const http::fields& fields, http::field name) {
  const auto range = fields.equal_range(name);
  return static_cast<std::size_t>(std::distance(range.first, range.second));
}

}  // namespace

void configure(RequestParser& parser, const ReadingLimits& limits) {
  // Both limits must be set before the first byte is put, since the parser checks them as it
  // reads.
  parser.header_limit(static_cast<std::uint32_t>(limits.max_header_bytes));
  parser.body_limit(limits.max_body_bytes);
}

std::optional<Refusal> check_head(const RequestParser& parser, const ReadingLimits& limits) {
  const auto& req = parser.get();
  const std::string_view method(req.method_string().data(), req.method_string().size());
  if (!known_method(method)) return Refusal{400, "not a method of HTTP (they are written in capitals)"};
  const std::string_view target(req.target().data(), req.target().size());
  // The 10 is the two blanks and the eight characters of HTTP/1.1: with a limit of 8192 a GET
  // passes this test with a target of 8179 bytes (3 + 8179 + 10), and one byte more gets 414.
  if (method.size() + target.size() + 10 > limits.max_request_line)
    return Refusal{414, "the request line is longer than " + std::to_string(limits.max_request_line) + " bytes"};
  if (req.version() != 10 && req.version() != 11) return Refusal{400, "not HTTP/1.0 or HTTP/1.1"};
  const std::size_t hosts = count_of(req, http::field::host);
  // HTTP/1.0 may leave Host out; two of them are refused in either version.
  if (hosts > 1 || (req.version() == 11 && hosts == 0))
    return Refusal{400, "an HTTP/1.1 request has one Host header"};
  if (count_of(req, http::field::content_length) > 1) return Refusal{400, "Content-Length is given twice"};
  const std::size_t encodings = count_of(req, http::field::transfer_encoding);
  if (encodings > 0 && !takes_body(method))
    return Refusal{400, "a " + std::string(method) + " request has no body, so no Transfer-Encoding"};
  if (encodings > 0 && req.count(http::field::content_length) > 0)
    return Refusal{400, "Transfer-Encoding and Content-Length together"};
  // The declared length is judged before the body is read. A chunked body declares none and meets
  // the parser's own body limit instead.
  if (const auto length = parser.content_length(); length && *length > limits.max_body_bytes)
    return Refusal{413, "the request's body is larger than " + std::to_string(limits.max_body_bytes) + " bytes"};
  // Header names are tokens: a blank before a colon is not one.
  for (const auto& f : req) {
    const auto name = f.name_string();
    if (name.empty() || name.find_first_of(" \t") != boost::beast::string_view::npos)
      return Refusal{400, "a header's name holds a blank"};
  }
  return std::nullopt;
}

std::optional<Refusal> refusal_of(const boost::system::error_code& error, std::string_view head,
                                  const ReadingLimits& limits) {
  // These errors mean that the bytes stopped or the connection ended, so no status is due; the
  // empty result tells the caller so.
  if (error == http::error::end_of_stream || error == http::error::partial_message ||
      error == http::error::need_more || error == boost::asio::error::eof ||
      error == boost::asio::error::connection_reset || error == boost::asio::error::operation_aborted)
    return std::nullopt;
  if (error == http::error::header_limit) {
    // No line end, or one past max_request_line, means the request line alone was too long: 414.
    // With the first line end at byte 40 it was the headers: 431.
    const std::size_t eol = head.find('\n');
    if (eol == std::string_view::npos || eol > limits.max_request_line)
      return Refusal{414, "the request line is longer than " + std::to_string(limits.max_request_line) + " bytes"};
    return Refusal{431, "the request's headers are larger than " + std::to_string(limits.max_header_bytes) + " bytes"};
  }
  if (error == http::error::body_limit)
    return Refusal{413, "the request's body is larger than " + std::to_string(limits.max_body_bytes) + " bytes"};
  return Refusal{400, "a malformed request (" + error.message() + ")"};
}

std::string first_line(std::string_view bytes) {
  const std::size_t end = std::min({bytes.find('\r'), bytes.find('\n'), std::size_t{256}, bytes.size()});
  return std::string(bytes.substr(0, end));
}

Reading read_requests(std::string_view bytes, const ReadingLimits& limits) {
  Reading out;
  while (!bytes.empty()) {
    RequestParser parser;
    configure(parser, limits);
    // Without eager parsing put stops at the end of the head, which leaves the body until
    // check_head has passed it.
    parser.eager(false);
    boost::system::error_code ec;
    const std::string_view head_start = bytes;
    // The head, as the connection reads it: no more than its limit.
    while (!parser.is_header_done()) {
      const std::size_t used = parser.put(boost::asio::buffer(bytes.data(), bytes.size()), ec);
      bytes.remove_prefix(used);
      // Running out of bytes is no fault of the request: the error is dropped, the loop ends once
      // put uses nothing, and the unfinished head is reported as incomplete.
      if (ec == http::error::need_more && bytes.empty()) ec = {};
      if (ec || (used == 0 && !parser.is_header_done())) break;
    }
    if (ec) {
      out.refusal = refusal_of(ec, head_start, limits);
      if (!out.refusal) out.incomplete = true;
      return out;
    }
    if (!parser.is_header_done()) {
      out.incomplete = true;
      return out;
    }
    if (auto refusal = check_head(parser, limits)) {
      out.refusal = std::move(refusal);
      return out;
    }
    while (!parser.is_done()) {
      if (bytes.empty()) {
        out.incomplete = true;
        return out;
      }
      const std::size_t used = parser.put(boost::asio::buffer(bytes.data(), bytes.size()), ec);
      bytes.remove_prefix(used);
      if (ec == http::error::need_more) {
        ec = {};
        if (used == 0) {
          out.incomplete = true;
          return out;
        }
      }
      if (ec) {
        out.refusal = refusal_of(ec, head_start, limits);
        if (!out.refusal) out.incomplete = true;
        return out;
      }
    }
    const auto& req = parser.get();
    out.requests.push_back({std::string(req.method_string()), std::string(req.target()), req.version(),
                            req.keep_alive(), req.body().size()});
    if (!req.keep_alive()) return out;  // the connection closes after its answer
  }
  return out;
}

}  // namespace web
