// Both distributions at one node, exactly, and the figures between them: the
// tables' from every pair of the library's deviates, the target's from the
// model integrated over the same cells.
#pragma once

#include <vector>

#include "korvalin/fidelity/FidelityFigures.h"
#include "korvalin/expected/ProjectedScatter.h"
#include "korvalin/fidelity/TargetScatter.h"
#include "tables/ScatterTable.h"

namespace korvalin::fidelity {

// What the library draws from one table at its node, as probabilities.
struct TablesScatter {
  ProjectedCells cells;
  std::vector<PolarStep> polar;  // increasing G
};

// The generator states of every draw of a table at a node (surface normal
// +z), on `workers` threads. `horizonFree` may give the states of the same
// table at normal incidence, where every draw leaves above the surface: only
// the draws the horizon at `node` can reach are enumerated again.
trace::ProjectedScatter TableStatesAt(const ScatterTable& table, const tables::IncidenceNode& node,
                                      int workers,
                                      const trace::ProjectedScatter* horizonFree = nullptr);

// The states as probabilities; empty when no draw leaves on the normal's side.
TablesScatter TablesScatterOf(const trace::ProjectedScatter& states);

// The figures between the tables' and the target's distributions; lastEntry is P[100].
FidelityFigures FiguresOf(const TablesScatter& tables, const TargetScatter& target,
                          double lastEntry);

}  // namespace korvalin::fidelity
