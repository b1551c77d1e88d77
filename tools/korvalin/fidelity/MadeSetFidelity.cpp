#include "korvalin/fidelity/MadeSetFidelity.h"

#include "common/ToolLimits.h"
#include "korvalin/fidelity/FidelityReport.h"
#include "korvalin/fidelity/SetFidelity.h"

namespace korvalin::fidelity {

std::vector<NamedValue> MadeSetFidelity(const tables::ScatterModel& model,
                                        const std::vector<ScatterTable>& tables) {
  std::vector<int> nodes;
  for (int row = 0; row < TableCount; ++row) nodes.push_back(TableNumberOfRow(row));
  KeepFreedMemory();
  const std::vector<NodeFigures> figures =
      MeasureSetFidelity(model, tables, nodes, MachineCores(), {});
  return WorstRecord(WorstOf(figures), figures.size());
}

}  // namespace korvalin::fidelity
