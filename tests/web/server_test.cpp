// The server as a process on the loopback: what a hostile or careless
// client sends is refused with the right status (paths out of the asset
// folder, oversize bodies, headers and targets, slow clients), the access
// log, CORS, keep-alive, the address it listens on, and the stop on
// SIGTERM that lets a request in flight finish.
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "tests/web/web_fixture.h"

namespace web_tests {
namespace {

using namespace std::chrono_literals;

class ServerTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { server = new Server({"--request-timeout", "2", "--stations", KORVEL_STATIONS}); }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  static Server* server;
};
Server* ServerTest::server = nullptr;

TEST_F(ServerTest, PathsNeverLeaveTheAssetFolder) {
  const std::vector<std::string> targets = {
      "/assets/../../../../etc/passwd",
      "/assets/%2e%2e/%2e%2e/%2e%2e/%2e%2e/etc/passwd",
      "/assets/%2E%2E%2F%2E%2E%2Fetc%2Fpasswd",
      "/assets/..%5c..%5cetc%5cpasswd",
      "/assets/%252e%252e/etc/passwd",
      "//etc/passwd",
      "/etc/passwd",
      "/assets//etc/passwd",
      "/assets/style.css%00.js",
      "/assets/%00",
      "/assets/",
      "/assets/package.json",
      "/assets/node_modules/world-atlas/package.json",
      "/assets/../CMakeLists.txt",
      "/api/stations/..%2f..%2fCMakeLists.txt",
      "/station/..%2F..%2Fetc%2Fpasswd",
      "/station/../../etc/passwd",
  };
  for (const std::string& target : targets) {
    const HttpAnswer a = get(server->port(), target);
    EXPECT_TRUE(a.status == 400 || a.status == 404) << target << ": " << a.status;
    EXPECT_EQ(a.body.find("root:"), std::string::npos) << target;
    EXPECT_EQ(a.body.find("cmake_minimum_required"), std::string::npos) << target;
    EXPECT_EQ(a.body.find("\"dependencies\""), std::string::npos) << target;
  }
  // A NUL byte in the request line itself, and targets in absolute form.
  for (const std::string& line : {std::string("GET /assets/style.css\0/../../etc/passwd HTTP/1.1\r\n", 50),
                                  std::string("GET http://localhost/etc/passwd HTTP/1.1\r\n"),
                                  std::string("GET /etc/passwd HTTP/1.1\r\n"), std::string("GET * HTTP/1.1\r\n")}) {
    const HttpAnswer a = http_exchange(server->port(), line + "Host: localhost\r\nConnection: close\r\n\r\n");
    EXPECT_TRUE(a.status == 400 || a.status == 404) << a.raw.substr(0, 100);
    EXPECT_EQ(a.body.find("root:"), std::string::npos);
  }
  // The assets themselves are there.
  const HttpAnswer css = get(server->port(), "/assets/style.css");
  EXPECT_EQ(css.status, 200);
  EXPECT_EQ(css.headers["content-type"], "text/css; charset=utf-8");
}

TEST_F(ServerTest, OversizeRequestsAreRefused) {
  // A body beyond the limit.
  const std::string body(5000, 'x');
  HttpAnswer a = http_exchange(server->port(), "POST /api/stations HTTP/1.1\r\nHost: localhost\r\nContent-Length: 5000\r\n"
                                          "Connection: close\r\n\r\n" + body);
  EXPECT_EQ(a.status, 413) << a.raw.substr(0, 200);
  a = http_exchange(server->port(), "GET / HTTP/1.1\r\nHost: localhost\r\nContent-Length: 1000000000\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(a.status, 413);
  // Headers beyond the limit: one long one, and many short ones.
  a = http_exchange(server->port(), "GET / HTTP/1.1\r\nHost: localhost\r\nX-Long: " + std::string(10000, 'h') + "\r\n\r\n");
  EXPECT_EQ(a.status, 431) << a.raw.substr(0, 200);
  std::string many = "GET / HTTP/1.1\r\nHost: localhost\r\n";
  for (int i = 0; i < 1000; ++i) many += "X-" + std::to_string(i) + ": 1\r\n";
  a = http_exchange(server->port(), many + "\r\n");
  EXPECT_EQ(a.status, 431);
  // A query string beyond the limit, and a request line beyond the line limit.
  a = get(server->port(), "/api/stations?find=" + std::string(5000, 'a'));
  EXPECT_EQ(a.status, 414) << a.raw.substr(0, 200);
  a = get(server->port(), "/search?q=" + std::string(20000, 'a'));
  EXPECT_EQ(a.status, 414);
  // Within the limits.
  EXPECT_EQ(get(server->port(), "/api/stations?find=" + std::string(400, 'a')).status, 200);
  // The server still answers.
  EXPECT_EQ(get(server->port(), "/").status, 200);
}

TEST_F(ServerTest, AHundredYearsOfHourlyValuesAreRefusedNotComputed) {
  const auto start = std::chrono::steady_clock::now();
  const HttpAnswer a = get(server->port(), "/api/stations/boston/hourly?from=1927-01-01&to=2026-12-31");
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(a.status, 400);
  EXPECT_NE(a.body.find("\"limit\": \"range_days\""), std::string::npos) << a.body;
  EXPECT_NE(a.body.find("at most 31 days"), std::string::npos) << a.body;
  // 876,000 values would take far longer than this, and be megabytes.
  EXPECT_LT(a.body.size(), 300u);
  EXPECT_LT(took, 2s);
}

// Sends a request a byte every 300 ms until it is all sent or the server
// answers (or closes); how many bytes went.
size_t send_a_byte_every_300ms(int fd, const std::string& request) {
  size_t sent = 0;
  for (; sent < request.size(); ++sent) {
    if (!send_all(fd, request.substr(sent, 1))) break;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 300) > 0) break;
  }
  return sent;
}

