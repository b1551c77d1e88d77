/*
 * Maps angles to cells of the grid and adds histograms up. The cell lookups subtract EdgeOffset
 * first, so every cell's lower edge sits just above a round angle. The marginal, the total and the
 * weighted sum walk the flat cell vector in its polar-major order.
 */
#include "korvalin/expected/AngleGrid.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace korvalin::trace {

int PolarCellOf(double polar) {
  const double shifted = polar - EdgeOffset;
  // The negated tests also refuse a NaN G. A G in [0, EdgeOffset) gives a slightly negative
  // shifted value whose floor is -1, and the clamp lifts it into cell 0.
  if (!(shifted < PolarAngleLimit) || !(polar >= 0.0)) return -1;
  return std::clamp(static_cast<int>(std::floor(shifted / PolarCellWidth)), 0, PolarCellCount - 1);
}

double ShiftedAzimuth(double azimuth) {
  const double shifted = azimuth - EdgeOffset;
  if (shifted < 0.0) return shifted + FullTurn;
  if (shifted >= FullTurn) return shifted - FullTurn;
  return shifted;
}

int AzimuthCellOf(double azimuth) {
  const int cell = static_cast<int>(std::floor(ShiftedAzimuth(azimuth) / AzimuthCellWidth));
  return std::clamp(cell, 0, AzimuthCellCount - 1);
}

std::vector<double> PolarMarginal(const DirectionHistogram& histogram) {
  std::vector<double> marginal(PolarCellCount, 0.0);
  for (int p = 0; p < PolarCellCount; ++p)
    for (int q = 0; q < AzimuthCellCount; ++q) marginal[p] += histogram.grid.at(p, q);
  marginal[0] += histogram.alongRay;
  return marginal;
}

double HistogramTotal(const DirectionHistogram& histogram) {
  const std::vector<double>& cells = histogram.grid.cells;
  return std::accumulate(cells.begin(), cells.end(), 0.0) + histogram.alongRay + histogram.outside;
}

void AddWeighted(DirectionHistogram& sum, const DirectionHistogram& part, double weight) {
  for (std::size_t i = 0; i < sum.grid.cells.size(); ++i)
    sum.grid.cells[i] += weight * part.grid.cells[i];
  sum.alongRay += weight * part.alongRay;
  sum.outside += weight * part.outside;
}

}  // namespace korvalin::trace
