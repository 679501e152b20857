// The server against clients that try to exhaust it, on the loopback: a
// thousand slow connections from other loopback addresses while an
// ordinary client is answered; the per-address cap; a thousand ranges in
// one request; thousands of distinct targets against the cache's budget,
// and the cache emptied when its entries expire; SIGTERM with a hundred and
// three hundred requests received, each answered; and no answer carrying a
// path of the server's file system.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <regex>

#include "tests/web/web_fixture.h"

namespace web_tests {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// As many descriptors as this process may have (the server, its child,
// inherits them).
size_t raise_descriptor_limit() {
  rlimit r{};
  getrlimit(RLIMIT_NOFILE, &r);
  r.rlim_cur = r.rlim_max;
  setrlimit(RLIMIT_NOFILE, &r);
  getrlimit(RLIMIT_NOFILE, &r);
  return r.rlim_cur;
}

// Memory the allocator holds beyond what the server uses: AddressSanitizer
// keeps freed blocks in a quarantine of up to 256 MB before reusing them.
#if defined(__SANITIZE_ADDRESS__)
constexpr long long kAllocatorSlack = 256LL << 20;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr long long kAllocatorSlack = 256LL << 20;
#else
constexpr long long kAllocatorSlack = 0;
#endif
#else
constexpr long long kAllocatorSlack = 0;
#endif

// The value of a sample of /metrics ("korvel_cache_bytes"), -1 when absent.
double metric(int port, const std::string& sample) {
  const HttpAnswer a = get(port, "/metrics");
  const size_t at = a.body.find("\n" + sample + " ");
  if (at == std::string::npos) return -1;
  return std::atof(a.body.c_str() + at + sample.size() + 2);
}

// The resident memory of a process, in bytes.
long long resident_bytes(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atoll(line.c_str() + 6) * 1024;
  return -1;
}

// Several keep-alive connections that send the targets in turn, each
// waiting for its answer; the statuses counted.
std::map<int, int> request_all(int port, const std::vector<std::string>& targets, int connections) {
  std::map<int, int> statuses;
  std::mutex mutex;
  std::atomic<size_t> next{0};
  std::vector<std::thread> threads;
  for (int c = 0; c < connections; ++c)
    threads.emplace_back([&] {
      for (size_t i = next++; i < targets.size(); i = next++) {
        const HttpAnswer a = get(port, targets[i]);
        std::lock_guard<std::mutex> lock(mutex);
        ++statuses[a.status];
      }
    });
  for (std::thread& t : threads) t.join();
  return statuses;
}

TEST(HostileClients, AThousandSlowConnectionsDoNotDelayAnOrdinaryClient) {
  ASSERT_GE(raise_descriptor_limit(), 2400u) << "raise the limit of open files (ulimit -n)";
  Server server({"--quiet", "--request-timeout", "60", "--stations", KORVEL_STATIONS});
  const int port = server.port();
  // 1,000 slow clients from 127.0.0.2 to 127.0.0.21, 50 an address: each
  // has sent the start of a request and adds a byte every half second.
  std::vector<int> slow;
  for (int i = 0; i < 1000; ++i) {
    const int fd = connect_from(2 + i / 50, port);
    ASSERT_GE(fd, 0) << "connection " << i;
    send_all(fd, "GET /api/stations/boston/extremes HTTP/1.1\r\nHost: localhost\r\nX-Slow: ");
    slow.push_back(fd);
  }
  std::atomic<bool> done{false};
  std::thread trickle([&] {
    while (!done) {
      for (const int fd : slow) send_all(fd, "s");
      for (int i = 0; i < 5 && !done; ++i) std::this_thread::sleep_for(100ms);
    }
  });
  // The per-address cap (64) meets a client that opens more from one
  // address: the surplus is refused at once with 503.
  std::vector<int> greedy;
  for (int i = 0; i < 80; ++i) {
    const int fd = connect_from(200, port);
    ASSERT_GE(fd, 0);
    greedy.push_back(fd);
  }
  // The refusals come as the server accepts, which on a loaded machine may
  // take a while: each connection is watched until it answers or the
  // deadline passes, and a moment longer once the surplus is all refused,
  // so that a refusal too many would be seen as well.
  std::vector<bool> answered(greedy.size(), false);
  int refused = 0;
  const auto deadline = Clock::now() + 20s;
  auto settled = Clock::time_point::max();
  while (Clock::now() < std::min(deadline, settled)) {
    for (size_t i = 0; i < greedy.size(); ++i) {
      if (answered[i]) continue;
      pollfd p{greedy[i], POLLIN, 0};
      if (::poll(&p, 1, 0) <= 0) continue;
      answered[i] = true;
      char buf[256];
      const ssize_t n = ::recv(greedy[i], buf, sizeof buf, MSG_DONTWAIT);
      if (n > 0 && std::string(buf, static_cast<size_t>(n)).rfind("HTTP/1.1 503", 0) == 0) ++refused;
    }
    if (refused >= 80 - 64 && settled == Clock::time_point::max()) settled = Clock::now() + 300ms;
    std::this_thread::sleep_for(10ms);
  }
  for (const int fd : greedy) ::close(fd);
  EXPECT_EQ(refused, 80 - 64);

  // The ordinary client, from 127.0.0.1: a request after another, each
  // answered; the time of each, measured (the benchmark keeps the figure,
  // this test only a generous bound that a loaded machine still meets).
  std::vector<double> ms;
  for (int i = 0; i < 200; ++i) {
    const auto start = Clock::now();
    const HttpAnswer a = get(port, "/api/stations/boston/extremes?from=2027-01-0" + std::to_string(1 + i % 7));
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    ASSERT_EQ(a.status, 200) << "request " << i;
  }
  std::sort(ms.begin(), ms.end());
  EXPECT_LT(ms[ms.size() * 99 / 100], 2000.0) << "p99 of the ordinary client's requests";
  // The slow ones are all still connected, waiting for their heads' ends.
  EXPECT_GE(metric(port, "korvel_open_connections"), 1000);
  done = true;
  trickle.join();
  for (const int fd : slow) ::close(fd);
}

TEST(HostileClients, AThousandRangesGetTheWholeResourceOnce) {
  Server server({"--quiet", "--stations", KORVEL_STATIONS});
  const HttpAnswer whole = get(server.port(), "/assets/style.css");
  ASSERT_EQ(whole.status, 200);
  std::string ranges = "bytes=0-";
  for (int i = 1; i < 1000; ++i) ranges += ",0-";
  HttpAnswer a = get(server.port(), "/assets/style.css", "Range: " + ranges + "\r\n");
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.body, whole.body);
  // Overlapping parts: the whole once as well.
  a = get(server.port(), "/", "Range: bytes=0-10,5-20\r\n");
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.body.size(), std::stoul(a.headers["content-length"]));
  // One part: 206 with its place; from the end; past the end: 416.
  a = get(server.port(), "/assets/style.css", "Range: bytes=3-9\r\n");
  EXPECT_EQ(a.status, 206);
  EXPECT_EQ(a.headers["content-range"], "bytes 3-9/" + std::to_string(whole.body.size()));
  EXPECT_EQ(a.body, whole.body.substr(3, 7));
  a = get(server.port(), "/assets/style.css", "Range: bytes=-5\r\n");
  EXPECT_EQ(a.status, 206);
  EXPECT_EQ(a.body, whole.body.substr(whole.body.size() - 5));
  a = get(server.port(), "/assets/style.css", "Range: bytes=999999-\r\n");
  EXPECT_EQ(a.status, 416);
  EXPECT_EQ(a.headers["content-range"], "bytes */" + std::to_string(whole.body.size()));
  // If-Range of another version: the whole.
  a = get(server.port(), "/assets/style.css", "Range: bytes=3-9\r\nIf-Range: \"other\"\r\n");
  EXPECT_EQ(a.status, 200);
}

