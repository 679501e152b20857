// The web server's reading of the raw bytes a client sends on a connection
// (request lines, headers, bodies, several requests one after another), as
// the connection reads them. Whatever the bytes, each request read has a
// method of HTTP in capitals, HTTP/1.0 or 1.1, a target and a body within
// its limit; a refused one has a status of the client's fault and a
// message; and a request that asks to close its connection is the last
// read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "web/request_reading.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const web::ReadingLimits limits;
  const web::Reading reading = web::read_requests(bytes, limits);
  for (size_t i = 0; i < reading.requests.size(); ++i) {
    const web::ReadRequest& r = reading.requests[i];
    if (r.method.empty() || r.target.empty() || (r.version != 10 && r.version != 11)) std::abort();
    for (const char c : r.method)
      if (c < 'A' || c > 'Z') std::abort();
    if (r.body_bytes > limits.max_body_bytes) std::abort();
    if (!r.keep_alive && i + 1 != reading.requests.size()) std::abort();
  }
  if (reading.refusal) {
    const int s = reading.refusal->status;
    if (s != 400 && s != 413 && s != 414 && s != 431) std::abort();
    if (reading.refusal->message.empty() || reading.incomplete) std::abort();
  }
  web::first_line(bytes);
  return 0;
}
