// What the server answers: the pages (home with search, near and the map;
// search results; the stations near a position; a station's page), the
// JSON API under /api/, and the assets, for a request target. Independent
// of the HTTP library, so that tests call it directly.
#pragma once
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "web/cache.h"
#include "web/directory.h"

namespace web {

struct Answer {
  int status = 200;
  std::string content_type = "text/html; charset=utf-8";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  // The body with gzip, made once for an answer kept (an asset, a cached
  // report); none: the server compresses it when it is sent, if need be.
  std::shared_ptr<const std::string> gzipped;
};

// A file of the asset folder, read once at start.
struct Asset {
  std::string content_type;
  std::string body;
  std::shared_ptr<const std::string> gzipped;  // the body with gzip, when worth it
  std::string etag;           // "\"…\"", from the content
  std::string last_modified;  // an HTTP date
};

class Site {
 public:
  // assets: the folder of the style sheet, the script, the OpenAPI
  // document and the map's land (node_modules/world-atlas/land-110m.json).
  // cache: how long a computed report or curve is kept (0: not at all);
  // cache_bytes: the most the kept ones take together.
  Site(const Directory& directory, const std::filesystem::path& assets,
       std::chrono::milliseconds cache = std::chrono::seconds(60), std::size_t cache_bytes = kDefaultCacheBytes);

  static constexpr std::size_t kDefaultCacheBytes = std::size_t{64} << 20;

  // The answer to a GET (or HEAD, or OPTIONS) of the target, with the
  // request's If-None-Match and If-Modified-Since (empty when absent).
  Answer answer(std::string_view method, std::string_view target, std::string_view if_none_match = {},
                std::string_view if_modified_since = {}) const;

  // The answer when it is there without computing anything (an asset, the
  // map, a report in the cache), for the server's I/O threads; none when a
  // worker must make it with answer().
  std::optional<Answer> ready_answer(std::string_view method, std::string_view target,
                                     std::string_view if_none_match = {}, std::string_view if_modified_since = {}) const;

  const std::string& map() const { return map_; }

  // The answer cache's counts, and the dropping of its expired entries.
  CacheStats cache_stats() const;
  void sweep_cache() const;

 private:
  const Directory& directory_;
  std::vector<std::pair<std::string, Asset>> assets_;
  std::string map_;
  std::string stations_geojson_;
  std::shared_ptr<const std::string> map_gzipped_, stations_geojson_gzipped_;
  std::string started_;  // the HTTP date the station list was read
  // Reports and curves computed in the last minute, by what determines them.
  mutable TimedCache<Answer> reports_;
  mutable TimedCache<std::string> curves_;
};

// The files the server serves under /assets/: each name with its path in
// the asset folder (Leaflet and its clustering from node_modules).
const std::vector<std::pair<std::string, std::string>>& asset_files();

// An HTTP date ("Sun, 06 Nov 1994 08:49:37 GMT").
std::string http_date(std::chrono::system_clock::time_point when);

// The folder of the server's assets: <prefix>/share/korvel/web for an
// installed program, else the source tree's web/assets.
std::filesystem::path assets_folder();

}  // namespace web
