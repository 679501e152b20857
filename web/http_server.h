// The HTTP layer of the server, on Boost.Beast and Asio: a few I/O threads
// run an event loop over every connection, so that an idle or slow client
// holds a socket and a small buffer, never a thread. A request's head has a
// deadline from its first byte, its body another, an idle keep-alive
// connection a third; connections are capped in all and per client address.
// Requests are framed by the strict reading of request_reading.h: a refused
// one is answered once and its connection closed. The answers are computed
// in a bounded pool of workers off the I/O threads (503 with Retry-After
// when its queue is full); /healthz and /metrics are answered on the I/O
// threads. Answers are compressed with gzip when the client takes it, and a
// single Range is answered 206. On stop (SIGTERM or SIGINT) the listening
// socket takes the connections already in its backlog, then closes; every
// request received has its answer, idle connections close at once.
#pragma once
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "web/cache.h"
#include "web/metrics.h"
#include "web/request_reading.h"
#include "web/site.h"

namespace web {

struct ServerLimits {
  std::chrono::milliseconds head_deadline{10000};   // from a request's first byte to the end of its head
  std::chrono::milliseconds body_deadline{10000};   // from the end of the head to the end of the body
  std::chrono::milliseconds idle_timeout{5000};     // a keep-alive connection waits this long for a request
  std::chrono::milliseconds write_deadline{30000};  // an answer's sending
  std::size_t requests_per_connection = 10000;
  ReadingLimits reading;
  std::size_t max_connections = 10000;             // open at once (lowered to what the descriptors allow)
  std::size_t max_connections_per_address = 64;    // open at once from one client address
  std::size_t workers = 0;                         // the pool that computes answers; 0: one a core
  std::size_t queue = 256;                         // requests waiting for a worker; more: 503
  unsigned io_threads = 0;                         // 0: one a core, at most 8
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

// What a request asks of the service.
struct HttpRequest {
  std::string method, target;
  std::string if_none_match, if_modified_since;
};

// What the server serves: the answers there without computing (called on
// the I/O threads; none when a worker must make it), the answers (called on
// a worker of the pool), the cache's counts and its sweep (called every
// second), the version for /healthz.
struct Service {
  std::function<std::optional<Answer>(const HttpRequest&)> ready;
  std::function<Answer(const HttpRequest&)> answer;
  std::function<CacheStats()> cache_stats;
  std::function<void()> sweep;
  std::string version;
};

class HttpServer {
 public:
  HttpServer(const ServerLimits& limits, const AccessLog& log, Service service);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds to the address and port (0: any free one); the port bound, or -1
  // when that fails.
  int bind(const std::string& address, int port);
  // Serves until SIGTERM or SIGINT (on_signal is told which first) or
  // stop(), then until every request received has its answer.
  void serve(const std::function<void(int)>& on_signal);
  // Stops as a signal does; from any thread.
  void stop();
  const ServerLimits& limits() const;
  const Metrics& metrics() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace web