TEST(HostileClients, DistinctTargetsStayWithinTheCacheBudgetAndExpiredEntriesLeave) {
  Server server({"--quiet", "--cache", "3", "--cache-mb", "8", "--stations", KORVEL_STATIONS});
  const int port = server.port();
  ASSERT_EQ(get(port, "/api/stations/boston").status, 200);
  const long long before = resident_bytes(server.pid());
  // 3,000 distinct valid targets: a month of events as iCalendar (tens of
  // kilobytes each) from 3,000 first days, at two stations.
  std::vector<std::string> targets;
  for (int i = 0; i < 3000; ++i) {
    const int year = 2027 + i / 336, month = 1 + (i / 28) % 12, day = 1 + i % 28;
    char from[16];
    std::snprintf(from, sizeof from, "%04d-%02d-%02d", year, month, day);
    targets.push_back(std::string("/api/stations/") + (i % 2 ? "boston" : "chshrbrc") + "/events.ics?from=" + from +
                      "&to=" + from);
  }
  const std::map<int, int> statuses = request_all(port, targets, 8);
  EXPECT_EQ(statuses, (std::map<int, int>{{200, 3000}}));
  const double cached = metric(port, "korvel_cache_bytes");
  EXPECT_GT(cached, 0);
  EXPECT_LE(cached, 8 << 20);
  EXPECT_LE(resident_bytes(server.pid()), before + (8LL << 20) + (200LL << 20) + kAllocatorSlack);
  // Three seconds on, every entry has expired and gone.
  const auto until = Clock::now() + 10s;
  while (metric(port, "korvel_cache_entries") > 0 && Clock::now() < until) std::this_thread::sleep_for(250ms);
  EXPECT_EQ(metric(port, "korvel_cache_entries"), 0);
  EXPECT_EQ(metric(port, "korvel_cache_bytes"), 0);
}

