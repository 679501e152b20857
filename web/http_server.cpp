#include "web/http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace web {

namespace {

using Clock = std::chrono::steady_clock;

// Text for a log line: quotes, backslashes, control and non-ASCII bytes as
// \xHH, so that a line is one line and its quoted field ends where it should.
std::string log_safe(const std::string& text) {
  static const char* const kHex = "0123456789abcdef";
  std::string out;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b >= 0x7f || b == '"' || b == '\\') {
      out += "\\x";
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 15]);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

void address_of(const sockaddr_storage& addr, std::string& ip, int& port) {
  char text[INET6_ADDRSTRLEN] = {};
  if (addr.ss_family == AF_INET) {
    const auto& a = reinterpret_cast<const sockaddr_in&>(addr);
    inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
    port = ntohs(a.sin_port);
  } else if (addr.ss_family == AF_INET6) {
    const auto& a = reinterpret_cast<const sockaddr_in6&>(addr);
    inet_ntop(AF_INET6, &a.sin6_addr, text, sizeof text);
    port = ntohs(a.sin6_port);
  }
  ip = text;
}

// The status line and body of an answer the connection layer gives itself.
std::string plain_answer(int status, const char* reason, const std::string& message) {
  const std::string body = "{\"error\":\"" + message + "\",\"status\":" + std::to_string(status) + "}\n";
  return "HTTP/1.1 " + std::to_string(status) + " " + reason +
         "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
}

// A connection's socket as the library's stream: reads buffered, every
// read and write bounded by both the per-operation timeout and the
// request's deadline, and the request line and header block counted as
// they pass so that an oversize one is answered here (414, 431). When the
// connection layer has answered itself, the library's own answer is
// dropped.
class ConnectionStream : public httplib::Stream {
 public:
  ConnectionStream(int fd, const ServerLimits& limits) : fd_(fd), limits_(limits) {}

  void begin_request(Clock::time_point deadline) {
    deadline_ = deadline;
    in_head_ = true;
    in_first_line_ = true;
    head_bytes_ = 0;
    line_feeds_ = 0;
    answered_ = 0;
    first_line_.clear();
  }
  bool buffered() const { return offset_ < size_; }
  // The status the connection layer answered itself with, else 0.
  int answered() const { return answered_; }
  const std::string& head_so_far() const { return first_line_; }

  bool is_readable() const override { return buffered() || wait(POLLIN, limits_.io_timeout); }
  bool is_writable() const override {
    pollfd p{fd_, POLLOUT, 0};
    return ::poll(&p, 1, static_cast<int>(limits_.io_timeout.count())) > 0;
  }
  // The connection closes after the answer in progress.
  void close_after_answer() { close_after_ = true; }
  bool closing() const { return close_after_; }

