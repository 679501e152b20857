#include "web/map.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "web/html.h"

namespace web {

namespace {

void add_point(std::string& path, double x, double y, bool first) {
  char text[48];
  std::snprintf(text, sizeof text, "%s%.1f %.1f", first ? "M" : "L", x, -y);
  path += text;
}

}  // namespace

std::optional<std::string> land_path(std::string_view topojson) {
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
    std::vector<std::vector<std::pair<double, double>>> arcs;
    for (const nlohmann::json& arc : topo["arcs"]) {
      std::vector<std::pair<double, double>> points;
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
    std::string path;
    const auto ring = [&](const nlohmann::json& indexes) {
      std::vector<std::pair<double, double>> points;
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
      if (points.empty()) return;
      // A ring across the antimeridian jumps by about 360 degrees: it is
      // made continuous, then drawn again a turn to the other side for the
      // part beyond the map's edge.
      double low = points[0].first, high = points[0].first;
      for (size_t k = 1; k < points.size(); ++k) {
        const double jump = points[k].first - points[k - 1].first;
        if (jump > 180) points[k].first -= 360 * std::ceil((jump - 180) / 360);
        else if (jump < -180) points[k].first += 360 * std::ceil((-jump - 180) / 360);
        low = std::min(low, points[k].first);
        high = std::max(high, points[k].first);
      }
      const auto draw = [&](double shift) {
        for (size_t k = 0; k < points.size(); ++k) add_point(path, points[k].first + shift, points[k].second, k == 0);
        path += "Z";
      };
      draw(0);
      if (high > 180) draw(-360);
      else if (low < -180) draw(360);
    };
    const auto geometry = [&](const nlohmann::json& g, const auto& self) -> void {
      const std::string type = g.value("type", "");
      if (type == "GeometryCollection") {
        for (const nlohmann::json& child : g["geometries"]) self(child, self);
      } else if (type == "Polygon") {
        for (const nlohmann::json& r : g["arcs"]) ring(r);
      } else if (type == "MultiPolygon") {
        for (const nlohmann::json& polygon : g["arcs"])
          for (const nlohmann::json& r : polygon) ring(r);
      }
    };
    for (const auto& [name, object] : topo["objects"].items()) geometry(object, geometry);
    return path;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::string map_svg(const std::string& land, const std::vector<Listing>& stations) {
  std::string svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"station-map\" viewBox=\"-180 -90 360 180\" "
      "role=\"img\" aria-label=\"Map of the stations\">"
      "<title>Stations: tides (blue) and currents (orange)</title>"
      "<rect class=\"sea\" x=\"-180\" y=\"-90\" width=\"360\" height=\"180\"/>";
  svg += "<path class=\"graticule\" d=\"";
  for (int lon = -150; lon <= 150; lon += 30) svg += "M" + std::to_string(lon) + " -90V90";
  for (int lat = -60; lat <= 60; lat += 30) svg += "M-180 " + std::to_string(lat) + "H180";
  svg += "\"/>";
  if (!land.empty()) svg += "<path class=\"land\" fill-rule=\"evenodd\" d=\"" + land + "\"/>";
  svg += "<g class=\"markers\">";
  for (const Listing& s : stations) {
    if (!s.latitude || !s.longitude) continue;
    char position[64];
    std::snprintf(position, sizeof position, "cx=\"%.2f\" cy=\"%.2f\"", *s.longitude, -*s.latitude);
    svg += "<a href=\"/station/" + html_escape(s.id) + "\"><circle class=\"marker " +
           (s.kind == "tide" ? "tide" : "current") + "\" " + position + " r=\"0.9\"><title>" + html_escape(s.name) +
           " (" + s.kind + ")</title></circle></a>";
  }
  svg += "</g></svg>";
  return svg;
}

}  // namespace web
