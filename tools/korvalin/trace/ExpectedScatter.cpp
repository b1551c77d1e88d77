#include "korvalin/trace/ExpectedScatter.h"

#include <algorithm>
#include <cmath>

#include "sampling/SelectScatterTable.h"
#include "common/RayFrame.h"
#include "korvalin/trace/TableDistribution.h"

namespace korvalin::trace {
namespace {

bool IsOnGrid(int tableNumber) { return tableNumber <= MaxTableNumber; }

// The probability that every one of the library's runs of draws fails to leave
// on the normal's side, when each leaves with probability `accepted`.
double ProbabilityAllRunsFail(double accepted) { return std::pow(1.0 - accepted, MaxRuns); }

// Adds `weight` times the grid to `sum`, cell by cell.
void AddWeighted(AngleGrid& sum, const AngleGrid& grid, double weight) {
  for (std::size_t i = 0; i < sum.cells.size(); ++i) sum.cells[i] += weight * grid.cells[i];
}

// The cells of a table's grid that leave on the normal's side; the rest are zero.
AngleGrid Masked(AngleGrid grid, const AngleGrid& accepted) {
  for (std::size_t i = 0; i < grid.cells.size(); ++i) grid.cells[i] *= accepted.cells[i];
  return grid;
}

}  // namespace

std::vector<NodeWeight> NodeWeights(const Direction& incident) {
  const auto [a, b, polarFraction, azimuthFraction] =
      LocateNeighbourNodes(FoldIncidenceAngles(incident.l, incident.m, incident.n));

  const NodeWeight candidates[] = {
      {TableNumberOfNode(a, b), (1.0 - polarFraction) * (1.0 - azimuthFraction)},
      {TableNumberOfNode(a + 1, b), polarFraction * (1.0 - azimuthFraction)},
      {TableNumberOfNode(a, b + 1), (1.0 - polarFraction) * azimuthFraction},
      {TableNumberOfNode(a + 1, b + 1), polarFraction * azimuthFraction},
  };
  std::vector<NodeWeight> nodes;
  for (const NodeWeight& node : candidates)
    if (node.weight > 0.0) nodes.push_back(node);
  return nodes;
}

AngleGrid AcceptedCells(const Direction& incident, const Direction& normal) {
  const RayFrame frame = MakeRayFrame(incident);
  AngleGrid accepted;
  for (int p = 0; p < PolarCellCount; ++p)
    for (int q = 0; q < AzimuthCellCount; ++q) {
      const Direction d = DirectionInFrame(frame, PolarCellCentre(p), AzimuthCellCentre(q));
      accepted.at(p, q) = Dot(d, normal) >= 0.0 ? 1.0 : 0.0;
    }
  return accepted;
}

ExpectedScatter ExpectedScatterAt(const std::vector<ScatterTable>& tables,
                                  const Direction& incident, const Direction& normal) {
  ExpectedScatter expected{NodeWeights(incident), 0.0, AngleGrid{}};
  const bool anyOnGrid = std::any_of(expected.nodes.begin(), expected.nodes.end(),
                                     [](const NodeWeight& node) { return IsOnGrid(node.tableNumber); });
  // Beyond the grid the frame may not exist (a ray along the y axis), and no cell is used.
  const AngleGrid accepted = anyOnGrid ? AcceptedCells(incident, normal) : AngleGrid{};
  double scatteredWeight = 0.0;
  for (const NodeWeight& node : expected.nodes) {
    if (!IsOnGrid(node.tableNumber)) {
      expected.refusedFraction += node.weight;
      continue;
    }
    const AngleGrid leaving =
        Masked(TableCellProbabilities(tables[TableRowOfNumber(node.tableNumber)]), accepted);
    const double leavingFraction = GridTotal(leaving);
    const double refused = node.weight * ProbabilityAllRunsFail(leavingFraction);
    expected.refusedFraction += refused;
    if (leavingFraction > 0.0)
      AddWeighted(expected.scattered, leaving, (node.weight - refused) / leavingFraction);
    scatteredWeight += node.weight - refused;
  }
  if (scatteredWeight > 0.0)
    for (double& cell : expected.scattered.cells) cell /= scatteredWeight;
  return expected;
}

}  // namespace korvalin::trace