  ssize_t read(char* ptr, size_t size) override {
    if (answered_) return -1;
    if (!buffered()) {
      if (!wait(POLLIN, limits_.io_timeout)) {
        if (Clock::now() >= deadline_) answer(408, "Request Timeout", "the request took longer than its deadline");
        return -1;
      }
      ssize_t n;
      do n = ::recv(fd_, buffer_, sizeof buffer_, 0);
      while (n < 0 && errno == EINTR);
      if (n <= 0) return n;
      offset_ = 0;
      size_ = static_cast<size_t>(n);
    }
    size_t n = std::min(size, size_ - offset_);
    if (in_head_) n = count_head(n);
    if (answered_) return -1;
    std::memcpy(ptr, buffer_ + offset_, n);
    offset_ += n;
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (answered_) return static_cast<ssize_t>(size);  // the library's answer after ours: dropped
    return raw_write(ptr, size);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (getpeername(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) address_of(addr, ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) address_of(addr, ip, port);
  }
  socket_t socket() const override { return fd_; }

  // Waits for the socket to be ready, at most timeout and never past the
  // deadline; false when it is not.
  bool wait(short events, std::chrono::milliseconds timeout) const {
    const Clock::time_point until = std::min(deadline_, Clock::now() + timeout);
    for (;;) {
      // Rounded up, so that a false answer means the time has come.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
      if (left <= 0) return false;
      pollfd p{fd_, events, 0};
      const int r = ::poll(&p, 1, static_cast<int>(left));
      if (r > 0) return true;
      if (r < 0 && errno != EINTR) return false;
    }
  }

 private:
  // How many of the next n buffered bytes to pass on: up to the end of the
  // header block; answers 414 or 431 when a limit is passed.
  size_t count_head(size_t n) {
    for (size_t i = 0; i < n; ++i) {
      const char c = buffer_[offset_ + i];
      ++head_bytes_;
      if (in_first_line_) {
        if (c == '\n') in_first_line_ = false;
        else if (c != '\r' && first_line_.size() < 256) first_line_.push_back(c);
        if (head_bytes_ > limits_.max_request_line) {
          answer(414, "URI Too Long", "the request line is longer than " + std::to_string(limits_.max_request_line) + " bytes");
          return 0;
        }
      }
      if (head_bytes_ > limits_.max_header_bytes) {
        answer(431, "Request Header Fields Too Large",
               "the request's headers are larger than " + std::to_string(limits_.max_header_bytes) + " bytes");
        return 0;
      }
      // The header block ends with an empty line.
      if (c == '\n') {
        if (++line_feeds_ == 2) {
          in_head_ = false;
          return i + 1;
        }
      } else if (c != '\r') {
        line_feeds_ = 0;
      }
    }
    return n;
  }

  void answer(int status, const char* reason, const std::string& message) {
    const std::string text = plain_answer(status, reason, message);
    raw_write(text.data(), text.size());
    answered_ = status;
  }

  // Writes wait for the per-operation timeout only: an answer goes out even
  // when the request's deadline has passed.
  ssize_t raw_write(const char* ptr, size_t size) {
    pollfd p{fd_, POLLOUT, 0};
    int r;
    do r = ::poll(&p, 1, static_cast<int>(limits_.io_timeout.count()));
    while (r < 0 && errno == EINTR);
    if (r <= 0) return -1;
    ssize_t n;
    do n = ::send(fd_, ptr, size, MSG_NOSIGNAL);
    while (n < 0 && errno == EINTR);
    return n;
  }

  int fd_;
  const ServerLimits& limits_;
  Clock::time_point deadline_ = Clock::time_point::max();
  char buffer_[4096];
  size_t offset_ = 0, size_ = 0;
  bool in_head_ = true, in_first_line_ = true;
  size_t head_bytes_ = 0;
  int line_feeds_ = 0;
  int answered_ = 0;
  bool close_after_ = false;
  std::string first_line_;
};

// The stream of the connection this worker serves, so that the logger can
// tell a request the connection layer answered.
thread_local ConnectionStream* current_stream = nullptr;

}  // namespace

std::string access_log_line(const std::string& host, std::chrono::system_clock::time_point when,
                            const std::string& request_line, int status, std::size_t bytes) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char date[40];
  std::snprintf(date, sizeof date, "%02d/%s/%04d:%02d:%02d:%02d +0000", tm.tm_mday, kMonths[tm.tm_mon],
                tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return log_safe(host.empty() ? "-" : host) + " - - [" + date + "] \"" + log_safe(request_line) + "\" " +
         std::to_string(status) + " " + (bytes ? std::to_string(bytes) : "-");
}

void AccessLog::write(const std::string& host, const std::string& request_line, int status, std::size_t bytes) const {
  if (quiet_) return;
  const std::string line = access_log_line(host, std::chrono::system_clock::now(), request_line, status, bytes) + "\n";
  // One write a line, so that lines of several workers never interleave.
  [[maybe_unused]] const ssize_t n = ::write(fd_, line.data(), line.size());
}

HttpServer::HttpServer(const ServerLimits& limits, const AccessLog& log) : limits_(limits), log_(log) {
  const size_t workers = std::max<size_t>(1, limits_.workers);
  new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
  set_tcp_nodelay(true);
  set_payload_max_length(limits_.max_body_bytes);
  set_keep_alive_max_count(limits_.requests_per_connection);
  set_keep_alive_timeout(std::max<time_t>(1, std::chrono::duration_cast<std::chrono::seconds>(limits_.keep_alive_timeout).count()));
  set_logger([this](const httplib::Request& req, const httplib::Response& res) {
    if (current_stream && current_stream->answered()) return;
    log_.write(req.remote_addr, req.method + " " + req.target + " " + req.version, res.status, res.body.size());
  });
}

