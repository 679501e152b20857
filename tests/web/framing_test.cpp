// The framing of requests on the wire, against a real server: a malformed
// request line or header, a repeated or spaced Content-Length, a
// Transfer-Encoding where no body goes, is answered 400 once and its
// connection closed; requests split across reads, pipelined, or in
// HTTP/1.0 with and without keep-alive are each answered once. Never is a
// request served from the bytes of a header or a body. The server's own
// reading of the bytes (read_requests, which the fuzz target drives) agrees
// with what the server answered.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/web/web_fixture.h"
#include "web/request_reading.h"

namespace web_tests {
namespace {

using namespace std::chrono_literals;

// The answers in the bytes a server sent, one after another, each framed by
// its Content-Length (but the answer to a HEAD, which has no body).
std::vector<HttpAnswer> split_answers(const std::string& raw, const std::vector<size_t>& heads = {}) {
  std::vector<HttpAnswer> out;
  size_t at = 0;
  while (at < raw.size()) {
    const size_t end = raw.find("\r\n\r\n", at);
    if (end == std::string::npos) break;
    HttpAnswer a = parse_answer(raw.substr(at, end + 4 - at));
    if (a.status == 0) break;
    const bool head = std::find(heads.begin(), heads.end(), out.size()) != heads.end();
    const size_t length = a.headers.count("content-length") && !head ? std::stoul(a.headers["content-length"]) : 0;
    a.body = raw.substr(end + 4, length);
    out.push_back(a);
    at = end + 4 + length;
  }
  return out;
}

// Sends the bytes, in pieces when asked, and reads until the server closes
// (closed) or 5 s pass.
struct Exchange {
  std::vector<HttpAnswer> answers;
  bool closed = false;
};
Exchange exchange(int port, const std::vector<std::string>& pieces, const std::vector<size_t>& heads = {}) {
  Exchange e;
  const int fd = connect_to(port);
  if (fd < 0) return e;
  for (const std::string& piece : pieces) {
    send_all(fd, piece);
    if (pieces.size() > 1) std::this_thread::sleep_for(50ms);
  }
  std::string raw;
  const auto until = std::chrono::steady_clock::now() + 5s;
  char buf[65536];
  while (std::chrono::steady_clock::now() < until) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) {
      e.closed = true;
      break;
    }
    raw.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  e.answers = split_answers(raw, heads);
  return e;
}

struct Case {
  const char* name;
  std::vector<std::string> pieces;  // sent one after another
  std::vector<int> statuses;        // the answers, in order
  bool closed;                      // the server closes after them
};

TEST(Framing, EachRequestIsAnsweredOnceAndAMalformedOneClosesItsConnection) {
  const std::string host = "Host: localhost\r\n";
  // What a smuggled request would fetch: it must never be served.
  const std::string smuggled = "GET /assets/smuggled.js HTTP/1.1\r\n" + host + "\r\n";
  const std::string body_of_smuggled = "Content-Length: " + std::to_string(smuggled.size()) + "\r\n";
  const std::vector<Case> cases = {
      {"a NUL in the request line", {std::string("GET /\0 HTTP/1.1\r\n", 18) + host + "\r\n" + smuggled}, {400}, true},
      {"a lower-case method", {"get / HTTP/1.1\r\n" + host + "\r\n" + smuggled}, {400}, true},
      {"an unknown method, a request in a header line",
       {"FOO / HTTP/1.1\r\nGET /assets/smuggled.js HTTP/1.1\r\n" + host + "\r\n"}, {400}, true},
      {"HTTP/9.9", {"GET / HTTP/9.9\r\n" + host + "\r\n" + smuggled}, {400}, true},
      {"a word too many", {"GET / HTTP/1.1 extra\r\n" + host + "\r\n" + smuggled}, {400}, true},
      {"line ends without CR", {"GET / HTTP/1.1\nHost: localhost\n\n" + smuggled}, {400}, true},
      {"two Content-Lengths", {"POST / HTTP/1.1\r\n" + host + "Content-Length: 0\r\n" + body_of_smuggled + "\r\n" + smuggled},
       {400}, true},
      {"a blank before Content-Length's colon",
       {"GET / HTTP/1.1\r\n" + host + "Content-Length : " + std::to_string(smuggled.size()) + "\r\n\r\n" + smuggled}, {400}, true},
      {"a blank before Transfer-Encoding's colon",
       {"POST / HTTP/1.1\r\n" + host + "Transfer-Encoding : chunked\r\n\r\n0\r\n\r\n" + smuggled}, {400}, true},
      {"Transfer-Encoding on a GET",
       {"GET / HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n" + smuggled}, {400}, true},
      {"Transfer-Encoding with Content-Length",
       {"POST / HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n0\r\n\r\n" + smuggled}, {400}, true},
      {"no Host in HTTP/1.1", {"GET / HTTP/1.1\r\n\r\n" + smuggled}, {400}, true},
      {"a request split across reads",
       {"GE", "T /assets/app.js HT", "TP/1.1\r\nHo", "st: localhost\r\nConnection: close\r", "\n\r\n"}, {200}, true},
      {"three pipelined requests",
       {"GET /assets/app.js HTTP/1.1\r\n" + host + "\r\nGET /assets/style.css HTTP/1.1\r\n" + host +
        "\r\nHEAD /assets/app.js HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n"},
       {200, 200, 200}, true},
      {"HTTP/1.0 without keep-alive", {"GET /assets/app.js HTTP/1.0\r\n\r\n" + smuggled}, {200}, true},
      {"HTTP/1.0 with keep-alive",
       {"GET /assets/app.js HTTP/1.0\r\nConnection: keep-alive\r\n\r\nGET /assets/style.css HTTP/1.0\r\n\r\n"}, {200, 200}, true},
      {"a GET whose body holds a request",
       {"GET /assets/app.js HTTP/1.1\r\n" + host + body_of_smuggled + "\r\n" + smuggled +
        "GET /assets/style.css HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n"},
       {200, 200}, true},
      {"a POST's body within its limit, then a GET",
       {"POST /api/stations HTTP/1.1\r\n" + host + body_of_smuggled + "\r\n" + smuggled +
        "GET /assets/style.css HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n"},
       {405, 200}, true},
  };
  Server server({"--stations", KORVEL_STATIONS});
  for (const Case& c : cases) {
    const Exchange e = exchange(server.port(), c.pieces);
    std::vector<int> statuses;
    for (const HttpAnswer& a : e.answers) statuses.push_back(a.status);
    EXPECT_EQ(statuses, c.statuses) << c.name;
    EXPECT_EQ(e.closed, c.closed) << c.name;
    if (!e.answers.empty() && e.answers.back().status == 400) {
      EXPECT_EQ(e.answers.back().headers["connection"], "close") << c.name;
    }

    // The server's reading of the same bytes: the requests it read, and the
    // refusal.
    std::string all;
    for (const std::string& piece : c.pieces) all += piece;
    const web::Reading reading = web::read_requests(all);
    std::vector<int> read;
    for (size_t i = 0; i < reading.requests.size(); ++i) read.push_back(c.statuses[i]);
    if (reading.refusal) read.push_back(reading.refusal->status);
    EXPECT_EQ(read, c.statuses) << c.name;
  }
  const std::string log = server.log(500ms);
  EXPECT_EQ(log.find("smuggled"), std::string::npos) << log;
}

TEST(Framing, HeadIsAnsweredAsGetWithoutItsBody) {
  Server server({"--quiet", "--stations", KORVEL_STATIONS});
  const HttpAnswer got = get(server.port(), "/assets/app.js");
  const Exchange head = exchange(server.port(), {"HEAD /assets/app.js HTTP/1.1\r\nHost: localhost\r\n\r\n"
                                                 "GET /assets/style.css HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n"},
                                {0});
  ASSERT_EQ(head.answers.size(), 2u);
  EXPECT_EQ(head.answers[0].status, 200);
  EXPECT_EQ(head.answers[0].headers["content-length"], std::to_string(got.body.size()));
  EXPECT_EQ(head.answers[0].headers["etag"], got.headers["etag"]);
  EXPECT_TRUE(head.answers[0].body.empty());
  // The next answer follows at once: no body bytes were sent for the HEAD.
  EXPECT_EQ(head.answers[1].status, 200);
  EXPECT_EQ(head.answers[1].headers["content-type"], "text/css; charset=utf-8");
}

}  // namespace
}  // namespace web_tests
