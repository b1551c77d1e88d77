// The distribution of the directions one table scatters at one node, exactly
// as the library draws them, over the projected cells (-G cos alpha,
// G sin alpha), and the exact distribution of G: every pair of nonzero
// deviates is enumerated as for the trace (NodeScatter.h), each counted with
// the generator states that draw it.
#pragma once

#include <vector>

#include "common/RayFrame.h"
#include "common/ProjectedGrid.h"
#include "tables/ScatterTable.h"

namespace korvalin::trace {

// One value of G the library draws, from one nonzero u2, and the generator
// states whose run ends with a direction at it.
struct PolarAtom {
  double polar;
  double states;
};

struct ProjectedScatter {
  double acceptedStates = 0.0;                   // of the GeneratorStates a run starts from
  ProjectedCells cells = EmptyProjectedCells();  // accepted states per cell
  std::vector<PolarAtom> polar;                  // by increasing G, atoms without states left out
};

// Enumerates the draws of `table` whose G is at least `fromPolar` for an
// incident ray with frame `frame` on a surface with normal `normal`, on
// `workers` threads.
ProjectedScatter EnumerateProjectedScatter(const ScatterTable& table, const RayFrame& frame,
                                           const Direction& normal, int workers,
                                           double fromPolar = 0.0);

// `whole` with its draws from G = fromPolar on, enumerated apart as
// `replaced`, replaced by `part`: the same draws under another surface.
void ReplaceDraws(ProjectedScatter& whole, const ProjectedScatter& replaced,
                  const ProjectedScatter& part, double fromPolar);

}  // namespace korvalin::trace