TEST_F(ServerTest, ASlowClientIsCutByTheWholeRequestDeadline) {
  // One byte every 300 ms: each read comes well within the read timeout,
  // but the whole request would take 30 s; the deadline is 2 s.
  const int fd = connect_to(server->port());
  ASSERT_GE(fd, 0);
  const std::string request = "GET / HTTP/1.1\r\nHost: localhost\r\nX-Slow: " + std::string(60, 's') + "\r\n\r\n";
  const auto start = std::chrono::steady_clock::now();
  const size_t sent = send_a_byte_every_300ms(fd, request);
  const std::string raw = read_until_closed(fd, 5s);
  const auto took = std::chrono::steady_clock::now() - start;
  ::close(fd);
  EXPECT_LT(sent, request.size()) << "the whole slow request was taken";
  EXPECT_EQ(parse_answer(raw).status, 408) << raw;
  EXPECT_GE(took, 1900ms);
  EXPECT_LT(took, 6s);
  EXPECT_NE(server->log().find("\" 408 "), std::string::npos) << server->log();
}

// The bytes of a gzip stream, inflated; empty when it is not one.
std::string gunzip(const std::string& z) {
  z_stream s{};
  if (inflateInit2(&s, 15 + 16) != Z_OK) return {};
  std::string out;
  char buf[65536];
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(z.data()));
  s.avail_in = static_cast<uInt>(z.size());
  int r = Z_OK;
  while (r == Z_OK) {
    s.next_out = reinterpret_cast<Bytef*>(buf);
    s.avail_out = sizeof buf;
    r = inflate(&s, Z_NO_FLUSH);
    out.append(buf, sizeof buf - s.avail_out);
  }
  inflateEnd(&s);
  return r == Z_STREAM_END ? out : std::string();
}

