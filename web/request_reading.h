// The server's reading of the bytes of a request: the request line and
// headers by Beast's strict parser (it refuses an unknown version, a word
// too many, line ends without CR, a NUL, two Content-Lengths or one with a
// blank before its colon, Transfer-Encoding together with Content-Length),
// and on top of it the checks the parser leaves to the server: a method in
// capitals that HTTP knows, no Transfer-Encoding on a request that takes no
// body, no blank before any header's colon, a body within its limit. A
// refused request is answered with the status given here and its
// connection closed, so that the bytes after it are never read as another
// request.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <utility>  // before Beast: Asio's headers use std::exchange
#include <boost/beast/http.hpp>

namespace web {

// The sizes a request may have.
struct ReadingLimits {
  std::size_t max_request_line = 8192;  // longer: 414
  std::size_t max_header_bytes = 8192;  // the request line and headers together; more: 431
  std::size_t max_body_bytes = 4096;    // a larger body: 413
};

using RequestParser = boost::beast::http::request_parser<boost::beast::http::string_body>;

// Why a request is refused: the status and a message for the client.
struct Refusal {
  int status = 400;
  std::string message;
};

// A parser set to the limits, ready for one request.
void configure(RequestParser& parser, const ReadingLimits& limits);

// The refusal of a request whose head the parser has read, if it has one.
std::optional<Refusal> check_head(const RequestParser& parser, const ReadingLimits& limits);

// The refusal for the parser's error; head: the bytes of the head read so
// far (to tell an overlong request line, 414, from an overlong head, 431).
// Empty when the error only means the client went away before a request.
std::optional<Refusal> refusal_of(const boost::system::error_code& error, std::string_view head,
                                  const ReadingLimits& limits);

// The request line so far, for the access log: up to the first line end,
// at most 256 bytes.
std::string first_line(std::string_view bytes);

// What the reading makes of the whole bytes a client sent on one
// connection: each request read in turn, as the connection reads them,
// until one is refused or the bytes end.
struct ReadRequest {
  std::string method, target;
  unsigned version = 11;  // 10 or 11
  bool keep_alive = true;
  std::size_t body_bytes = 0;
};
struct Reading {
  std::vector<ReadRequest> requests;
  std::optional<Refusal> refusal;  // the connection closes after it
  bool incomplete = false;         // the bytes ended inside a request
};
Reading read_requests(std::string_view bytes, const ReadingLimits& limits = {});

}  // namespace web
