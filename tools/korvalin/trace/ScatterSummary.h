// The figures that describe a distribution of scattered directions: the polar
// angle from the ray (mean, 50th and 90th percentiles) and the azimuthal anisotropy.
#pragma once

#include <optional>
#include <vector>

#include "korvalin/trace/AngleGrid.h"
#include "common/RayFrame.h"

namespace korvalin::trace {

struct ScatterSummary {
  double meanPolar;  // degrees
  double polar50;
  double polar90;
  // sqrt(<(sin G cos alpha)^2> / <(sin G sin alpha)^2>): the spread of the
  // directions along the frame's a axis over their spread along its b axis.
  double anisotropy;
};

// The fraction of calls that were refused.
double RefusedFraction(const std::vector<std::optional<Direction>>& outcomes);

// The angles (G, alpha) of every scattered direction in the incident ray's frame.
std::vector<FrameAngles> ScatteredAngles(const std::vector<std::optional<Direction>>& outcomes,
                                         const RayFrame& frame);

// The figures of traced directions; NaN where there are none.
ScatterSummary SummariseAngles(const std::vector<FrameAngles>& angles);

// The figures of a grid of cell probabilities, taken at the cell centres
// (percentiles linear within a cell); NaN for an empty grid.
ScatterSummary SummariseGrid(const AngleGrid& grid);

}  // namespace korvalin::trace
