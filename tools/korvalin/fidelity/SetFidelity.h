// The figures of every chosen node of a set against a target, the nodes
// shared among the machine's cores. Work that is the same at two nodes is done
// once: a table that several nodes share is enumerated once at normal
// incidence and only its draws the horizon can reach again at each node, and
// a model the same at every node is integrated once and only where the
// horizon reaches again. The figures do not depend on the number of threads.
#pragma once

#include <functional>
#include <vector>

#include "korvalin/fidelity/NodeFidelity.h"
#include "korvalin/tables/models/ScatterModel.h"

namespace korvalin::fidelity {

struct NodeFigures {
  int tableNumber;
  FidelityFigures figures;
};

// Hears of each node once it is measured, with both distributions: of one
// node at a time, in the order the nodes were chosen.
using NodeListener =
    std::function<void(const tables::IncidenceNode& node, const TablesScatter& tables,
                       const TargetScatter& target, const FidelityFigures& figures)>;

// Memory the nodes free stays in the process for the next node, in one heap
// that all threads share: each node takes some 35 to 70 MB, and threads that
// map fresh memory, fault it in page by page and unmap it wait on each other
// in the kernel (the system time falls by half or more). Set once for the
// process, before a set is measured and before its threads start; a no-op
// beyond the GNU C library.
void KeepFreedMemory();

// The figures at the nodes numbered `tableNumbers`, in that order, of the set
// `tables` (35 tables in TableRow order) against `model`, on `workers` threads.
std::vector<NodeFigures> MeasureSetFidelity(const tables::ScatterModel& model,
                                            const std::vector<ScatterTable>& tables,
                                            const std::vector<int>& tableNumbers, int workers,
                                            const NodeListener& listener = nullptr);

// The worst of each figure over the nodes: the largest distances and stray light,
// the largest relative miss of each full width, the largest mass beyond P[100].
struct WorstFigures {
  double totalVariation;
  double strayLight;
  double polarKs;
  double polarW1;
  double fullWidthMiss;  // |tables / target - 1| of either width
  double beyondLastEntry;
  double cut;  // CutOfWholeTarget
};

WorstFigures WorstOf(const std::vector<NodeFigures>& nodes);

// |tables / target - 1| of the larger miss of the two widths; 0 where a width is undefined.
double FullWidthMiss(const FidelityFigures& figures);

}  // namespace korvalin::fidelity
