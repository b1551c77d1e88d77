/*
 * Maps angles to the cells of the fixed AngleGrid and reduces a grid to one sum per polar cell or
 * to a single total.
 */
#include "korvalin/trace/AngleGrid.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace korvalin::trace {

int PolarCellOf(double polar) {
  // NaN fails this comparison too, so it also yields -1. The min keeps a quotient that rounds up
  // to PolarCellCount for an angle just below the limit in the last cell.
  if (!(polar >= 0.0 && polar < PolarAngleLimit)) return -1;
  return std::min(static_cast<int>(polar / PolarCellWidth), PolarCellCount - 1);
}

int AzimuthCellOf(double azimuth) {
  // floor and the double modulo wrap any azimuth into range: -0.5 floors to -1, and (-1 % 360 +
  // 360) % 360 gives 359; 360.2 gives cell 0.
  const int cell = static_cast<int>(std::floor(azimuth / AzimuthCellWidth));
  return ((cell % AzimuthCellCount) + AzimuthCellCount) % AzimuthCellCount;
}

std::vector<double> PolarMarginal(const AngleGrid& grid) {
  std::vector<double> marginal(PolarCellCount, 0.0);
  for (int p = 0; p < PolarCellCount; ++p)
    for (int q = 0; q < AzimuthCellCount; ++q) marginal[p] += grid.at(p, q);
  return marginal;
}

double GridTotal(const AngleGrid& grid) {
  return std::accumulate(grid.cells.begin(), grid.cells.end(), 0.0);
}

}  // namespace korvalin::trace