// Answers kept and sent many times (assets, the map, the stations, a
// cached report) are compressed once; what goes out is still their body.
TEST_F(ServerTest, AGzippedAnswerIsItsBodyCompressed) {
  const std::string week = "/api/stations/boston/extremes?from=2027-01-01&to=2027-01-07";
  for (const std::string target : {"/assets/app.js", "/api/stations.geojson", "/map.svg", "/api/openapi.json",
                                   week.c_str(), week.c_str(), "/"}) {
    SCOPED_TRACE(target);
    const HttpAnswer plain = get(server->port(), target);
    const HttpAnswer z = get(server->port(), target, "Accept-Encoding: gzip\r\n");
    ASSERT_EQ(plain.status, 200);
    ASSERT_EQ(z.status, 200);
    EXPECT_EQ(plain.headers.count("content-encoding"), 0u);
    EXPECT_EQ(z.headers["content-encoding"], "gzip");
    EXPECT_EQ(z.headers["content-length"], std::to_string(z.body.size()));
    EXPECT_LT(z.body.size(), plain.body.size());
    EXPECT_EQ(gunzip(z.body), plain.body);
    // A part asked for is of the body as it is, not of its compressed form.
    const HttpAnswer part = get(server->port(), target, "Accept-Encoding: gzip\r\nRange: bytes=10-19\r\n");
    EXPECT_EQ(part.status, 206);
    EXPECT_EQ(part.body, plain.body.substr(10, 10));
  }
}

// The deadlines of a connection that has answered already: the idle wait
// after an answer, and the head of a slow second request, each cut on time
// whatever the deadlines of the steps before them.
TEST(ServerDeadlines, AKeptAliveConnectionIsClosedWhenIdleAndASlowSecondRequestIsCut) {
  Server server({"--idle-timeout", "1", "--request-timeout", "2", "--stations", KORVEL_STATIONS});
  const std::string first = "GET /api/stations/boston HTTP/1.1\r\nHost: localhost\r\n\r\n";
  {
    const int fd = connect_to(server.port());
    ASSERT_GE(fd, 0);
    const auto start = std::chrono::steady_clock::now();
    send_all(fd, first);
    const std::string raw = read_until_closed(fd, 20s);  // the answer, then the close when idle
    const auto took = std::chrono::steady_clock::now() - start;
    ::close(fd);
    EXPECT_EQ(parse_answer(raw).status, 200) << raw;
    EXPECT_GE(took, 950ms);
    EXPECT_LT(took, 15s) << "the idle connection was not closed";
  }
  {
    const int fd = connect_to(server.port());
    ASSERT_GE(fd, 0);
    send_all(fd, first);
    std::string raw;
    char buf[65536];
    while (raw.find("\"api\"") == std::string::npos) {  // the first answer's body
      pollfd p{fd, POLLIN, 0};
      ASSERT_GT(::poll(&p, 1, 20000), 0) << raw;
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      ASSERT_GT(n, 0) << raw;
      raw.append(buf, static_cast<size_t>(n));
    }
    // A second request a byte every 300 ms: each byte within the idle
    // deadline, the head past its 2 s.
    const std::string second = "GET / HTTP/1.1\r\nHost: localhost\r\nX-Slow: " + std::string(60, 's') + "\r\n\r\n";
    const auto start = std::chrono::steady_clock::now();
    const size_t sent = send_a_byte_every_300ms(fd, second);
    const std::string rest = read_until_closed(fd, 10s);
    const auto took = std::chrono::steady_clock::now() - start;
    ::close(fd);
    EXPECT_LT(sent, second.size()) << "the whole slow request was taken";
    EXPECT_EQ(parse_answer(rest).status, 408) << rest;
    EXPECT_GE(took, 1900ms);
    EXPECT_LT(took, 8s);
  }
}

TEST_F(ServerTest, EachRequestHasOneCommonLogFormatLine) {
  ASSERT_EQ(get(server->port(), "/api/stations?find=log-line").status, 200);
  const std::string log = server->log(500ms);
  const std::regex line(R"(127\.0\.0\.1 - - \[\d{2}/[A-Z][a-z]{2}/\d{4}:\d{2}:\d{2}:\d{2} \+0000\] )"
                        R"("GET /api/stations\?find=log-line HTTP/1\.1" 200 \d+)");
  EXPECT_TRUE(std::regex_search(log, line)) << log;
  // A control byte in the target is written escaped: one request, one line.
  get(server->port(), "/x%0aFAKE");
  EXPECT_NE(server->log(500ms).find("\"GET /x%0aFAKE HTTP/1.1\" 400"), std::string::npos) << server->log();
}

