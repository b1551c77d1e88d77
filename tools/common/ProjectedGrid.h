// Square cells over the projected angles of a scattered direction in the ray
// frame, degrees: x = -G cos alpha toward +a and y = G sin alpha toward +b (as
// `tables show` draws them), a map of where the light goes in which a round
// spot stays round and the area of a cell is the same everywhere. The cells
// cover every direction a table can hold (G below 86).
#pragma once

#include <vector>

#include "base/ScatterConstants.h"

namespace korvalin {

constexpr double ProjectedCellWidth = 0.25;  // degrees
constexpr int ProjectedCellsPerDegree = 4;
constexpr double ProjectedExtent = PolarAngleLimit;  // x and y in [-86, 86)
constexpr int ProjectedCellsPerSide =
    2 * static_cast<int>(ProjectedExtent) * ProjectedCellsPerDegree;
constexpr int ProjectedCellCount = ProjectedCellsPerSide * ProjectedCellsPerSide;

// The column (of x) or row (of y) holding a projected angle in [-86, 86).
inline int ProjectedIndexOf(double angle) {
  return static_cast<int>((angle + ProjectedExtent) * ProjectedCellsPerDegree);
}

// ProjectedIndexOf kept on the grid, for angles that may round onto its edge.
inline int ClampedProjectedIndexOf(double angle) {
  const int index = ProjectedIndexOf(angle);
  return index < 0 ? 0 : index >= ProjectedCellsPerSide ? ProjectedCellsPerSide - 1 : index;
}

// The cell of column i and row j, rows of y outermost.
inline int ProjectedCellOf(int column, int row) { return row * ProjectedCellsPerSide + column; }

// Lower edge of column or row i, degrees.
inline double ProjectedCellStart(int index) { return index * ProjectedCellWidth - ProjectedExtent; }

// A cell belongs to the halo when the target puts less than this share of its
// light in it: the faint light of a map on a logarithmic scale six decades deep.
constexpr double HaloCellShare = 1e-6;

// One number per cell: probabilities or generator states.
using ProjectedCells = std::vector<double>;

inline ProjectedCells EmptyProjectedCells() { return ProjectedCells(ProjectedCellCount, 0.0); }

}  // namespace korvalin
