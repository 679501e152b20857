#include "web/map.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "web/html.h"

namespace web {

namespace {

using Ring = std::vector<std::pair<double, double>>;
using Polygon = std::vector<Ring>;  // the outer ring, then its holes

// The polygons of a TopoJSON topology, each ring made continuous across the
// antimeridian (a jump of about 360 degrees undone), so that a ring may reach
// beyond 180 degrees east or west.
std::optional<std::vector<Polygon>> land_polygons(std::string_view topojson) {
  const nlohmann::json topo = nlohmann::json::parse(topojson, nullptr, false);
  if (!topo.is_object() || topo.value("type", "") != "Topology" || !topo.contains("arcs") || !topo["arcs"].is_array())
    return std::nullopt;
  try {
    double sx = 1, sy = 1, tx = 0, ty = 0;
    if (topo.contains("transform")) {
      sx = topo["transform"]["scale"][0].get<double>();
      sy = topo["transform"]["scale"][1].get<double>();
      tx = topo["transform"]["translate"][0].get<double>();
      ty = topo["transform"]["translate"][1].get<double>();
    }
    // The arcs as absolute positions (quantized arcs are delta-encoded).
    std::vector<Ring> arcs;
    for (const nlohmann::json& arc : topo["arcs"]) {
      Ring points;
      double x = 0, y = 0;
      for (const nlohmann::json& p : arc) {
        if (topo.contains("transform")) {
          x += p[0].get<double>();
          y += p[1].get<double>();
          points.emplace_back(x * sx + tx, y * sy + ty);
        } else {
          points.emplace_back(p[0].get<double>(), p[1].get<double>());
        }
      }
      arcs.push_back(std::move(points));
    }
    const auto ring = [&](const nlohmann::json& indexes) {
      Ring points;
      for (const nlohmann::json& i : indexes) {
        const long index = i.get<long>();
        const long arc = index < 0 ? ~index : index;
        if (arc < 0 || static_cast<size_t>(arc) >= arcs.size()) throw std::out_of_range("arc");
        const auto& pts = arcs[static_cast<size_t>(arc)];
        for (size_t k = 0; k < pts.size(); ++k) {
          if (!points.empty() && k == 0) continue;  // the arcs of a ring share their ends
          points.push_back(index < 0 ? pts[pts.size() - 1 - k] : pts[k]);
        }
      }
      for (size_t k = 1; k < points.size(); ++k) {
        const double jump = points[k].first - points[k - 1].first;
        if (jump > 180) points[k].first -= 360 * std::ceil((jump - 180) / 360);
        else if (jump < -180) points[k].first += 360 * std::ceil((-jump - 180) / 360);
      }
      return points;
    };
    std::vector<Polygon> polygons;
    const auto polygon = [&](const nlohmann::json& rings) {
      Polygon p;
      for (const nlohmann::json& r : rings) {
        Ring points = ring(r);
        if (!points.empty()) p.push_back(std::move(points));
      }
      if (!p.empty()) polygons.push_back(std::move(p));
    };
    const auto geometry = [&](const nlohmann::json& g, const auto& self) -> void {
      const std::string type = g.value("type", "");
      if (type == "GeometryCollection") {
        for (const nlohmann::json& child : g["geometries"]) self(child, self);
      } else if (type == "Polygon") {
        polygon(g["arcs"]);
      } else if (type == "MultiPolygon") {
        for (const nlohmann::json& p : g["arcs"]) polygon(p);
      }
    };
    for (const auto& [name, object] : topo["objects"].items()) geometry(object, geometry);
    return polygons;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// How far a ring reaches: its least and greatest longitude.
std::pair<double, double> longitude_span(const Ring& ring) {
  double low = ring[0].first, high = ring[0].first;
  for (const auto& p : ring) {
    low = std::min(low, p.first);
    high = std::max(high, p.first);
  }
  return {low, high};
}

// The turn a copy is shifted by to draw the part of a ring beyond the map's
// edge: -360 for a ring past 180 east, 360 past 180 west, else 0 (no copy).
double copy_shift(const Ring& ring) {
  const auto [low, high] = longitude_span(ring);
  return high > 180 ? -360 : low < -180 ? 360 : 0;
}

void add_point(std::string& path, double x, double y, bool first) {
  char text[48];
  std::snprintf(text, sizeof text, "%s%.1f %.1f", first ? "M" : "L", x, -y);
  path += text;
}

}  // namespace

std::optional<std::string> land_path(std::string_view topojson) {
  const auto polygons = land_polygons(topojson);
  if (!polygons) return std::nullopt;
  std::string path;
  for (const Polygon& polygon : *polygons) {
    for (const Ring& points : polygon) {
      const auto draw = [&](double shift) {
        for (size_t k = 0; k < points.size(); ++k) add_point(path, points[k].first + shift, points[k].second, k == 0);
        path += "Z";
      };
      draw(0);
      const double shift = copy_shift(points);
      if (shift != 0) draw(shift);
    }
  }
  return path;
}

std::optional<std::string> land_geojson(std::string_view topojson) {
  const auto polygons = land_polygons(topojson);
  if (!polygons) return std::nullopt;
  std::string coordinates;
  const auto add_polygon = [&](const Polygon& polygon, double shift) {
    coordinates += coordinates.empty() ? "[" : ",[";
    for (size_t r = 0; r < polygon.size(); ++r) {
      coordinates += r ? ",[" : "[";
      for (size_t k = 0; k < polygon[r].size(); ++k) {
        char text[48];
        std::snprintf(text, sizeof text, "%s[%.2f,%.2f]", k ? "," : "", polygon[r][k].first + shift, polygon[r][k].second);
        coordinates += text;
      }
      coordinates += "]";
    }
    coordinates += "]";
  };
  for (const Polygon& polygon : *polygons) {
    add_polygon(polygon, 0);
    const double shift = copy_shift(polygon.front());
    if (shift != 0) add_polygon(polygon, shift);
  }
  return "{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\",\"properties\":{\"name\":\"land\"},"
         "\"geometry\":{\"type\":\"MultiPolygon\",\"coordinates\":[" +
         coordinates + "]}}]}";
}
std::string map_svg(const std::string& land, const std::vector<Listing>& stations) {
  // A picture of its own (at /map.svg, embedded as an object where the
  // browser runs no script): its styles inside it, its links opening in the
  // whole window.
  std::string svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"station-map\" viewBox=\"-180 -90 360 180\" "
      "role=\"img\" aria-label=\"Map of the stations\">"
      "<title>Stations: tides (blue) and currents (orange)</title>"
      "<style>.sea{fill:#dcebf5}.land{fill:#e9e4d6;stroke:#b8ae94;stroke-width:.15}"
      ".graticule{fill:none;stroke:#c3d6e3;stroke-width:.2}.marker{stroke:#fff;stroke-width:.25}"
      ".tide{fill:#1565c0}.current{fill:#e65100}a:hover .marker{stroke:#000}</style>"
      "<rect class=\"sea\" x=\"-180\" y=\"-90\" width=\"360\" height=\"180\"/>";
  svg += "<path class=\"graticule\" d=\"";
  for (int lon = -150; lon <= 150; lon += 30) svg += "M" + std::to_string(lon) + " -90V90";
  for (int lat = -60; lat <= 60; lat += 30) svg += "M-180 " + std::to_string(lat) + "H180";
  svg += "\"/>";
  if (!land.empty()) svg += "<path class=\"land\" fill-rule=\"evenodd\" d=\"" + land + "\"/>";
  svg += "<g class=\"markers\">";
  // The tides first and the currents over them: fewer, and often in the
  // same harbours.
  for (const bool tides : {true, false}) {
    for (const Listing& s : stations) {
      if (!s.latitude || !s.longitude || (s.kind == "tide") != tides) continue;
      char position[64];
      std::snprintf(position, sizeof position, "cx=\"%.2f\" cy=\"%.2f\"", *s.longitude, -*s.latitude);
      svg += "<a href=\"/station/" + html_escape(s.id) + "\" target=\"_top\"><circle class=\"marker " +
             (tides ? "tide" : "current") + "\" " + position + " r=\"0.9\"><title>" + html_escape(s.name) + " (" +
             s.kind + ")</title></circle></a>";
    }
  }
  svg += "</g></svg>";
  return svg;
}

std::string stations_geojson(const std::vector<Listing>& stations) {
  nlohmann::json features = nlohmann::json::array();
  for (const Listing& s : stations) {
    if (!s.latitude || !s.longitude) continue;
    nlohmann::json properties = {{"id", s.id}, {"name", s.name}, {"kind", s.kind}, {"source", s.source_name}};
    if (s.subordinate) properties["subordinate"] = true;
    features.push_back({{"type", "Feature"},
                        {"geometry",
                         {{"type", "Point"},
                          {"coordinates",
                           {std::round(*s.longitude * 1e4) / 1e4, std::round(*s.latitude * 1e4) / 1e4}}}},
                        {"properties", std::move(properties)}});
  }
  return nlohmann::json{{"type", "FeatureCollection"}, {"features", std::move(features)}}.dump(
      -1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace web
