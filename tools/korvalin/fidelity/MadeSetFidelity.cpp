#include "korvalin/fidelity/MadeSetFidelity.h"

#include <algorithm>
#include <thread>

#include "korvalin/fidelity/FidelityReport.h"
#include "korvalin/fidelity/SetFidelity.h"

namespace korvalin::fidelity {

std::vector<NamedValue> MadeSetFidelity(const tables::ScatterModel& model,
                                        const std::vector<ScatterTable>& tables) {
  std::vector<int> nodes;
  for (int row = 0; row < TableCount; ++row) nodes.push_back(TableNumberOfRow(row));
  const int workers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const std::vector<NodeFigures> figures = MeasureSetFidelity(model, tables, nodes, workers, {});
  return WorstRecord(WorstOf(figures), figures.size());
}

}  // namespace korvalin::fidelity
