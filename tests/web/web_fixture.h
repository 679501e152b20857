// Support for the tests of the web server: a real `korvel --serve` process
// on a free port of the loopback, its access log, and plain HTTP over a
// socket (so that a test can send exactly the bytes it means, slowly if it
// wants).
#pragma once
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace web_tests {

// An answer as read from the socket.
struct HttpAnswer {
  int status = 0;  // 0: the connection closed without an answer
  mutable std::map<std::string, std::string> headers;  // names in lower case (looked up with [])
  std::string body;
  std::string raw;
};

inline HttpAnswer parse_answer(const std::string& raw) {
  HttpAnswer a;
  a.raw = raw;
  const size_t end = raw.find("\r\n\r\n");
  if (raw.rfind("HTTP/1.", 0) != 0 || end == std::string::npos) return a;
  a.status = std::atoi(raw.substr(9, 3).c_str());
  size_t pos = raw.find("\r\n") + 2;
  while (pos < end) {
    const size_t eol = raw.find("\r\n", pos);
    const std::string line = raw.substr(pos, eol - pos);
    const size_t colon = line.find(':');
    std::string name = line.substr(0, colon);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    a.headers[name] = line.substr(colon + 1 + (line[colon + 1] == ' ' ? 1 : 0));
    pos = eol + 2;
  }
  a.body = raw.substr(end + 4);
  return a;
}

// A socket from a loopback address of its own (127.0.0.N) to the port of
// the loopback, or -1.
inline int connect_from(int n, int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  from.sin_addr.s_addr = htonl(0x7f000000u | static_cast<uint32_t>(n));
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
      ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// A socket from 127.0.0.1 to the port of the loopback, or -1.
inline int connect_to(int port) { return connect_from(1, port); }

inline bool send_all(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// Everything the server sends until it closes the connection (or the
// timeout passes).
inline std::string read_until_closed(int fd, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
  std::string out;
  const auto until = std::chrono::steady_clock::now() + timeout;
  char buf[65536];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

// One request of these bytes on a new connection, the answer read to the
// connection's end.
inline HttpAnswer http_exchange(int port, const std::string& bytes) {
  const int fd = connect_to(port);
  if (fd < 0) return {};
  send_all(fd, bytes);
  const std::string raw = read_until_closed(fd);
  ::close(fd);
  return parse_answer(raw);
}

// GET of a target, the connection closed after the answer.
inline HttpAnswer get(int port, const std::string& target, const std::string& headers = "") {
  return http_exchange(port, "GET " + target + " HTTP/1.1\r\nHost: localhost\r\n" + headers + "Connection: close\r\n\r\n");
}

// A korvel --serve process, ended (SIGTERM, then waited for) with the object.
class Server {
 public:
  explicit Server(std::vector<std::string> args = {}, const std::string& listen = "127.0.0.1:0",
                  const std::vector<std::pair<std::string, std::string>>& env = {}) {
    int err_pipe[2];
    if (::pipe(err_pipe) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(err_pipe[1], 2);
      ::close(err_pipe[0]);
      ::close(err_pipe[1]);
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::setenv("KORVEL_TODAY", "2027-01-01", 1);
      for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
      std::vector<std::string> all = {KORVEL_BINARY, "--serve", listen};
      all.insert(all.end(), args.begin(), args.end());
      std::vector<char*> argv;
      for (std::string& a : all) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(KORVEL_BINARY, argv.data());
      ::_exit(127);
    }
    ::close(err_pipe[1]);
    err_ = err_pipe[0];
    // The port, from the line saying where it serves.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
      read_log(std::chrono::milliseconds(200));
      const size_t at = log_.find("on http://");
      if (at == std::string::npos) continue;
      const size_t slash = log_.find('/', at + 10);
      if (slash == std::string::npos) continue;
      const std::string host_port = log_.substr(at + 10, slash - at - 10);
      port_ = std::atoi(host_port.substr(host_port.rfind(':') + 1).c_str());
      break;
    }
    if (port_ <= 0) ADD_FAILURE() << "the server did not start:\n" << log_;
  }
  ~Server() {
    if (pid_ > 0 && !waited_) {
      ::kill(pid_, SIGTERM);
      wait();
    }
    ::close(err_);
  }
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  int port() const { return port_; }
  pid_t pid() const { return pid_; }

  // What the server wrote on standard error so far (reading what is there,
  // waiting up to the timeout for more).
  const std::string& log(std::chrono::milliseconds timeout = std::chrono::milliseconds(300)) {
    read_log(timeout);
    return log_;
  }

  // Waits for the process to end; its exit status, -1 when a signal ended it.
  int wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    waited_ = true;
    read_log(std::chrono::milliseconds(100));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  void read_log(std::chrono::milliseconds timeout) {
    char buf[4096];
    for (;;) {
      pollfd p{err_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return;
      const ssize_t n = ::read(err_, buf, sizeof buf);
      if (n <= 0) return;
      log_.append(buf, static_cast<size_t>(n));
      timeout = std::chrono::milliseconds(20);
    }
  }

  pid_t pid_ = -1;
  int err_ = -1;
  int port_ = 0;
  bool waited_ = false;
  std::string log_;
};

}  // namespace web_tests
