// The server's counts for /metrics, in the Prometheus text format: the
// requests by route and status, a histogram of the time from a request's
// head to its answer, the open connections and those refused, and the
// answer cache's hits, misses and bytes. Counted with relaxed atomics on
// fixed tables (the routes and statuses are a closed list), so that
// counting costs the I/O threads next to nothing.
#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>

#include "web/cache.h"

namespace web {

// The route a request target belongs to, one of a few names ("station_page",
// "api_report", ... "other"), for the metrics' labels.
std::string_view route_of(std::string_view target);

class Metrics {
 public:
  void request(std::string_view route, int status, double seconds);
  void connection_opened() { open_.fetch_add(1, std::memory_order_relaxed); }
  void connection_closed() { open_.fetch_sub(1, std::memory_order_relaxed); }
  void connection_refused() { refused_.fetch_add(1, std::memory_order_relaxed); }
  long open_connections() const { return open_.load(std::memory_order_relaxed); }

  // The text of /metrics.
  std::string text(const CacheStats& cache, std::size_t queued_reports) const;

  static constexpr std::array<std::string_view, 12> kRoutes = {
      "home", "search", "near", "station_page", "assets", "map", "api_stations", "api_station",
      "api_report", "api_other", "operations", "other"};
  static constexpr std::array<int, 19> kStatuses = {200, 204, 206, 301, 304, 400, 404, 405, 408, 413,
                                                    414, 415, 416, 431, 500, 501, 503, 505, 0};  // 0: any other
  static constexpr std::array<double, 12> kBuckets = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                      0.05,   0.1,   0.25,   0.5,   1,    2.5};

 private:
  std::array<std::array<std::atomic<unsigned long long>, kStatuses.size()>, kRoutes.size()> requests_{};
  std::array<std::atomic<unsigned long long>, kBuckets.size() + 1> buckets_{};  // the last: above all
  std::atomic<unsigned long long> micros_{0};
  std::atomic<long> open_{0};
  std::atomic<unsigned long long> refused_{0};
};

}  // namespace web
