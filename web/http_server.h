// The HTTP layer of the server, on the embedded library: one worker thread
// a connection, from a pool at least as large as the connections served at
// once; TCP_NODELAY; a deadline for each whole request (the library's own
// read timeout applies to each read, so a client sending a byte a second
// would never meet it); keep-alive with a timeout and a request count; size
// limits on the request line, the header block and the body; one access-log
// line a request; and a stop that lets the requests in flight finish.
#pragma once
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>

#include <httplib.h>

namespace web {

struct ServerLimits {
  std::chrono::milliseconds request_deadline{10000};   // from a request's first byte to its answer
  std::chrono::milliseconds keep_alive_timeout{5000};  // an idle connection waits this long for its next request
  std::chrono::milliseconds io_timeout{5000};          // one read or write
  std::size_t requests_per_connection = 10000;
  std::size_t max_request_line = 8192;    // longer: 414
  std::size_t max_header_bytes = 8192;    // the request line and headers together; more: 431
  std::size_t max_body_bytes = 4096;      // a larger body: 413
  std::size_t workers = 256;              // connections served at once
};

// One line a request in the common log format, on a file descriptor
// (standard error), written whole with one write; or nothing when quiet.
class AccessLog {
 public:
  AccessLog(int fd, bool quiet) : fd_(fd), quiet_(quiet) {}
  // host - - [10/Oct/2026:13:55:36 +0000] "GET / HTTP/1.1" 200 2326
  void write(const std::string& host, const std::string& request_line, int status, std::size_t bytes) const;
  bool quiet() const { return quiet_; }

 private:
  int fd_;
  bool quiet_;
};

// The common-log-format line (without its line feed) at a time.
std::string access_log_line(const std::string& host, std::chrono::system_clock::time_point when,
                            const std::string& request_line, int status, std::size_t bytes);

class HttpServer : public httplib::Server {
 public:
  HttpServer(const ServerLimits& limits, const AccessLog& log);
  ~HttpServer() override;

  // Every request goes to the handler, except one with a body larger than
  // the limit (413). A request with a body is answered and its connection
  // closed, the body unread: this server only reads.
  void route(std::function<void(const httplib::Request&, httplib::Response&)> handler);

  // Binds to the address and port (0: any free one); the port bound, or -1
  // when that fails.
  int bind(const std::string& address, int port);
  // Serves until stop_gracefully() (from another thread).
  bool serve();
  // The listening socket closes; connections close once their request in
  // flight has its answer, idle ones at once. serve() returns when all have.
  void stop_gracefully();
  bool stopping() const { return stopping_; }
  const ServerLimits& limits() const { return limits_; }

 private:
  bool process_and_close_socket(socket_t sock) override;

  ServerLimits limits_;
  const AccessLog& log_;
  std::atomic<bool> stopping_{false};
};

}  // namespace web
