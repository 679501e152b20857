/*
 * Answers each request for the pages, the assets and the API from a directory of stations. The
 * constructor prepares what stays the same while the server runs: assets, map and GeoJSON, with
 * their compressed copies. ready_answer gives an answer that needs no computing, or nothing;
 * answer then handles any target, from parsing through method and parameter checks to the path.
 * Both share the cache of reports through report_key, so the key must be made the same way in
 * each. Refusals inside answer are thrown as RequestError and become JSON or a page at its end.
 */
#include "web/site.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <fstream>
#include <sstream>

#include "base/failure.h"
#include "base/installed_data.h"
#include "catalog/station_import.h"
#include "cli/event_formats.h"
#include "cli/formats.h"
#include "queries/rows.h"
#include "cli/catalog_commands.h"
#include "cli/csv_json.h"
#include "cli/datum_formats.h"
#include "cli/station_object.h"
#include "web/answer_encoding.h"
#include "web/html.h"
#include "web/map.h"
#include "web/parameters.h"
#include "web/reports.h"
#include "web/request.h"
#include "web/station_page.h"

namespace web {

namespace fs = std::filesystem;
using reports::Report;
using cli::json;

namespace {

// The number of stations returned when a request gives no count; count_param applies them.
constexpr int kDefaultSearchCount = 50;
constexpr int kDefaultNearCount = 10;

const char* const kJson = "application/json";

// The 64-bit FNV-1a hash of the text, as an entity tag: the same bytes give the same tag after a
// restart. The multiplication is meant to wrap, and the cast keeps a byte from 0x80 up from being
// sign-extended before the exclusive or.
std::string fnv_tag(std::string_view text) {
  std::uint64_t h = 14695981039346656037ull;
  for (const char c : text) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  // Two quotes, 16 hexadecimal digits and the closing NUL take 19 of the 24 bytes. The quotes are
  // part of the tag, as answer compares it whole with If-None-Match.
  char tag[24];
  std::snprintf(tag, sizeof tag, "\"%016llx\"", static_cast<unsigned long long>(h));
  return tag;
}

// A file that cannot be opened gives an empty text and no error, so a caller to whom the
// difference matters checks first, as the constructor does for the listed assets.
std::string read_whole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string content_type_of(const fs::path& path) {
  const std::string ext = path.extension().string();
  if (ext == ".css") return "text/css; charset=utf-8";
  if (ext == ".js") return "text/javascript; charset=utf-8";
  if (ext == ".json") return "application/json";
  if (ext == ".svg") return "image/svg+xml";
  if (ext == ".png") return "image/png";
  return "application/octet-stream";
}

Answer json_answer(int status, const json& doc) {
  Answer a;
  a.status = status;
  a.content_type = kJson;
  a.body = cli::json_document(doc);
  return a;
}

Answer json_error(const RequestError& e) {
  json j;
  j["error"] = e.what();
  j["status"] = e.status;
  // The limit and its maximum are written only for a refusal that passed one: count=5000 gives
  // "limit": "count" and "maximum": 1000, while count=abc gives neither.
  if (!e.limit.empty()) {
    j["limit"] = e.limit;
    j["maximum"] = e.maximum;
  }
  return json_answer(e.status, j);
}

Answer html_answer(int status, std::string_view title, const std::string& body) {
  Answer a;
  a.status = status;
  // The content type is left at Answer's default, which the pages rely on.
  a.body = html_page(title, body);
  return a;
}

Answer error_page(int status, const std::string& message) {
  // A status without a title of its own, such as 400, is called a bad request. The message is
  // escaped below because it may repeat text from the request.
  const char* title = status == 404   ? "Not found"
                      : status == 405 ? "Method not allowed"
                      : status == 414 ? "Address too long"
                      : status >= 500 ? "Server error"
                                      : "Bad request";
  return html_answer(status, title,
                     "<h1>" + std::string(title) + "</h1><p class=\"error\">" + html_escape(message) +
                         "</p><p><a href=\"/\">Search the stations</a></p>");
}

std::string number_text(double v, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

// The count parameter, or fallback when it is absent. "count=", "0", "-3" and "5x" are refused as
// not being whole numbers from 1. A number too large for a long comes back from strtol as the
// largest long, so the check against kMaxStations refuses it too.
int count_param(const Target& t, int fallback) {
  const auto text = t.param("count");
  if (!text) return fallback;
  char* end = nullptr;
  const long v = std::strtol(text->c_str(), &end, 10);
  if (text->empty() || *end != '\0' || v < 1) throw RequestError(400, "count=" + *text + ": give a whole number from 1");
  if (v > kMaxStations)
    throw RequestError(400, "count=" + *text + ": at most " + std::to_string(kMaxStations) + " stations", "count",
                       kMaxStations);
  return static_cast<int>(v);
}

// A station as the API lists it: the station object, its page and its
// reports.
json listing_json(const Listing& l) {
  json j = cli::station_object(l.details);
  // A station without a place has null here, so the key is there for every station.
  j["place"] = l.place.empty() ? json(nullptr) : json(l.place);
  j["page"] = "/station/" + l.id;
  j["api"] = "/api/stations/" + l.id;
  return j;
}

// The report a path segment names ("extremes", "hourly.csv") and its format.
struct ReportPath {
  Report report;
  std::string format;  // json, csv, svg
};
std::optional<ReportPath> report_path(const std::string& segment) {
  // "hourly.csv" splits into hourly and csv; "hourly" has no dot, so the whole segment is the name
  // and the format is json.
  const size_t dot = segment.rfind('.');
  const std::string name = segment.substr(0, dot);
  std::string format = dot == std::string::npos ? "json" : segment.substr(dot + 1);
  std::optional<Report> report;
  if (name == "extremes") report = Report::HighsLows;
  else if (name == "hourly") report = Report::Hourly;
  else if (name == "at") report = Report::At;
  else if (name == "now") report = Report::Now;
  else if (name == "events") report = Report::Events;
  else if (name == "plot") report = Report::Plot;
  else if (name == "datums") report = Report::Datums;
  if (!report) return std::nullopt;
  // A plot is had as svg only, so a bare "plot", which reads as json, is no report. Events may
  // also be ics; the others are json or csv.
  if (*report == Report::Plot ? format != "svg"
      : *report == Report::Events ? (format != "json" && format != "csv" && format != "ics")
                                  : (format != "json" && format != "csv"))
    return std::nullopt;
  return ReportPath{*report, format};
}

// The search by name, its box holding the words searched for.
std::string search_form(const std::string& q) {
  // The words go into an attribute between double quotes, so they are escaped first.
  return "<form id=\"search\" class=\"box\" action=\"/search\" method=\"get\" role=\"search\">"
         "<label for=\"q\">Station name</label><div class=\"row\"><input id=\"q\" name=\"q\" type=\"search\" "
         "placeholder=\"Boston\" required value=\"" + html_escape(q) + "\"><button type=\"submit\">Search</button></div></form>";
}

// The cache's key of a report: the same target on the same day at the
// station gives the same answer.
std::string report_key(std::string_view target, const LoadedStation& station, const Target& t) {
  // The day belongs in the key because a report's default range starts today: the same target
  // after midnight at the station must not find yesterday's answer. The target is taken as
  // written, so the same parameters in another order make another entry. Throws RequestError for a
  // clock that does not exist.
  return std::string(target) + "\n" + today_text(station, time_request(t));
}

std::string failure_message(const std::exception_ptr& e) {
  // Rethrown so that the catch clauses can sort it by type: a Failure carries a number and a place
  // instead of a plain message.
  try {
    std::rethrow_exception(e);
  } catch (const con::Failure& f) {
    return "the station cannot be computed (ERROR # " + std::to_string(f.number) + " AT LINE " + std::to_string(f.place) + ")";
  } catch (const std::exception& x) {
    return x.what();
  }
}

}  // namespace

// The date form of HTTP headers, in UTC to the second: the epoch is "Thu, 01 Jan 1970 00:00:00
// GMT". gmtime_r fills the caller's own tm, so concurrent calls do not disturb each other.
std::string http_date(std::chrono::system_clock::time_point when) {
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[40];
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &tm);
  return text;
}

// The weight of a kept answer against the report cache's byte limit. The compressed copy counts
// beside the plain body, because both are held.
static std::size_t answer_bytes(const Answer& a) {
  std::size_t n = sizeof(Answer) + a.body.size() + a.content_type.size() + (a.gzipped ? a.gzipped->size() : 0);
  for (const auto& [name, value] : a.headers) n += sizeof name + name.size() + sizeof value + value.size();
  return n;
}

// The cache's bytes are shared out three quarters to reports and one quarter to curves: 64 MB
// gives 48 and 16. Dividing before multiplying keeps the product from overflowing.
Site::Site(const Directory& directory, const fs::path& assets, std::chrono::milliseconds cache, std::size_t cache_bytes)
    : directory_(directory),
      reports_(cache, cache_bytes / 4 * 3, answer_bytes),
      curves_(cache, cache_bytes / 4, [](const std::string& s) { return sizeof s + s.size(); }) {
  // Set before any asset is added, as add falls back on it for a file whose time cannot be read.
  // It is also the Last-Modified of the map and the station lists.
  started_ = http_date(std::chrono::system_clock::now());
  std::error_code ec;
  // Compression and hashing are done once here, so a request for an asset costs a copy. The tag is
  // that of the plain body.
  const auto add = [&](std::string name, std::string body, const std::string& content_type, const fs::path& from) {
    Asset a;
    a.body = std::move(body);
    a.content_type = content_type;
    a.gzipped = gzipped(content_type, a.body);
    a.etag = fnv_tag(a.body);
    const auto mtime = fs::last_write_time(from, ec);
    a.last_modified = ec ? started_
                         : http_date(std::chrono::time_point_cast<std::chrono::system_clock::duration>(
                               std::chrono::file_clock::to_sys(mtime)));
    assets_.emplace_back(std::move(name), std::move(a));
  };
  for (const auto& [name, file] : asset_files()) {
    const fs::path path = assets / file;
    // A listed file that is not there is passed over; the server still starts, and a request for
    // it gets 404.
    if (fs::is_regular_file(path, ec)) add(name, read_whole(path), content_type_of(path), path);
  }
  const fs::path land_file = assets / "node_modules" / "world-atlas" / "land-110m.json";
  const std::string land = read_whole(land_file);
  // Without a land outline the map is drawn with an empty one, and land.geojson is not offered.
  map_ = map_svg(land_path(land).value_or(""), directory_.listings());
  if (const auto geojson = land_geojson(land)) add("land.geojson", *geojson, "application/geo+json", land_file);
  stations_geojson_ = stations_geojson(directory_.listings());
  map_gzipped_ = gzipped("image/svg+xml", map_);
  stations_geojson_gzipped_ = gzipped("application/geo+json", stations_geojson_);
}

// Pairs of the name under /assets/ and the path in the assets folder. Files are read from this
// list at the start, and a request is only compared with the names, so its path never reaches the
// file system. A name may hold one "/" at most, since answer joins no more than two segments.
const std::vector<std::pair<std::string, std::string>>& asset_files() {
  static const std::vector<std::pair<std::string, std::string>> files = [] {
    std::vector<std::pair<std::string, std::string>> list = {
        {"style.css", "style.css"},
        {"app.js", "app.js"},
        {"openapi.json", "openapi.json"},
        {"leaflet.js", "node_modules/leaflet/dist/leaflet.js"},
        {"leaflet.css", "node_modules/leaflet/dist/leaflet.css"},
        {"leaflet.markercluster.js", "node_modules/leaflet.markercluster/dist/leaflet.markercluster.js"},
        {"MarkerCluster.css", "node_modules/leaflet.markercluster/dist/MarkerCluster.css"},
        {"MarkerCluster.Default.css", "node_modules/leaflet.markercluster/dist/MarkerCluster.Default.css"},
    };
    // The images leaflet.css names, beside it as images/.
    for (const char* image : {"layers.png", "layers-2x.png", "marker-icon.png", "marker-icon-2x.png", "marker-shadow.png"})
      list.emplace_back(std::string("images/") + image, std::string("node_modules/leaflet/dist/images/") + image);
    return list;
  }();
  return files;
}

// The sums over both caches; each is read in turn, so the figures are not of one single moment.
CacheStats Site::cache_stats() const {
  CacheStats a = reports_.stats();
  const CacheStats b = curves_.stats();
  a.hits += b.hits;
  a.misses += b.misses;
  a.bytes += b.bytes;
  a.entries += b.entries;
  return a;
}

void Site::sweep_cache() const {
  reports_.sweep();
  curves_.sweep();
}

// An answer that needs no computing, or nothing when the request must go through answer. Bad
// targets, unknown parameters and methods other than GET and HEAD give nothing here, so their
// refusals are worded in one place.
std::optional<Answer> Site::ready_answer(std::string_view method, std::string_view target_text,
                                         std::string_view if_none_match, std::string_view if_modified_since) const {
  if (method != "GET" && method != "HEAD") return std::nullopt;
  const ParsedTarget parsed = parse_target(target_text);
  if (!parsed.target || !unknown_parameters(*parsed.target).empty()) return std::nullopt;
  const std::vector<std::string>& s = parsed.target->segments;
  // These bodies were prepared by the constructor, so answer only copies them, or gives 304 or
  // 404.
  if (((s.size() == 2 || s.size() == 3) && s[0] == "assets") || (s.size() == 1 && s[0] == "map.svg") ||
      (s.size() == 2 && s[0] == "api" && (s[1] == "openapi.json" || s[1] == "stations.geojson")))
    return answer(method, target_text, if_none_match, if_modified_since);
  // The path of a report at a station whose id is one segment: api, stations, id, report. "now"
  // and "now.csv" are passed over because answer does not keep them.
  if (s.size() == 4 && s[0] == "api" && s[1] == "stations" && !s[3].starts_with("now")) {
    const Listing* l = directory_.find(s[2]);
    if (!l) return std::nullopt;
    try {
      // The station is needed even for a hit, because the key holds its date of today.
      if (const auto hit = reports_.find(report_key(target_text, *directory_.station(*l), *parsed.target))) return *hit;
    } catch (const std::exception&) {
      // A station that cannot be made, a clock that is not one: the worker
      // answers with the error.
    }
  }
  return std::nullopt;
}

// The checks run from the general to the particular: the target's form, the method, the
// parameters, then the path. HEAD takes the same way as GET, so its answer carries the body too.
Answer Site::answer(std::string_view method, std::string_view target_text, std::string_view if_none_match,
                    std::string_view if_modified_since) const {
  const ParsedTarget parsed = parse_target(target_text);
  // Read from the raw text, because a target that failed to parse has no segments, and its refusal
  // must still be JSON for the API.
  const bool api = target_text.starts_with("/api/") || target_text == "/api";
  if (!parsed.target) {
    if (api) return json_error(RequestError(parsed.error.status, parsed.error.message));
    return error_page(parsed.error.status, parsed.error.message);
  }
  const Target& t = *parsed.target;
  const std::vector<std::string>& s = t.segments;

  // Answered before the parameters and the path are looked at, so any target that parses gets 204.
  // The three extra headers let a browser's preflight from another site pass, and be remembered
  // for a day (86400 seconds).
  if (method == "OPTIONS") {
    Answer a;
    a.status = 204;
    a.content_type.clear();
    a.headers = {{"Allow", "GET, HEAD, OPTIONS"}};
    if (api)
      a.headers.insert(a.headers.end(), {{"Access-Control-Allow-Origin", "*"},
                                         {"Access-Control-Allow-Methods", "GET, HEAD, OPTIONS"},
                                         {"Access-Control-Max-Age", "86400"}});
    return a;
  }
  if (method != "GET" && method != "HEAD") {
    Answer a = api ? json_error(RequestError(405, "this server only reads: GET, HEAD or OPTIONS"))
                   : error_page(405, "this server only reads: GET, HEAD or OPTIONS");
    a.headers.emplace_back("Allow", "GET, HEAD, OPTIONS");
    return a;
  }

  // Parameters the address does not take: the API refuses them; a page drops
  // them and answers with its canonical address.
  if (const std::vector<std::string> unknown = unknown_parameters(t); !unknown.empty()) {
    if (api) {
      Answer a = json_error(RequestError(400, unknown_parameters_message(t, unknown)));
      a.headers.emplace_back("Access-Control-Allow-Origin", "*");
      return a;
    }
    // The answer is a permanent redirect that may be kept for an hour, so addresses that differ
    // only in parameters the page ignores come together at one.
    const std::string canonical = canonical_target(t);
    Answer a = html_answer(301, "Moved", "<p>This page is at <a href=\"" + html_escape(canonical) + "\">" +
                                             html_escape(canonical) + "</a>.</p>");
    a.headers.emplace_back("Location", canonical);
    a.headers.emplace_back("Cache-Control", "public, max-age=3600");
    return a;
  }

  // A cached answer: 304 when the client holds this version.
  const auto cached = [&](Answer a, const std::string& etag, const std::string& last_modified, int max_age) {
    a.headers.emplace_back("ETag", etag);
    a.headers.emplace_back("Last-Modified", last_modified);
    a.headers.emplace_back("Cache-Control", "public, max-age=" + std::to_string(max_age));
    // If-None-Match decides alone when it is given; the date counts only without it. Both are
    // compared as whole texts with what this server sent, so a later date that is not the same
    // text does not count as fresh.
    const bool fresh = !if_none_match.empty() ? (if_none_match == etag || if_none_match == "*")
                                              : (!if_modified_since.empty() && if_modified_since == last_modified);
    if (fresh) {
      a.status = 304;
      // A 304 has no body, so both copies go, while the tag, the date and the lifetime added above
      // stay.
      a.body.clear();
      a.gzipped.reset();
    }
    return a;
  };
  // Lets scripts on pages of other sites read the answer.
  const auto cors = [](Answer a) {
    a.headers.emplace_back("Access-Control-Allow-Origin", "*");
    return a;
  };

  try {
    // Assets.
    if ((s.size() == 2 || s.size() == 3) && s[0] == "assets") {
      // Two segments name a file directly; three, such as assets, images and layers.png, are
      // joined to "images/layers.png" as the list spells it.
      const std::string wanted = s.size() == 2 ? s[1] : s[1] + "/" + s[2];
      for (const auto& [name, asset] : assets_) {
        if (name != wanted) continue;
        Answer a;
        a.content_type = asset.content_type;
        a.body = asset.body;
        a.gzipped = asset.gzipped;
        return cached(std::move(a), asset.etag, asset.last_modified, 3600);
      }
      return error_page(404, "no such file");
    }
    if (s.size() == 1 && s[0] == "map.svg") {
      Answer a;
      a.content_type = "image/svg+xml";
      a.body = map_;
      a.gzipped = map_gzipped_;
      // The suffix keeps this tag apart from those of the other answers made from the same
      // directory version.
      return cached(std::move(a), "\"" + directory_.version() + "-map\"", started_, 300);
    }

    // The API.
    if (!s.empty() && s[0] == "api") {
      if (s.size() == 2 && s[1] == "openapi.json") {
        // The description is one of the assets, so it is found by name. When it was not loaded,
        // control falls through to the 404 at the end of the API part.
        for (const auto& [name, asset] : assets_) {
          if (name != "openapi.json") continue;
          Answer a;
          a.content_type = kJson;
          a.body = asset.body;
          a.gzipped = asset.gzipped;
          return cors(cached(std::move(a), asset.etag, asset.last_modified, 3600));
        }
      }
      if (s.size() == 2 && s[1] == "stations.geojson") {
        // Every station with a position, for the pages' map: cached by the
        // browser, answered 304 while the station list is the same.
        Answer a;
        a.content_type = "application/geo+json";
        a.body = stations_geojson_;
        a.gzipped = stations_geojson_gzipped_;
        return cors(cached(std::move(a), "\"" + directory_.version() + "-geojson\"", started_, 3600));
      }
      if (s.size() >= 2 && s[1] == "stations") {
        if (s.size() == 2) {
          const auto find = t.param("find"), near = t.param("near"), kind = t.param("kind");
          if (find && near) throw RequestError(400, "give find or near, not both");
          if (kind && *kind != "tide" && *kind != "current" && *kind != "all")
            throw RequestError(400, "kind=" + *kind + ": give tide, current or all");
          // Whatever is not of kind "tide" counts as a current station; no kind and "all" let
          // everything through.
          const auto kind_fits = [&](const Listing& l) {
            return !kind || *kind == "all" || (*kind == "tide" ? l.kind == "tide" : l.kind != "tide");
          };
          json list = json::array();
          if (near) {
            const auto position = cli::parse_position(*near);
            if (!position) throw RequestError(400, "near=" + *near + ": not a position LAT,LON");
            const int count = count_param(t, kDefaultNearCount);
            // The nearest of the kind: a larger pass when a kind is asked for.
            const auto found = directory_.nearest(position->first, position->second,
                                                  kind ? static_cast<int>(directory_.listings().size()) : count);
            for (const catalog::Nearby& n : found) {
              const Listing& l = directory_.listings()[static_cast<size_t>(n.index)];
              if (!kind_fits(l)) continue;
              json j = listing_json(l);
              j["distance_km"] = cli::rounded(n.km, 3);
              j["distance_nmi"] = cli::rounded(n.nautical_miles, 3);
              list.push_back(std::move(j));
              if (static_cast<int>(list.size()) == count) break;
            }
            return cors(json_answer(200, json{{"count", list.size()}, {"stations", list}}));
          }
          if (find) {
            const int count = count_param(t, kDefaultSearchCount);
            for (const int i : directory_.find_by_name(*find)) {
              const Listing& l = directory_.listings()[static_cast<size_t>(i)];
              if (!kind_fits(l)) continue;
              list.push_back(listing_json(l));
              if (static_cast<int>(list.size()) == count) break;
            }
            json answer{{"count", list.size()}, {"stations", list}};
            // Names are suggested when the list is empty, which also happens when matches were
            // found but none was of the kind asked for.
            if (list.empty()) answer["did_you_mean"] = directory_.nearest_names(*find);
            return cors(json_answer(200, answer));
          }
          // The whole list has no limit to set, so a count here is refused rather than silently
          // ignored.
          if (t.param("count")) throw RequestError(400, "count goes with find or near");
          for (const Listing& l : directory_.listings())
            if (kind_fits(l)) list.push_back(listing_json(l));
          // The kind is part of the tag, because each kind is a different list from the same
          // directory version. kind=all has its own tag, although its list equals the one without
          // a kind.
          return cors(cached(json_answer(200, json{{"count", list.size()}, {"stations", list}}),
                             "\"" + directory_.version() + (kind ? "-" + *kind : std::string()) + "\"", started_, 300));
        }
        // An id may fill more than one segment, so the directory says how many it took from
        // segment 2 on. With one, after is 3, and a path of 4 segments names a report.
        const auto [l, id_segments] = directory_.find_in_path(s, 2);
        if (!l) throw RequestError(404, "no station " + s[2]);
        const size_t after = 2 + id_segments;  // the segment after the station's id
        if (s.size() == after) {
          json j = listing_json(*l);
          const auto loaded = directory_.station(*l);
          j["file"] = loaded->file;
          j["reports"] = {{"extremes", j["api"].get<std::string>() + "/extremes"},
                          {"hourly", j["api"].get<std::string>() + "/hourly"},
                          {"now", j["api"].get<std::string>() + "/now"},
                          {"events", j["api"].get<std::string>() + "/events"},
                          {"ics", j["api"].get<std::string>() + "/events.ics"},
                          {"plot", j["api"].get<std::string>() + "/plot.svg"},
                          {"datums", j["api"].get<std::string>() + "/datums"}};
          return cors(json_answer(200, j));
        }
        if (s.size() == after + 1) {
          const std::optional<ReportPath> rp = report_path(s[after]);
          if (!rp)
            throw RequestError(404, "no report " + s[after] + " (extremes, hourly, at, now, events, datums; .json or .csv; events.ics; plot.svg)");
          const auto loaded = directory_.station(*l);
          // Checked before the job is made, so a current station is refused with a message of its
          // own.
          if (rp->report == Report::Datums && loaded->station.KTIDTYP != 0)
            throw RequestError(400, "a current station has no tidal datums");
          // The job is made before the cache is asked, so parameters refused here throw without
          // leaving an entry.
          const reports::Job job = rp->report == Report::Now ? now_job(*loaded, t) : report_job(rp->report, *loaded, t);
          const auto make = [&] {
            Answer a;
            if (rp->format == "svg") {
              a.content_type = "image/svg+xml";
              a.body = reports::picture_bytes(job, false);
            } else if (rp->format == "ics") {
              a.content_type = "text/calendar; charset=utf-8";
              // The calendar is given pointers to the job and its rows, so the rows have a name
              // and live through the call.
              const std::vector<reports::Row> rows = reports::compute(job).rows;
              a.body = reports::ics_calendar({{&job, &rows}}, con::system_now());
            } else if (rp->report == Report::Datums) {
              // Computed once a station and kept (station_datums), so only
              // the first request at a station pays for the epoch.
              if (rp->format == "csv") {
                a.content_type = "text/csv; charset=utf-8";
                a.body = reports::datums_csv_header() + reports::datums_csv(job);
              } else {
                a = json_answer(200, reports::datums_json(job));
              }
            } else if (rp->format == "csv") {
              a.content_type = "text/csv; charset=utf-8";
              a.body = reports::csv_header(job.report) + reports::csv_lines(job, reports::compute(job));
            } else {
              a = json_answer(200, reports::json_report(job, reports::compute(job)));
            }
            // A report of the present moment must be checked again by the client each time; the
            // others may be reused for a minute.
            a.headers.emplace_back("Cache-Control", rp->report == Report::Now ? "no-cache" : "public, max-age=60");
            return cors(std::move(a));
          };
          // Computed for every request, since its key would hold the day and not the moment.
          if (rp->report == Report::Now) return make();
          // A report kept is sent many times: compressed once, as it is kept.
          return *reports_.get(report_key(target_text, *loaded, t), [&] {
            Answer a = make();
            // Compressed here only if the answer will be kept, when the work pays for more than
            // one request.
            if (reports_.keeps()) a.gzipped = gzipped(a.content_type, a.body);
            return a;
          });
        }
      }
      // API paths of no known form end here, as do those with segments left over after a report.
      throw RequestError(404, "no such API path (see /api/openapi.json)");
    }

    // The pages.
    if (s.empty()) {
      std::string body =
          "<h1>Tide and current predictions</h1>" + search_form("") +
          "<section id=\"favourites\" hidden><h2>Your stations</h2><ul></ul><p class=\"note\">Kept in this "
          "browser only.</p></section>" +
          "<form id=\"near\" class=\"box\" action=\"/near\" method=\"get\"><p class=\"label\">Stations near a "
          "position</p><div class=\"row\"><label>Latitude <input id=\"lat\" name=\"lat\" inputmode=\"decimal\" "
          "placeholder=\"42.35\" required></label><label>Longitude <input id=\"lon\" name=\"lon\" "
          "inputmode=\"decimal\" placeholder=\"-71.05\" required></label></div><div class=\"row\">"
          "<button type=\"submit\">Find nearby</button><button type=\"button\" id=\"locate\" hidden>Near me"
          "</button></div><p id=\"locate-status\" class=\"note\"></p></form>"
          "<section id=\"map\"><h2>All stations</h2><p class=\"note\">" +
          std::to_string(directory_.listings().size()) +
          " stations: <span class=\"key tide\">tides</span> <span class=\"key current\">currents</span>. "
          "Select one to open its page.</p>"
          "<div id=\"map-view\" hidden></div>"
          "<noscript><object class=\"station-map\" data=\"/map.svg\" type=\"image/svg+xml\">"
          "<a href=\"/map.svg\">The map of the stations</a></object></noscript>"
          "<p class=\"note\"><a href=\"/map.svg\">The map as a picture</a> (every station a link, without "
          "scripts)</p></section>";
      Answer a;
      // Deferred scripts run in the order they are written: the marker cluster extends Leaflet, so
      // it must come after it.
      a.body = html_page("Tide and current predictions", body,
                         "<link rel=\"stylesheet\" href=\"/assets/leaflet.css\">"
                         "<link rel=\"stylesheet\" href=\"/assets/MarkerCluster.css\">"
                         "<link rel=\"stylesheet\" href=\"/assets/MarkerCluster.Default.css\">"
                         "<script src=\"/assets/leaflet.js\" defer></script>"
                         "<script src=\"/assets/leaflet.markercluster.js\" defer></script>");
      return a;
    }
    if (s.size() == 1 && (s[0] == "search" || s[0] == "near")) {
      std::string body, title;
      std::vector<std::pair<int, std::string>> found;  // listing, note
      if (s[0] == "search") {
        // Without q the search runs on an empty name.
        const std::string q = t.param("q").value_or("");
        title = "Stations named " + q;
        body = "<h1>Stations named “" + html_escape(q) + "”</h1>" + search_form(q);
        for (const int i : directory_.find_by_name(q)) found.emplace_back(i, "");
        if (found.empty()) {
          const std::vector<std::string> near = directory_.nearest_names(q);
          if (!near.empty()) {
            body += "<p id=\"did-you-mean\">Did you mean ";
            // The separators make "A", "A or B" and "A, B or C". Each name is percent-encoded for
            // the query and then escaped for the attribute around it.
            for (size_t k = 0; k < near.size(); ++k)
              body += std::string(k == 0 ? "" : k + 1 == near.size() ? " or " : ", ") + "<a href=\"/search?q=" +
                      html_escape(percent_encode(near[k])) + "\">" + html_escape(near[k]) + "</a>";
            body += "?</p>";
          }
        }
      } else {
        std::string lat = t.param("lat").value_or(""), lon = t.param("lon").value_or("");
        // A position given as "at" takes precedence over lat and lon, which the form sends apart
        // and which are joined here into the same LAT,LON text.
        const auto position = cli::parse_position(t.param("at").value_or(lat + "," + lon));
        if (!position) return error_page(400, "not a position: give a latitude and a longitude in degrees");
        const int count = count_param(t, kDefaultNearCount);
        title = "Stations near " + number_text(position->first, 4) + ", " + number_text(position->second, 4);
        body = "<h1>" + html_escape(title) + "</h1>";
        for (const catalog::Nearby& n : directory_.nearest(position->first, position->second, count))
          found.emplace_back(n.index, number_text(n.km, 1) + " km, " + number_text(n.nautical_miles, 1) + " nmi");
      }
      // The page lists 100 stations at most, even where count allows more, and says how many were
      // found.
      const size_t shown = std::min<size_t>(found.size(), 100);
      if (found.empty()) body += "<p class=\"note\">No station found.</p>";
      else if (shown < found.size())
        body += "<p class=\"note\">The first " + std::to_string(shown) + " of " + std::to_string(found.size()) + ".</p>";
      body += "<ol id=\"results\">";
      for (size_t k = 0; k < shown; ++k) {
        // The first of each pair is an index into listings(), as both searches return it.
        const Listing& l = directory_.listings()[static_cast<size_t>(found[k].first)];
        body += "<li><a href=\"/station/" + html_escape(l.id) + "\">" + html_escape(l.name) + "</a> <span class=\"note\">" +
                html_escape((l.place.empty() ? "" : l.place + " · ") + l.kind + (l.subordinate ? " (subordinate)" : "")) +
                (found[k].second.empty() ? "" : ", " + found[k].second) + "</span></li>";
      }
      body += "</ol><p><a href=\"/\">Search again</a></p>";
      return html_answer(200, title, body);
    }
    if ((s.size() == 2 || s.size() == 3) && s[0] == "station") {
      const Listing* l = directory_.find_in_path(s, 1).first;
      // The id must use up all segments after "station": with an id of one segment, /station/x has
      // 1 + 1 = 2 segments and passes, while a further segment gives 404.
      if (!l || directory_.find_in_path(s, 1).second + 1 != s.size()) return error_page(404, "no station " + s[1]);
      // Caught here so that any refusal of the page's parameters is a 400. The curves the page
      // draws share the site's second cache.
      try {
        return html_answer(200, l->name, station_page(directory_, *l, t, curves_));
      } catch (const RequestError& e) {
        return error_page(400, e.what());
      }
    }
    return api ? json_error(RequestError(404, "no such path")) : error_page(404, "no such page");
  } catch (const RequestError& e) {
    // A page shows 404 or 400 for a refusal, while the API passes the status on as thrown. This
    // clause must stand before the general one, which would make every refusal a 500.
    return api ? json_error(e) : error_page(e.status == 404 ? 404 : 400, e.what());
  } catch (const catalog::ImportError& e) {
    // A station that cannot be read from the catalogue is answered as one that is not there.
    return api ? json_error(RequestError(404, e.what())) : error_page(404, e.what());
  } catch (...) {
    const std::string message = failure_message(std::current_exception());
    return api ? json_error(RequestError(500, message)) : error_page(500, message);
  }
}

// The web folder of the installed data when it exists, else the folder fixed when the program was
// built. The error code keeps a failed look at the disk from throwing: it counts as no folder.
fs::path assets_folder() {
  std::error_code ec;
  if (const std::optional<fs::path> data = base::installed_data_folder()) {
    if (fs::is_directory(*data / "web", ec)) return *data / "web";
  }
  return KORVEL_SOURCE_WEB;
}

}  // namespace web
