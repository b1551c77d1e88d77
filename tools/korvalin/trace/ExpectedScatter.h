// The distribution the tables define for one incidence, as the library serves
// it: one of the four grid nodes around the incidence is chosen with bilinear
// weights, and that node's table is drawn from until a direction leaves on the
// normal's side of the surface.
#pragma once

#include <vector>

#include "sampling/SampleScatterDirection.h"
#include "tables/ScatterTable.h"
#include "korvalin/trace/AngleGrid.h"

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
  AngleGrid scattered;            // cell probabilities of the scattered rays, summing to 1
};

// The bilinear weights of the nodes around an incidence: node (a, b) below the
// folded angles gets (1 - f_theta)(1 - f_phi), the next polar node f_theta (1 - f_phi),
// the next azimuth node (1 - f_theta) f_phi, the diagonal one f_theta f_phi.
std::vector<NodeWeight> NodeWeights(const Direction& incident);

// 1 for the cells whose centre direction leaves on the normal's side, else 0.
AngleGrid AcceptedCells(const Direction& incident, const Direction& normal);

// The expected distribution at an incidence from a set of 35 tables in TableRow order.
ExpectedScatter ExpectedScatterAt(const std::vector<ScatterTable>& tables,
                                  const Direction& incident, const Direction& normal);

}  // namespace korvalin::trace
