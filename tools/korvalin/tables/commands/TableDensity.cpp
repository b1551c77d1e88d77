#include "korvalin/tables/commands/TableDensity.h"

#include <algorithm>
#include <cmath>

#include "common/TurnAngles.h"
#include "korvalin/tables/commands/TableSummary.h"

namespace korvalin::tables {
namespace {

// The probability per radian of a value between two quantiles of one
// probability step apart: the step over their distance.
double DensityBetweenQuantiles(double step, double lower, double upper) {
  return step / ((upper - lower) * Deg);
}

// Density of alpha per radian in one row: the quantiles c and c + 1 around alpha
// (brought into the row's turn), 1/360 apart in probability.
double AzimuthDensity(const float (&row)[AzimuthQuantileCount], double azimuth) {
  const int last = AzimuthQuantileCount - 1;
  const double shifted = azimuth - FullTurn * std::floor((azimuth - row[0]) / FullTurn);
  if (!(shifted < row[last])) return 0.0;
  const int c = static_cast<int>(std::upper_bound(row, row + last + 1, shifted) - row) - 1;
  return DensityBetweenQuantiles(1.0 / last, row[c], row[c + 1]);
}

}  // namespace

double DensityPerSolidAngle(const ScatterTable& table, double polar, double azimuth) {
  const double* p = table.PolarQuantiles;
  const int last = PolarQuantileCount - 1;
  const double step = 1.0 / last;
  if (!(polar >= 0.0 && polar < p[last] && polar < PolarAngleLimit)) return 0.0;
  const double alpha = AzimuthDensity(table.AzimuthQuantiles[static_cast<int>(polar)], azimuth);
  if (polar < p[1]) {
    // G = 2 asin(sqrt(E s^2)) below E = 1: dE/dG = sin G / (2 s^2) per radian, in percent.
    const double s = CapSineOfTable(table);
    return step / (2.0 * s * s) * alpha;
  }
  const int j = static_cast<int>(std::upper_bound(p + 1, p + last + 1, polar) - p) - 1;
  return DensityBetweenQuantiles(step, p[j], p[j + 1]) * alpha / std::sin(polar * Deg);
}

}  // namespace korvalin::tables
