// The station map, drawn by the server as SVG: land from a TopoJSON
// topology (Natural Earth's land outlines of the world-atlas package) in
// the equirectangular projection, and one marker a station, coloured by
// kind and linked to its page. Works without JavaScript.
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

// The map: land, a graticule every 30 degrees, and the stations' markers.
std::string map_svg(const std::string& land, const std::vector<Listing>& stations);

}  // namespace web
