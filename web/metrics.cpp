/*
 * Sorts answered requests into fixed tables of counters and prints them as Prometheus text.
 * route_of reduces a target to one of a closed set of names, Metrics::request finds the name and
 * the status in the tables and adds one, and Metrics::text reads the same counters back. No lock
 * joins them: a text made while requests are being counted may have one in a bucket but not yet in
 * the sum of seconds.
 */
#include "web/metrics.h"

#include <algorithm>
#include <cstdio>

namespace web {

// The names returned are literals, so the result outlives the target. The query is cut off first
// and the path is compared without decoding.
std::string_view route_of(std::string_view target) {
  const std::string_view path = target.substr(0, target.find('?'));
  // The segment at a place counted from 0, as a view into the path; empty when the path has fewer.
  // In "/api/stations/boston" segment 1 is "stations".
  const auto segment = [&](std::size_t n) {
    std::string_view rest = path;
    for (std::size_t i = 0; i <= n; ++i) {
      if (rest.empty() || rest.front() != '/') return std::string_view();
      rest.remove_prefix(1);
      const std::size_t slash = rest.find('/');
      if (i == n) return rest.substr(0, slash);
      if (slash == std::string_view::npos) return std::string_view();
      rest.remove_prefix(slash);
    }
    return std::string_view();
  };
  // Counts slashes, so a trailing one adds to the depth: "/search" has 1 and is "search",
  // "/search/" has 2 and falls through to "other".
  const std::size_t depth = static_cast<std::size_t>(std::count(path.begin(), path.end(), '/'));
  const std::string_view first = segment(0);
  if (path == "/") return "home";
  if (path == "/healthz" || path == "/metrics") return "operations";
  if (first == "search" && depth == 1) return "search";
  if (first == "near" && depth == 1) return "near";
  if (first == "station") return "station_page";
  if (first == "assets") return "assets";
  if (first.starts_with("map")) return "map";
  if (first == "api") {
    if (segment(1) != "stations") return "api_other";
    // "/api/stations" has depth 2, "/api/stations/boston" 3 and "/api/stations/boston/extremes" 4.
    if (depth == 2) return "api_stations";
    if (depth == 3) return "api_station";
    return "api_report";
  }
  return "other";
}

void Metrics::request(std::string_view route, int status, double seconds) {
  const auto r = std::find(kRoutes.begin(), kRoutes.end(), route);
  // A route or a status not in its table is counted in the last entry, so "other" and 0 must stay
  // last in kRoutes and kStatuses.
  const std::size_t ri = r == kRoutes.end() ? kRoutes.size() - 1 : static_cast<std::size_t>(r - kRoutes.begin());
  const auto s = std::find(kStatuses.begin(), kStatuses.end(), status);
  const std::size_t si = s == kStatuses.end() ? kStatuses.size() - 1 : static_cast<std::size_t>(s - kStatuses.begin());
  requests_[ri][si].fetch_add(1, std::memory_order_relaxed);
  // The first bound not below the time, so a time equal to a bound belongs to it, as the label le
  // demands: 0.003 goes to the bucket of 0.005. A time above 2.5 gets the index past the bounds,
  // the extra slot of buckets_.
  const std::size_t bi = static_cast<std::size_t>(std::lower_bound(kBuckets.begin(), kBuckets.end(), seconds) - kBuckets.begin());
  buckets_[bi].fetch_add(1, std::memory_order_relaxed);
  // Kept in whole microseconds so that the sum fits an integer atomic; the fraction is dropped,
  // and 0.0123456 seconds adds 12345.
  micros_.fetch_add(static_cast<unsigned long long>(seconds * 1e6), std::memory_order_relaxed);
}

std::string Metrics::text(const CacheStats& cache, std::size_t queued_reports) const {
  std::string out;
  char line[512];
  out += "# HELP korvel_http_requests_total Requests answered, by route and status.\n"
         "# TYPE korvel_http_requests_total counter\n";
  for (std::size_t r = 0; r < kRoutes.size(); ++r)
    for (std::size_t s = 0; s < kStatuses.size(); ++s) {
      const unsigned long long n = requests_[r][s].load(std::memory_order_relaxed);
      // Pairs not yet seen are left out, which keeps the text short: the tables have 12 times 19
      // places.
      if (n == 0) continue;
      const std::string status = kStatuses[s] ? std::to_string(kStatuses[s]) : "other";
      // A string_view need not end in a null character, hence the explicit length, which printf
      // takes as an int.
      std::snprintf(line, sizeof line, "korvel_http_requests_total{route=\"%.*s\",status=\"%s\"} %llu\n",
                    static_cast<int>(kRoutes[r].size()), kRoutes[r].data(), status.c_str(), n);
      out += line;
    }
  out += "# HELP korvel_http_request_duration_seconds Time from a request's head to its answer's last byte.\n"
         "# TYPE korvel_http_request_duration_seconds histogram\n";
  // The slots hold separate counts, while Prometheus wants each bucket to include the smaller
  // ones: counts of 3, 2 and 0 are printed as 3, 5 and 5. The final total also serves as the
  // histogram's count, so that it agrees with the +Inf bucket even while requests are being
  // counted.
  unsigned long long cumulative = 0;
  for (std::size_t b = 0; b <= kBuckets.size(); ++b) {
    cumulative += buckets_[b].load(std::memory_order_relaxed);
    if (b < kBuckets.size())
      std::snprintf(line, sizeof line, "korvel_http_request_duration_seconds_bucket{le=\"%g\"} %llu\n", kBuckets[b],
                    cumulative);
    else
      std::snprintf(line, sizeof line, "korvel_http_request_duration_seconds_bucket{le=\"+Inf\"} %llu\n", cumulative);
    out += line;
  }
  std::snprintf(line, sizeof line,
                "korvel_http_request_duration_seconds_sum %.6f\nkorvel_http_request_duration_seconds_count %llu\n",
                static_cast<double>(micros_.load(std::memory_order_relaxed)) / 1e6, cumulative);
  out += line;
  std::snprintf(line, sizeof line,
                "# HELP korvel_open_connections Connections open now.\n# TYPE korvel_open_connections gauge\n"
                "korvel_open_connections %ld\n",
                open_.load(std::memory_order_relaxed));
  out += line;
  std::snprintf(line, sizeof line,
                "# HELP korvel_refused_connections_total Connections refused by the caps on connections.\n"
                "# TYPE korvel_refused_connections_total counter\nkorvel_refused_connections_total %llu\n",
                refused_.load(std::memory_order_relaxed));
  out += line;
  std::snprintf(line, sizeof line,
                "# HELP korvel_queued_reports Requests waiting for a worker of the report pool.\n"
                "# TYPE korvel_queued_reports gauge\nkorvel_queued_reports %zu\n",
                queued_reports);
  out += line;
  std::snprintf(line, sizeof line,
                "# HELP korvel_cache_hits_total Answers found in the answer cache.\n"
                "# TYPE korvel_cache_hits_total counter\nkorvel_cache_hits_total %llu\n"
                "# HELP korvel_cache_misses_total Answers computed for want of a cached one.\n"
                "# TYPE korvel_cache_misses_total counter\nkorvel_cache_misses_total %llu\n",
                cache.hits, cache.misses);
  out += line;
  std::snprintf(line, sizeof line,
                "# HELP korvel_cache_bytes Bytes the answer cache holds.\n# TYPE korvel_cache_bytes gauge\n"
                "korvel_cache_bytes %zu\n# HELP korvel_cache_entries Entries the answer cache holds.\n"
                "# TYPE korvel_cache_entries gauge\nkorvel_cache_entries %zu\n",
                cache.bytes, cache.entries);
  out += line;
  return out;
}

}  // namespace web
