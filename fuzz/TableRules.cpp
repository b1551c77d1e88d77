/*
 * Scans a table's polar entries and every azimuth entry, returning false at the first failure.
 */
#include "TableRules.h"

#include <cmath>

namespace korvalin::fuzzing {

bool MeetsTableRules(const ScatterTable& table) {
  // Starts at 1, so entry 0 may hold anything, even NaN or -1e300.
  for (int j = 1; j < PolarQuantileCount; ++j) {
    const double polar = table.PolarQuantiles[j];
    if (!std::isfinite(polar) || polar >= 86.0) return false;
  }
  for (const auto& row : table.AzimuthQuantiles) {
    for (const float azimuth : row) {
      if (!std::isfinite(azimuth)) return false;
    }
  }
  return true;
}

}  // namespace korvalin::fuzzing
