#include "korvalin/fidelity/SetFidelity.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace korvalin::fidelity {
namespace {

const tables::IncidenceNode NormalIncidence =
    tables::IncidenceNodeOfNumber(TableNumberOfNode(1, 1));

bool SameTable(const ScatterTable& a, const ScatterTable& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// The relative miss of one width; 0 where either is undefined.
double WidthMiss(double tables, double target) {
  if (!(target > 0.0) || !std::isfinite(tables)) return 0.0;
  return std::fabs(tables / target - 1.0);
}

// The table enumerated at normal incidence, kept for the next node that shares it.
struct KeptStates {
  const ScatterTable* table = nullptr;
  trace::ProjectedScatter states;
};

}  // namespace

std::vector<NodeFigures> MeasureSetFidelity(const tables::ScatterModel& model,
                                            const std::vector<ScatterTable>& tables,
                                            const std::vector<int>& tableNumbers, int workers,
                                            const NodeListener& listener) {
  std::optional<TargetScatter> horizonFreeTarget;
  if (model.SameForEveryNode())
    horizonFreeTarget = TargetIntegralsAt(model, NormalIncidence, workers);
  KeptStates kept;
  std::vector<NodeFigures> figures;
  for (const int number : tableNumbers) {
    const tables::IncidenceNode node = tables::IncidenceNodeOfNumber(number);
    const ScatterTable& table = tables[TableRowOfNumber(number)];
    if (!kept.table || !SameTable(*kept.table, table))
      kept = {&table, trace::EnumerateProjectedScatter(table, NormalIncidence.frame,
                                                       Direction{0.0, 0.0, 1.0}, workers)};
    const TablesScatter drawn = TablesScatterOf(TableStatesAt(table, node, workers, &kept.states));
    const TargetScatter target = NormalisedTarget(
        TargetIntegralsAt(model, node, workers, horizonFreeTarget ? &*horizonFreeTarget : nullptr));
    figures.push_back(
        {number, FiguresOf(drawn, target, table.PolarQuantiles[PolarQuantileCount - 1])});
    if (listener) listener(node, drawn, target, figures.back().figures);
  }
  return figures;
}

double FullWidthMiss(const FidelityFigures& figures) {
  return std::max(WidthMiss(figures.tables.alongA, figures.target.alongA),
                  WidthMiss(figures.tables.alongB, figures.target.alongB));
}

WorstFigures WorstOf(const std::vector<NodeFigures>& nodes) {
  WorstFigures worst{0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  for (const NodeFigures& node : nodes) {
    const FidelityFigures& f = node.figures;
    worst.totalVariation = std::max(worst.totalVariation, f.totalVariation);
    worst.excessHalo = std::max(worst.excessHalo, f.excessHalo);
    worst.polarKs = std::max(worst.polarKs, f.polarKs);
    worst.polarW1 = std::max(worst.polarW1, f.polarW1);
    worst.fullWidthMiss = std::max(worst.fullWidthMiss, FullWidthMiss(f));
    worst.beyondLastEntry = std::max(worst.beyondLastEntry, f.beyondLastEntry);
  }
  return worst;
}

}  // namespace korvalin::fidelity
