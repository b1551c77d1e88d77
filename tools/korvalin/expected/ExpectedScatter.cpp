/*
 * Computes, by enumeration, the scatter expected for one incidence. NodeWeights spreads the
 * incidence over up to four neighbouring table nodes, using the share of generator values that
 * step to each. EnumerateNodes enumerates every node on the grid. ExpectedScatterAt counts the
 * calls whose every run fails as refused, and mixes the rest into one histogram and one set of
 * moments.
 */
#include "korvalin/expected/ExpectedScatter.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "common/ToolLimits.h"
#include "korvalin/expected/GeneratorPairs.h"
#include "korvalin/expected/NodeScatter.h"
#include "sampling/SelectScatterTable.h"

namespace korvalin::trace {
namespace {

bool IsOnGrid(int tableNumber) { return tableNumber <= MaxTableNumber; }

// The enumerated draws of every node on the grid, node after node, each on
// all of the machine's cores.
std::vector<NodeScatter> EnumerateNodes(const std::vector<ScatterTable>& tables,
                                        const std::vector<NodeWeight>& nodes, const RayFrame& frame,
                                        const Direction& normal) {
  const int workers = MachineCores();
  std::vector<NodeScatter> scatters(nodes.size());
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (!IsOnGrid(nodes[i].tableNumber)) continue;
    scatters[i] = EnumerateNodeScatter(tables[TableRowOfNumber(nodes[i].tableNumber)], frame,
                                       normal, workers);
  }
  return scatters;
}

}  // namespace

// Counts the nonzero generator values whose deviate falls below fraction, so a step happens with
// the generator's discrete probability rather than with fraction itself.
double StepProbability(double fraction) {
  int below = 0;
  for (int k = 1; k <= RandomMax; ++k)
    if (DeviateOf(k) < fraction) ++below;
  return below / static_cast<double>(RandomMax);
}

std::vector<NodeWeight> NodeWeights(const Direction& incident) {
  const auto [a, b, polarFraction, azimuthFraction] =
      LocateNeighbourNodes(FoldIncidenceAngles(incident.l, incident.m, incident.n));
  const double pTheta = StepProbability(polarFraction);
  const double pPhi = StepProbability(azimuthFraction);
  const NodeWeight candidates[] = {
      {TableNumberOfNode(a, b), (1.0 - pTheta) * (1.0 - pPhi)},
      {TableNumberOfNode(a + 1, b), pTheta * (1.0 - pPhi)},
      {TableNumberOfNode(a, b + 1), (1.0 - pTheta) * pPhi},
      {TableNumberOfNode(a + 1, b + 1), pTheta * pPhi},
  };
  std::vector<NodeWeight> nodes;
  // When both step probabilities are 0, only node (a, b) remains, with weight 1.
  for (const NodeWeight& node : candidates)
    if (node.weight > 0.0) nodes.push_back(node);
  return nodes;
}

// Runs are treated as independent, so the chance that a call is refused is (1 - accepted) raised
// to MaxRuns.
double ProbabilityAllRunsFail(double accepted) { return std::pow(1.0 - accepted, MaxRuns); }

ExpectedScatter ExpectedScatterAt(const std::vector<ScatterTable>& tables,
                                  const Direction& incident, const Direction& normal) {
  ExpectedScatter expected{NodeWeights(incident), 0.0, DirectionHistogram{}, PolarMoments{}};
  const bool anyOnGrid =
      std::any_of(expected.nodes.begin(), expected.nodes.end(),
                  [](const NodeWeight& node) { return IsOnGrid(node.tableNumber); });
  // Beyond the grid the frame may not exist (a ray along the y axis), and nothing is drawn.
  if (!anyOnGrid) {
    expected.refusedFraction = 1.0;
    return expected;
  }
  const std::vector<NodeScatter> scatters =
      EnumerateNodes(tables, expected.nodes, MakeRayFrame(incident), normal);
  // The share of calls each node serves with a direction.
  std::vector<double> served(expected.nodes.size(), 0.0);
  for (std::size_t i = 0; i < expected.nodes.size(); ++i) {
    const NodeWeight& node = expected.nodes[i];
    // perRun is the share of generator states the node accepts. A node off the grid serves
    // nothing, so its whole weight goes to refusedFraction.
    const double perRun = scatters[i].acceptedStates / GeneratorStates;
    if (IsOnGrid(node.tableNumber))
      served[i] = node.weight * (1.0 - ProbabilityAllRunsFail(perRun));
    expected.refusedFraction += node.weight - served[i];
  }
  const double scatteredWeight = std::accumulate(served.begin(), served.end(), 0.0);
  for (std::size_t i = 0; i < expected.nodes.size(); ++i) {
    if (!(served[i] > 0.0)) continue;
    // Each accepted state of node i is weighted by served[i] / scatteredWeight / acceptedStates.
    // Each node's part of the mix is therefore its share of the served weight: nodes serving 0.3
    // and 0.1 make up 75% and 25%.
    const double perState = served[i] / scatteredWeight / scatters[i].acceptedStates;
    AddWeighted(expected.scattered, scatters[i].directions, perState);
    AddWeighted(expected.moments, scatters[i].moments, perState);
  }
  return expected;
}

}  // namespace korvalin::trace
