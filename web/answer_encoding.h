// How an answer's body goes out: compressed with gzip when the client's
// Accept-Encoding takes it (its q-values read), and one part of it when a
// Range asks for a single part. Pure functions of the header texts, so
// that they are tested without a socket.
#pragma once
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace web {

// Whether an Accept-Encoding value takes gzip: named (or "*" when gzip is
// not named) with a q-value above 0.
bool accepts_gzip(std::string_view accept_encoding);

// Whether a body of this type is worth compressing (text, JSON, SVG).
bool compressible(std::string_view content_type);

// Whether a body of this type and size goes out compressed to a client that
// takes gzip: a compressible type, and 1 KiB or more (below, the stream's
// header and the work cost more than they save).
bool worth_compressing(std::string_view content_type, std::size_t size);

// The gzip stream of the bytes.
std::string gzip(std::string_view bytes);

// The body compressed once, for an answer kept and sent many times (an
// asset, a cached report); none when it is not worth compressing.
std::shared_ptr<const std::string> gzipped(std::string_view content_type, std::string_view body);

// What a Range header asks of a body of size bytes. One part in bytes is
// answered 206 with that part; a range that names no byte of the body is
// 416; several parts, overlapping or not, or a header this server does not
// read (another unit, a malformed one) get the whole body once, 200.
struct RangeChoice {
  enum Kind { Whole, Part, Unsatisfiable } kind = Whole;
  std::size_t first = 0, last = 0;  // of a Part, inclusive
};
RangeChoice choose_range(std::string_view range, std::size_t size);

}  // namespace web