TEST_F(ServerTest, TheApiAllowsOtherOriginsToRead) {
  HttpAnswer a = get(server->port(), "/api/stations/boston/extremes", "Origin: https://example.org\r\n");
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.headers["access-control-allow-origin"], "*");
  EXPECT_EQ(a.headers["content-type"], "application/json");
  a = http_exchange(server->port(), "OPTIONS /api/stations HTTP/1.1\r\nHost: localhost\r\nOrigin: https://example.org\r\n"
                               "Access-Control-Request-Method: GET\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(a.status, 204);
  EXPECT_EQ(a.headers["access-control-allow-methods"], "GET, HEAD, OPTIONS");
  // The pages are not for other origins.
  EXPECT_EQ(get(server->port(), "/").headers.count("access-control-allow-origin"), 0u);
}

TEST_F(ServerTest, KeepAliveServesSeveralRequestsOnOneConnection) {
  const int fd = connect_to(server->port());
  ASSERT_GE(fd, 0);
  std::string two;
  for (int i = 0; i < 3; ++i) two += "GET /api/stations/boston HTTP/1.1\r\nHost: localhost\r\n\r\n";
  two += "GET /assets/app.js HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n";
  send_all(fd, two);
  const std::string raw = read_until_closed(fd, 10s);
  ::close(fd);
  size_t answers = 0;
  for (size_t at = raw.find("HTTP/1.1 200 OK"); at != std::string::npos; at = raw.find("HTTP/1.1 200 OK", at + 1)) ++answers;
  EXPECT_EQ(answers, 4u);
}

TEST_F(ServerTest, GzipWhenAskedNeverBrotli) {
  const HttpAnswer a = get(server->port(), "/", "Accept-Encoding: gzip, deflate, br\r\n");
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.headers["content-encoding"], "gzip");
  EXPECT_EQ(get(server->port(), "/", "Accept-Encoding: br\r\n").headers.count("content-encoding"), 0u);
  // The q-values: gzip refused by q=0, taken through "*".
  EXPECT_EQ(get(server->port(), "/", "Accept-Encoding: gzip;q=0, deflate\r\n").headers.count("content-encoding"), 0u);
  EXPECT_EQ(get(server->port(), "/", "Accept-Encoding: *;q=0.5\r\n").headers["content-encoding"], "gzip");
}

// The listening sockets of a port in /proc/net/tcp and tcp6: their local
// addresses as the kernel writes them.
std::vector<std::string> listening_addresses(int port) {
  char hex_port[8];
  std::snprintf(hex_port, sizeof hex_port, "%04X", port);
  std::vector<std::string> found;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state;
      fields >> slot >> local >> remote >> state;
      if (state == "0A" && local.substr(local.find(':') + 1) == hex_port) found.push_back(local.substr(0, local.find(':')));
    }
  }
  return found;
}

TEST(ServerAddress, WithoutAnAddressItListensOnTheLoopbackOnly) {
  // A free port, then the server on it without an address.
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&addr), &len);
  const int port = ntohs(addr.sin_port);
  ::close(probe);

  Server server({"--quiet", "--stations", KORVEL_STATIONS}, std::to_string(port));
  ASSERT_EQ(server.port(), port);
  EXPECT_EQ(listening_addresses(port), std::vector<std::string>{"0100007F"});  // 127.0.0.1
  EXPECT_NE(server.log().find("on http://127.0.0.1:" + std::to_string(port) + "/"), std::string::npos);
  // --quiet: no access-log line.
  EXPECT_EQ(get(port, "/api/stations/boston").status, 200);
  EXPECT_EQ(server.log(500ms).find("GET /api"), std::string::npos) << server.log();
}

