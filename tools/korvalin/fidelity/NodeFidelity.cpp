/*
 * Turns one table at one node into what the library draws, as probabilities, and compares that
 * with the model's target. TableStatesAt enumerates every draw, or patches a normal-incidence
 * enumeration where the horizon reaches. TablesScatterOf divides by the accepted states, and
 * FiguresOf computes the distances, widths and tail masses between the two distributions.
 */
#include "korvalin/fidelity/NodeFidelity.h"

namespace korvalin::fidelity {
namespace {

const Direction NormalUp{0.0, 0.0, 1.0};
const tables::IncidenceNode NormalIncidence =
    tables::IncidenceNodeOfNumber(TableNumberOfNode(1, 1));

}  // namespace

trace::ProjectedScatter TableStatesAt(const ScatterTable& table, const tables::IncidenceNode& node,
                                      int workers, const trace::ProjectedScatter* horizonFree) {
  if (!horizonFree) return trace::EnumerateProjectedScatter(table, node.frame, NormalUp, workers);
  const double reach = HorizonDistance(node);
  trace::ProjectedScatter states = *horizonFree;
  // No draw of this table lies as far as the horizon, so the normal-incidence states hold as they
  // are. For example, at theta 60 the reach is 30, and a table whose P[100] is 20 degrees is
  // copied unchanged.
  if (table.PolarQuantiles[PolarQuantileCount - 1] < reach) return states;
  const auto free =
      trace::EnumerateProjectedScatter(table, NormalIncidence.frame, NormalUp, workers, reach);
  // Only draws within the reach are enumerated at both incidences; ReplaceDraws swaps the
  // normal-incidence ones for those the horizon cuts at this node.
  const auto cut = trace::EnumerateProjectedScatter(table, node.frame, NormalUp, workers, reach);
  trace::ReplaceDraws(states, free, cut, reach);
  return states;
}

TablesScatter TablesScatterOf(const trace::ProjectedScatter& states) {
  TablesScatter scatter{EmptyProjectedCells(), {}};
  // Also catches a NaN count; no accepted draw leaves the cells at EmptyProjectedCells and the
  // polar steps empty.
  if (!(states.acceptedStates > 0.0)) return scatter;
  for (int c = 0; c < ProjectedCellCount; ++c)
    scatter.cells[c] = states.cells[c] / states.acceptedStates;
  for (const trace::PolarAtom& atom : states.polar)
    scatter.polar.push_back({atom.polar, atom.states / states.acceptedStates});
  return scatter;
}

// beyondLastEntry is the target's mass of G above lastEntry, which no table entry can reach.
FidelityFigures FiguresOf(const TablesScatter& tables, const TargetScatter& target,
                          double lastEntry) {
  return FidelityFigures{TotalVariation(tables.cells, target.cells),
                         StrayLight(tables.cells, target.cells),
                         PolarKolmogorovSmirnov(tables.polar, target.polar),
                         PolarWasserstein(tables.polar, target.polar),
                         FullWidthsOf(tables.cells),
                         FullWidthsOf(target.cells),
                         1.0 - tables::CumulativeAt(target.polar, lastEntry),
                         target.beyondReach};
}

}  // namespace korvalin::fidelity
