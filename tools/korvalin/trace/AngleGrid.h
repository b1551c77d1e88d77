// A fine grid over the two angles of a scattered direction in the incident
// ray's frame: the polar angle G from the ray, over [0, 86) degrees, and the
// azimuth alpha, over [0, 360) degrees. Each cell lies within one whole degree
// of G, so within one azimuth row of a table.
#pragma once

#include <vector>

#include "common/TurnAngles.h"
#include "host/ScatterConstants.h"

namespace korvalin::trace {

constexpr double PolarCellWidth = 0.25;  // degrees; divides one degree
constexpr int PolarCellsPerDegree = 4;
constexpr int PolarCellCount = static_cast<int>(PolarAngleLimit) * PolarCellsPerDegree;
constexpr double AzimuthCellWidth = 1.0;  // degrees
constexpr int AzimuthCellCount = 360;

// One number per cell, polar cells outermost.
struct AngleGrid {
  std::vector<double> cells = std::vector<double>(PolarCellCount * AzimuthCellCount, 0.0);

  double& at(int polarCell, int azimuthCell) { return cells[polarCell * AzimuthCellCount + azimuthCell]; }
  double at(int polarCell, int azimuthCell) const {
    return cells[polarCell * AzimuthCellCount + azimuthCell];
  }
};

// Lower edge of polar cell p, degrees.
inline double PolarCellStart(int polarCell) { return polarCell * PolarCellWidth; }
inline double PolarCellCentre(int polarCell) { return (polarCell + 0.5) * PolarCellWidth; }
inline double AzimuthCellCentre(int azimuthCell) { return (azimuthCell + 0.5) * AzimuthCellWidth; }

// The polar cell holding G, or -1 when G lies outside [0, 86).
int PolarCellOf(double polar);

// The azimuth cell holding alpha, for alpha in [0, 360).
int AzimuthCellOf(double azimuth);

// Sum over the azimuth cells of each polar cell.
std::vector<double> PolarMarginal(const AngleGrid& grid);

// Sum of every cell.
double GridTotal(const AngleGrid& grid);

}  // namespace korvalin::trace
