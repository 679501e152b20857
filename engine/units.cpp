#include "engine/units.h"

void switch_units(Station& station) {
  double UFACT = kMetresPerFoot;
  if (station.UNITS == "METRIC") {
    station.UNITS = "ENGLISH";
    UFACT = 1 / kMetresPerFoot;
  } else {
    station.UNITS = "METRIC";
  }
  station.Z0 *= UFACT;
  for (int16_t k : station.CLIST) {
    if (k >= 1 && k <= 64) station.AMP[k] *= UFACT;
  }
  for (int16_t k : station.EXTRA) {
    if (k > sf::kConstituents && k <= sf::kAllConstituents) station.AMP[k] *= UFACT;
  }
}
