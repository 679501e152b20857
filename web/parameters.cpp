/*
 * Holds the server's table of addresses and their query parameters, written as tests on the path's
 * segments. parameters_of is that table, and the other functions ask it: to pick out the names an
 * address does not take, to word the refusal, and to rebuild the target without them. No value
 * means there is no such address, an empty list an address that takes no parameters; callers must
 * keep the two apart.
 */
#include "web/parameters.h"

#include <algorithm>

namespace web {

namespace {

using Names = std::vector<std::string_view>;

// Views of literals, so copies of the list stay valid.
const Names kRange = {"from", "to", "tz", "units", "datum"};

}  // namespace

std::optional<Names> parameters_of(const Target& t) {
  const std::vector<std::string>& s = t.segments;
  if (s.empty()) return Names{};
  if (s.size() == 1 && s[0] == "search") return Names{"q"};
  if (s.size() == 1 && s[0] == "near") return Names{"lat", "lon", "at", "count"};
  // A station's id is one segment (a station file, "boston") or two (a
  // record's source and identifier, "ticon/brest-822-fra-uhslc_fd").
  if ((s.size() == 2 || s.size() == 3) && s[0] == "station") return kRange;
  if ((s.size() == 2 || s.size() == 3) && s[0] == "assets") return Names{};
  if (s.size() == 1 && s[0] == "map.svg") return Names{};
  if (s[0] != "api") return std::nullopt;
  if (s.size() == 2 && (s[1] == "openapi.json" || s[1] == "stations.geojson")) return Names{};
  if (s.size() < 2 || s[1] != "stations") return std::nullopt;
  if (s.size() == 2) return Names{"find", "near", "kind", "count"};
  if (s.size() < 3 || s.size() > 5) return std::nullopt;
  // The last segment names a report, or it is the station's id's own.
  const std::string name = s.back().substr(0, s.back().find('.'));
  // With three segments the last is the station's id, even if it reads like a report's name. The
  // name is cut at its first dot, so "extremes.json" counts as "extremes".
  if (s.size() > 3) {
    if (name == "extremes" || name == "hourly" || name == "events" || name == "plot") return kRange;
    if (name == "at") return Names{"time", "every", "count", "tz", "units", "datum"};
    if (name == "now") return Names{"tz", "units", "datum"};
    if (name == "datums") return Names{"units"};
  }
  // Four segments without a report's name are an id of two segments; five must end in a known
  // report.
  if (s.size() <= 4) return Names{};
  return std::nullopt;
}

std::vector<std::string> unknown_parameters(const Target& t) {
  std::vector<std::string> unknown;
  const std::optional<Names> known = parameters_of(t);
  // An address the server does not have reports nothing unknown, which leaves the matter to the
  // 404.
  if (!known) return unknown;
  for (const auto& [name, value] : t.query)
    if (std::find(known->begin(), known->end(), name) == known->end()) unknown.push_back(name);
  return unknown;
}

std::string unknown_parameters_message(const Target& t, const std::vector<std::string>& unknown) {
  std::string text = unknown.size() == 1 ? "unknown query parameter " : "unknown query parameters ";
  for (size_t i = 0; i < unknown.size(); ++i) text += (i ? ", " : "") + unknown[i];
  const Names known = parameters_of(t).value_or(Names{});
  if (known.empty()) return text + ": this address takes none";
  text += ": this address takes ";
  for (size_t i = 0; i < known.size(); ++i) text += std::string(i ? ", " : "") + std::string(known[i]);
  return text;
}

std::string canonical_target(const Target& t) {
  std::string out;
  for (const std::string& segment : t.segments) out += "/" + percent_encode(segment);
  // The root has no segments and still needs its slash.
  if (out.empty() || t.trailing_slash) out += "/";
  const Names known = parameters_of(t).value_or(Names{});
  // Changes to an ampersand once a parameter is kept, so dropped ones leave no stray separator:
  // "?fbclid=x&tz=utc" becomes "?tz=utc" on a station's page.
  char sep = '?';
  for (const auto& [name, value] : t.query) {
    if (std::find(known.begin(), known.end(), name) == known.end()) continue;
    out += sep + percent_encode(name) + "=" + percent_encode(value);
    sep = '&';
  }
  return out;
}

}  // namespace web
