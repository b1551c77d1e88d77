#include "korvalin/fidelity/NodeFidelity.h"

#include "korvalin/expected/ProjectedScatter.h"

namespace korvalin::fidelity {
namespace {

// The angle from the normal to the surface's plane.
constexpr double Horizon = 90.0;
const Direction NormalUp{0.0, 0.0, 1.0};

}  // namespace

TablesScatter TablesScatterAt(const ScatterTable& table, const tables::IncidenceNode& node, int workers) {
  const trace::ProjectedScatter states = trace::EnumerateProjectedScatter(table, node.frame, NormalUp, workers);
  TablesScatter scatter{EmptyProjectedCells(), {}};
  if (!(states.acceptedStates > 0.0)) return scatter;
  for (int c = 0; c < ProjectedCellCount; ++c) scatter.cells[c] = states.cells[c] / states.acceptedStates;
  for (const trace::PolarAtom& atom : states.polar)
    scatter.polar.push_back({atom.polar, atom.states / states.acceptedStates});
  return scatter;
}

bool DrawsAllAboveSurface(const ScatterTable& table, const tables::IncidenceNode& node) {
  return node.theta + table.PolarQuantiles[PolarQuantileCount - 1] < Horizon;
}

bool HorizonBeyondTable(const tables::IncidenceNode& node) { return node.theta + PolarAngleLimit <= Horizon; }

FidelityFigures FiguresOf(const TablesScatter& tables, const TargetScatter& target, double lastEntry) {
  return FidelityFigures{TotalVariation(tables.cells, target.cells),
                         ExcessHalo(tables.cells, target.cells),
                         PolarKolmogorovSmirnov(tables.polar, target.polar),
                         PolarWasserstein(tables.polar, target.polar),
                         FullWidthsOf(tables.cells),
                         FullWidthsOf(target.cells),
                         1.0 - tables::CumulativeAt(target.polar, lastEntry)};
}

}  // namespace korvalin::fidelity
