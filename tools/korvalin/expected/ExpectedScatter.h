// The distribution of the directions a sound library scatters at one incidence,
// derived from what the call does: one of the four grid nodes around the
// incidence is chosen with two nonzero deviates, and that node's table is
// drawn from, run after run, until a direction leaves on the normal's side.
#pragma once

#include <vector>

#include "common/RayFrame.h"
#include "korvalin/expected/AngleGrid.h"
#include "korvalin/expected/ScatterSummary.h"
#include "tables/ScatterTable.h"

namespace korvalin::trace {

// A grid node and the probability that a call at the incidence chooses it.
// Numbers above MaxTableNumber lie beyond the grid: the call is refused.
struct NodeWeight {
  int tableNumber;
  double weight;
};

struct ExpectedScatter {
  std::vector<NodeWeight> nodes;  // the nodes with a weight above zero
  double refusedFraction;         // calls refused, beyond the grid or without a direction
  DirectionHistogram scattered;   // probabilities of the scattered rays, summing to 1
  PolarMoments moments;           // of the scattered rays, weights summing to 1
};

// The probability that a nonzero deviate k / 32767 lies below `fraction`:
// the chance that the selection steps to the next node.
double StepProbability(double fraction);

// The weights of the nodes around an incidence: node (a, b) below the folded
// angles gets (1 - p_theta)(1 - p_phi), the next polar node p_theta (1 - p_phi),
// the next azimuth node (1 - p_theta) p_phi, the diagonal one p_theta p_phi,
// with p = StepProbability(f) of the bilinear fractions f.
std::vector<NodeWeight> NodeWeights(const Direction& incident);

// The probability that all MaxRuns runs of a call fail, when each ends with a
// direction with probability `accepted`.
double ProbabilityAllRunsFail(double accepted);

// The expected distribution at an incidence from a set of 35 tables in TableRow
// order. Each node is enumerated on all of the machine's cores.
ExpectedScatter ExpectedScatterAt(const std::vector<ScatterTable>& tables,
                                  const Direction& incident, const Direction& normal);

}  // namespace korvalin::trace
