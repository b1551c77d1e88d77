/*
 * Builds the fidelity measure that `make --fidelity` runs on a new set. It is two callbacks
 * sharing one FidelityLimits: the first adds the limit options to the make command, and the second
 * measures every node of the set against the model. The second then judges the worst figures by
 * those same limits, so it sees whatever the parsed options left in them.
 */
#include "korvalin/fidelity/MadeSetFidelity.h"

#include <memory>

#include "common/Progress.h"
#include "common/ToolLimits.h"
#include "korvalin/fidelity/FidelityJson.h"
#include "korvalin/fidelity/FidelityLimits.h"
#include "korvalin/fidelity/FidelityReport.h"
#include "korvalin/fidelity/SetFidelity.h"

namespace korvalin::fidelity {

namespace {

tables::MeasuredFidelity MadeSetFidelity(const tables::ScatterModel& model,
                                         const std::vector<ScatterTable>& tables,
                                         const FidelityLimits& limits) {
  std::vector<int> nodes;
  // Every row of the set, in row order, so each of the TableCount tables is measured once at its
  // own node.
  for (int row = 0; row < TableCount; ++row) nodes.push_back(TableNumberOfRow(row));
  // Set before MeasureSetFidelity starts its threads, as KeepFreedMemory requires.
  KeepFreedMemory();
  ProgressBar bar("korvalin tables make: measuring the fidelity of the 35 nodes");
  std::size_t measured = 0;
  // The listener hears one node at a time, in order, so the unguarded ++measured steps the bar
  // from 1 to nodes.size() without a race.
  const std::vector<NodeFigures> figures = MeasureSetFidelity(
      model, tables, nodes, MachineCores(),
      [&](const tables::IncidenceNode&, const TablesScatter&, const TargetScatter&,
          const FidelityFigures&) { bar.Show(++measured, nodes.size()); });
  const WorstFigures worst = WorstOf(figures);
  return {WorstRecord(worst, figures.size()), WorstLine(worst, figures.size()),
          WorstJson(worst, figures.size()), FidelityVerdictOf(worst, limits)};
}

}  // namespace

tables::SetFidelityMeasure MadeSetFidelityMeasure() {
  // Held by shared pointer so that both callbacks keep the same limits after the returned measure
  // is copied or moved.
  const auto limits = std::make_shared<FidelityLimits>();
  return {[limits](CLI::App& make) { return AddFidelityLimits(make, *limits); },
          [limits](const tables::ScatterModel& model, const std::vector<ScatterTable>& tables) {
            return MadeSetFidelity(model, tables, *limits);
          }};
}

}  // namespace korvalin::fidelity
