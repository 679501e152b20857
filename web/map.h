// The station maps. The server-drawn SVG: land from a TopoJSON topology
// (Natural Earth's land outlines of the world-atlas package) in the
// equirectangular projection, and one marker a station, coloured by kind and
// linked to its page; it works without JavaScript. For the pages' Leaflet
// map, the same land and the stations as GeoJSON.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "web/directory.h"

namespace web {

// The SVG path data of the land of a TopoJSON topology (its objects' polygons
// and multipolygons), x the longitude and y minus the latitude in degrees, to
// a tenth of a degree. Empty when the text is no topology it can read.
std::optional<std::string> land_path(std::string_view topojson);

// The land of a TopoJSON topology as a GeoJSON feature collection of one
// multipolygon feature, to a hundredth of a degree; a polygon across the
// antimeridian drawn a second time a turn to the other side. Empty when the
// text is no topology it can read.
std::optional<std::string> land_geojson(std::string_view topojson);

// The stations with a position as a GeoJSON feature collection of points,
// each with its id, name, kind, source and, at a subordinate station,
// "subordinate": true.
std::string stations_geojson(const std::vector<Listing>& stations);

// The map: land, a graticule every 30 degrees, and the stations' markers.
std::string map_svg(const std::string& land, const std::vector<Listing>& stations);

}  // namespace web
