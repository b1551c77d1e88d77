#include "tables/ScatterTable.h"

#include <cmath>

namespace korvalin {

double CapSineOf(const ScatterTable& table) {
  return std::sin(Deg * table.PolarQuantiles[1] * 0.5);
}

bool IsUsableScatterTable(const ScatterTable& table) {
  for (int j = 1; j < PolarQuantileCount; ++j) {
    const double angle = table.PolarQuantiles[j];
    if (!std::isfinite(angle) || !(angle < PolarAngleLimit)) return false;
  }
  for (const auto& row : table.AzimuthQuantiles) {
    for (const float azimuth : row) {
      if (!std::isfinite(azimuth)) return false;
    }
  }
  return true;
}

}  // namespace korvalin