TEST(ServerStop, SigtermLetsTheRequestInFlightFinish) {
  Server server({"--stations", KORVEL_STATIONS});
  // A request half sent, then SIGTERM, then the rest of it; and another
  // asking for the server's health, which says it is stopping.
  const int fd = connect_to(server.port());
  const int health = connect_to(server.port());
  ASSERT_GE(fd, 0);
  ASSERT_GE(health, 0);
  send_all(fd, "GET /api/stations/boston/extremes?from=2027-01-01&to=2027-01-01 HTTP/1.1\r\n");
  send_all(health, "GET /healthz HTTP/1.1\r\n");
  std::this_thread::sleep_for(300ms);
  ::kill(server.pid(), SIGTERM);
  // The server has begun to stop once it listens no more.
  const auto until = std::chrono::steady_clock::now() + 20s;
  for (int probe; (probe = connect_to(server.port())) >= 0;) {
    ::close(probe);
    ASSERT_LT(std::chrono::steady_clock::now(), until) << "the server still listens after SIGTERM";
    std::this_thread::sleep_for(20ms);
  }
  send_all(fd, "Host: localhost\r\n\r\n");
  send_all(health, "Host: localhost\r\n\r\n");
  const HttpAnswer stopping = parse_answer(read_until_closed(health, 10s));
  ::close(health);
  EXPECT_EQ(stopping.status, 503);
  EXPECT_NE(stopping.body.find("\"status\":\"stopping\""), std::string::npos) << stopping.body;
  const HttpAnswer a = parse_answer(read_until_closed(fd, 10s));
  ::close(fd);
  EXPECT_EQ(a.status, 200);
  EXPECT_NE(a.body.find("\"rows\""), std::string::npos);
  EXPECT_EQ(a.headers["connection"], "close");
  EXPECT_EQ(server.wait(), 0) << server.log();
  EXPECT_NE(server.log().find("stopping (SIGTERM)"), std::string::npos) << server.log();
  // No one listens any more.
  EXPECT_LT(connect_to(server.port()), 0);
}

TEST(ServerStop, SigintEndsAnIdleServerAtOnce) {
  Server server({"--stations", KORVEL_STATIONS});
  const int idle = connect_to(server.port());  // a keep-alive connection with nothing to say
  ASSERT_GE(idle, 0);
  const auto start = std::chrono::steady_clock::now();
  ::kill(server.pid(), SIGINT);
  EXPECT_EQ(server.wait(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  ::close(idle);
}

TEST(ServeCommand, TheCatalogueGivenIsServed) {
  // No catalogue where the program looks by itself; the one named by
  // --catalog is served.
  const std::string tcd = "/usr/share/xtide/harmonics-dwf-20191229-free.tcd";
  const std::vector<std::pair<std::string, std::string>> env = {{"HFILE_PATH", "/no/such/folder"}};
  Server bundled({"--quiet", "--stations", KORVEL_STATIONS}, "127.0.0.1:0", env);
  EXPECT_EQ(get(bundled.port(), "/api/stations/tcd/8413320").status, 404);
  Server named({"--quiet", "--catalog", tcd, "--stations", KORVEL_STATIONS}, "127.0.0.1:0", env);
  EXPECT_EQ(get(named.port(), "/api/stations/tcd/8413320").status, 200) << named.log();
  // A catalogue that is not there is a usage error.
  const std::string command = "'" + std::string(KORVEL_BINARY) + "' --serve 0 --catalog /no/such.tcd >/dev/null 2>&1";
  EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 2);
}

TEST(ServeCommand, UsageErrorsHaveStatusTwo) {
  for (const std::string args : {"--serve nonsense", "--serve 70000", "--serve 8080 BOSTON", "--quiet",
                                 "--serve 8080 --workers 0", "--serve 8080 --stations /no/such/folder"}) {
    const std::string command = "'" + std::string(KORVEL_BINARY) + "' " + args + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_EQ(WEXITSTATUS(status), 2) << args;
  }
}

}  // namespace
}  // namespace web_tests