HttpServer::~HttpServer() = default;

void HttpServer::route(std::function<void(const httplib::Request&, httplib::Response&)> handler) {
  set_pre_routing_handler([this, handler](const httplib::Request& req, httplib::Response& res) {
    const std::string length = req.get_header_value("Content-Length");
    const bool chunked = req.has_header("Transfer-Encoding");
    if (chunked || (!length.empty() && length != "0")) {
      if (current_stream) current_stream->close_after_answer();
      char* end = nullptr;
      const unsigned long long n = std::strtoull(length.c_str(), &end, 10);
      if (chunked || end == length.c_str() || *end != '\0' || n > limits_.max_body_bytes) {
        res.status = 413;
        res.set_content("{\"error\":\"the request's body is larger than " + std::to_string(limits_.max_body_bytes) +
                            " bytes\",\"status\":413}\n",
                        "application/json");
        return HandlerResponse::Handled;
      }
    }
    handler(req, res);
    if (stopping_ && current_stream) {
      current_stream->close_after_answer();
      res.set_header("Connection", "close");
    }
    return HandlerResponse::Handled;
  });
}

int HttpServer::bind(const std::string& address, int port) {
  if (port == 0) {
    port = bind_to_any_port(address);
    if (port <= 0) return -1;
  } else if (!bind_to_port(address, port)) {
    return -1;
  }
  // The library listens with a short backlog; a burst of connections (a
  // page's assets, a load test) should wait in the queue, not be refused.
  ::listen(svr_sock_, 1024);
  return port;
}

bool HttpServer::serve() { return listen_after_bind(); }

void HttpServer::stop_gracefully() {
  stopping_ = true;
  stop();
}

bool HttpServer::process_and_close_socket(socket_t sock) {
  const int one = 1;
  setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  ConnectionStream stream(sock, limits_);
  current_stream = &stream;
  std::string remote;
  int remote_port = 0;
  stream.get_remote_ip_and_port(remote, remote_port);
  std::string local;
  int local_port = 0;
  stream.get_local_ip_and_port(local, local_port);

  bool ok = true;
  for (size_t served = 0; served < limits_.requests_per_connection && ok; ++served) {
    // Wait for the next request, waking now and then to see whether the
    // server stops; a connection that stays idle for the keep-alive timeout
    // is closed.
    if (!stream.buffered()) {
      const Clock::time_point idle_until = Clock::now() + limits_.keep_alive_timeout;
      bool ready = false;
      stream.begin_request(Clock::time_point::max());
      while (!stopping_ && Clock::now() < idle_until) {
        if (stream.wait(POLLIN, std::min(std::chrono::milliseconds(100),
                                         std::chrono::duration_cast<std::chrono::milliseconds>(idle_until - Clock::now()) +
                                             std::chrono::milliseconds(1)))) {
          ready = true;
          break;
        }
      }
      if (!ready) break;
    }
    stream.begin_request(Clock::now() + limits_.request_deadline);
    const bool last = stopping_ || served + 1 >= limits_.requests_per_connection;
    bool closed = false;
    ok = process_request(stream, last, closed, [&](httplib::Request& req) {
      req.remote_addr = remote;
      req.remote_port = remote_port;
      req.local_addr = local;
      req.local_port = local_port;
      // Answers are compressed with gzip when the client takes it, never
      // with brotli: the library's brotli at its default quality takes a
      // second for a page of half a megabyte.
      const bool gzip = req.get_header_value("Accept-Encoding").find("gzip") != std::string::npos;
      req.headers.erase("Accept-Encoding");
      if (gzip) req.headers.emplace("Accept-Encoding", "gzip");
    });
    if (stream.answered()) {
      log_.write(remote, stream.head_so_far().empty() ? "-" : stream.head_so_far(), stream.answered(), 0);
      break;
    }
    if (closed || last || stream.closing()) break;
  }
  current_stream = nullptr;
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return ok;
}

}  // namespace web
