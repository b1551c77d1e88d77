// Both distributions at one node, exactly, and the figures between them: the
// tables' from every pair of the library's deviates, the target's from the
// model integrated over the same cells.
#pragma once

#include <vector>

#include "korvalin/fidelity/FidelityFigures.h"
#include "korvalin/fidelity/TargetScatter.h"
#include "tables/ScatterTable.h"

namespace korvalin::fidelity {

// What the library draws from one table at its node, as probabilities.
struct TablesScatter {
  ProjectedCells cells;
  std::vector<PolarStep> polar;  // increasing G
};

// The tables' distribution at a node (surface normal +z), on `workers` threads;
// empty when no draw leaves on the normal's side.
TablesScatter TablesScatterAt(const ScatterTable& table, const tables::IncidenceNode& node, int workers);

// True when no direction the table draws at the node can leave below the
// surface, so that what it draws in the ray frame is the same at every such node.
bool DrawsAllAboveSurface(const ScatterTable& table, const tables::IncidenceNode& node);

// True when the surface cuts nothing a table can hold at the node (normal
// incidence), so a model the same at every node gives the same target.
bool HorizonBeyondTable(const tables::IncidenceNode& node);

// The figures between the tables' and the target's distributions; lastEntry is P[100].
FidelityFigures FiguresOf(const TablesScatter& tables, const TargetScatter& target, double lastEntry);

}  // namespace korvalin::fidelity