// Sends n whole requests on n connections, then SIGTERM 50 ms later: each
// is answered whole (those answered before the signal, and those still
// waiting for a worker or for their accept), and the server ends with
// status 0.
void every_received_request_is_answered(int n) {
  ASSERT_GE(raise_descriptor_limit(), static_cast<size_t>(n) + 100);
  // A year of highs and lows a request, four workers: most requests still
  // wait for theirs when the signal comes.
  Server server({"--quiet", "--workers", "4", "--queue", "1000", "--max-connections-per-address", "1000", "--stations",
                 KORVEL_STATIONS});
  std::vector<int> fds;
  for (int i = 0; i < n; ++i) {
    const int fd = connect_to(server.port());
    ASSERT_GE(fd, 0);
    char target[128];
    std::snprintf(target, sizeof target, "/api/stations/%s/extremes?from=%04d-01-01&to=%04d-12-31",
                  i % 2 ? "boston" : "chshrbrc", 2027 + i, 2027 + i);
    send_all(fd, std::string("GET ") + target + " HTTP/1.1\r\nHost: localhost\r\n\r\n");
    fds.push_back(fd);
  }
  std::this_thread::sleep_for(50ms);
  ::kill(server.pid(), SIGTERM);
  int answered = 0;
  for (const int fd : fds) {
    const HttpAnswer a = parse_answer(read_until_closed(fd, 30s));
    ::close(fd);
    if (a.status == 200 && a.body.size() == std::stoul(a.headers["content-length"])) ++answered;
    else ADD_FAILURE() << "status " << a.status << ", " << a.raw.size() << " bytes: " << a.raw.substr(0, 200);
  }
  EXPECT_EQ(answered, n);
  EXPECT_EQ(server.wait(), 0) << server.log();
}

TEST(HostileClients, SigtermAnswersAHundredRequestsReceived) { every_received_request_is_answered(100); }
TEST(HostileClients, SigtermAnswersThreeHundredRequestsReceived) { every_received_request_is_answered(300); }

TEST(HostileClients, NoAnswerCarriesAPathOfTheServersFiles) {
  Server server({"--quiet", "--stations", KORVEL_STATIONS});
  const std::string stations = std::filesystem::canonical(KORVEL_STATIONS).string();
  const std::string source = std::filesystem::canonical(std::filesystem::path(KORVEL_STATIONS).parent_path()).string();
  for (const std::string target :
       {"/api/stations/boston", "/api/stations/boston/extremes", "/api/stations/boston/extremes.csv",
        "/api/stations/boston/hourly", "/api/stations/boston/now", "/api/stations/boston/events",
        "/api/stations/boston/events.ics", "/api/stations/boston/plot.svg",
        "/api/stations/boston/at?time=2027-01-01T12:00", "/api/stations/chshrbrc/events", "/station/boston",
        "/api/stations?find=boston", "/api/stations/nosuch", "/api/stations/boston/nosuch", "/station/nosuch",
        "/assets/nosuch.css", "/healthz", "/metrics", "/api/stations/tcd-38", "/api/stations/tcd-38/extremes",
        "/api/stations/tcd-38/events.ics", "/station/tcd-38", "/api/stations.geojson"}) {
    const HttpAnswer a = get(server.port(), target);
    EXPECT_NE(a.status, 0) << target;
    EXPECT_EQ(a.raw.find(stations), std::string::npos) << target;
    EXPECT_EQ(a.raw.find(source), std::string::npos) << target;
    EXPECT_EQ(a.raw.find("\"path\""), std::string::npos) << target;
    EXPECT_EQ(a.raw.find("/usr/share/"), std::string::npos) << target;  // the catalogue's files
  }
}

}  // namespace
}  // namespace web_tests
