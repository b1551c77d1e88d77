// A fine grid over the two angles of a scattered direction in the incident
// ray's frame: the polar angle G from the ray, over [0, 86) degrees, and the
// azimuth alpha, over [0, 360) degrees; beside it one bin for directions along
// the ray, where the azimuth is not defined, and one for G beyond 86 degrees.
//
// Every edge lies EdgeOffset above a round angle. A table can put a point mass
// exactly on a round angle (a flat run of entries, an azimuth row of 40s), and
// the angles recovered from a direction differ from the library's by rounding
// (below 1e-9 degrees); shifted edges keep such a mass inside one cell.
#pragma once

#include <vector>

#include "common/TurnAngles.h"
#include "base/ScatterConstants.h"

namespace korvalin::trace {

constexpr double EdgeOffset = 1e-7;      // degrees
constexpr double AlongRayLimit = 0.001;  // degrees: G below it (plus EdgeOffset) is along the ray
constexpr double PolarCellWidth = 0.25;  // degrees; divides one degree
constexpr int PolarCellsPerDegree = 4;
constexpr int PolarCellCount = static_cast<int>(PolarAngleLimit) * PolarCellsPerDegree;
constexpr double AzimuthCellWidth = 1.0;  // degrees
constexpr int AzimuthCellCount = 360;

// One number per cell, polar cells outermost.
struct AngleGrid {
  std::vector<double> cells = std::vector<double>(PolarCellCount * AzimuthCellCount, 0.0);

  double& at(int polarCell, int azimuthCell) {
    return cells[polarCell * AzimuthCellCount + azimuthCell];
  }
  double at(int polarCell, int azimuthCell) const {
    return cells[polarCell * AzimuthCellCount + azimuthCell];
  }
};

// The grid with its two extra bins: counts of directions, or probabilities.
struct DirectionHistogram {
  AngleGrid grid;
  double alongRay = 0.0;  // G below AlongRayLimit
  double outside = 0.0;   // G at or beyond 86 degrees (plus EdgeOffset)
};

// Lower edge of polar cell p, degrees (cell 0 reaches down to the ray).
inline double PolarCellStart(int polarCell) { return polarCell * PolarCellWidth + EdgeOffset; }
inline double PolarCellCentre(int polarCell) { return (polarCell + 0.5) * PolarCellWidth; }

// G lies within AlongRayLimit of the ray.
inline bool IsAlongRay(double polar) { return polar < AlongRayLimit + EdgeOffset; }

// The polar cell holding G, or -1 when G lies outside [0, 86).
int PolarCellOf(double polar);

// alpha - EdgeOffset wrapped into [0, 360): the azimuth cell is its whole part.
double ShiftedAzimuth(double azimuth);

// The azimuth cell holding alpha, for alpha in [0, 360].
int AzimuthCellOf(double azimuth);

// Sum over the azimuth cells of each polar cell; the along-ray bin joins cell 0.
std::vector<double> PolarMarginal(const DirectionHistogram& histogram);

// Sum of every cell and bin.
double HistogramTotal(const DirectionHistogram& histogram);

// Adds `weight` times `part` to `sum`, bin by bin.
void AddWeighted(DirectionHistogram& sum, const DirectionHistogram& part, double weight);

}  // namespace korvalin::trace
