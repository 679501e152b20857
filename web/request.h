// The server's own reading of a request target: the path split into
// percent-decoded segments that can never climb out of a folder, and the
// query string as decoded parameters, within the limits that keep a request
// bounded. Pure functions of the text, so that they can be tested and fuzzed
// without a socket.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace web {

// Limits of a request's target.
inline constexpr std::size_t kMaxTargetBytes = 4096;   // longer: 414
inline constexpr std::size_t kMaxParameters = 32;       // more: 400
inline constexpr std::size_t kMaxParameterBytes = 512;  // a longer name or value: 400
inline constexpr std::size_t kMaxSegments = 16;         // a deeper path: 404

struct Target {
  std::vector<std::string> segments;  // decoded; none empty, "." or "..", no "/", "\" or control byte
  std::vector<std::pair<std::string, std::string>> query;  // decoded, in order, names unique
  bool trailing_slash = false;  // the path ends with "/" (the root "/" has no segments)

  // A parameter's value; empty when it is not given.
  std::optional<std::string> param(std::string_view name) const;
};

// Why a target is refused, with the HTTP status to answer.
struct TargetError {
  int status = 400;
  std::string message;
};

// Reads an origin-form target ("/station/boston?from=2027-01-01"). A target
// that is not origin-form, holds a fragment, a bad percent escape, a NUL or
// other control byte, a segment "." or "..", an encoded "/" or "\", or text
// that is not UTF-8 is refused with 400; one longer than kMaxTargetBytes
// with 414; too many or too long parameters, or a name given twice, with
// 400.
struct ParsedTarget {
  std::optional<Target> target;
  TargetError error;
};
ParsedTarget parse_target(std::string_view target);

// Percent-decoding of one piece; '+' is a blank when plus_is_blank (query
// text). Empty when an escape is malformed.
std::optional<std::string> percent_decode(std::string_view text, bool plus_is_blank);

// Whether the bytes are UTF-8 without control characters (tab excepted).
bool clean_utf8(std::string_view text);

// Percent-encoding of a query value or path segment: everything but
// letters, digits and "-._~".
std::string percent_encode(std::string_view text);

}  // namespace web
