#include "korvalin/fidelity/SetFidelity.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <optional>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "common/ForEachOnThreads.h"
#include "korvalin/expected/DrawEnumeration.h"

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

// A table that two or more chosen nodes share, enumerated once at normal incidence.
struct SharedStates {
  const ScatterTable* table;
  trace::ProjectedScatter states;
};

// The tables of the chosen nodes that more than one of them uses, each
// enumerated at normal incidence on all the workers.
std::vector<SharedStates> SharedTableStates(const std::vector<ScatterTable>& tables,
                                            const std::vector<int>& tableNumbers, int workers) {
  std::vector<SharedStates> shared;
  for (std::size_t i = 0; i < tableNumbers.size(); ++i) {
    const ScatterTable& table = tables[TableRowOfNumber(tableNumbers[i])];
    const auto same = [&](int number) {
      return SameTable(tables[TableRowOfNumber(number)], table);
    };
    const bool known = std::any_of(shared.begin(), shared.end(), [&](const SharedStates& kept) {
      return SameTable(*kept.table, table);
    });
    if (known || std::none_of(tableNumbers.begin() + i + 1, tableNumbers.end(), same)) continue;
    shared.push_back({&table, trace::EnumerateProjectedScatter(table, NormalIncidence.frame,
                                                               Direction{0.0, 0.0, 1.0}, workers)});
  }
  return shared;
}

// The normal-incidence states of `table` among the shared ones, or null.
const trace::ProjectedScatter* SharedStatesOf(const std::vector<SharedStates>& shared,
                                              const ScatterTable& table) {
  for (const SharedStates& kept : shared)
    if (SameTable(*kept.table, table)) return &kept.states;
  return nullptr;
}

// The threads of one node: the workers shared among the nodes still to start,
// this one included, so that the last nodes of a set take the threads the
// first ones had (one each while there are more nodes than workers).
int ThreadsForNode(int workers, std::size_t nodesToStart) {
  const std::size_t sharing = std::min(static_cast<std::size_t>(workers), nodesToStart);
  return std::max(1, workers / static_cast<int>(std::max<std::size_t>(sharing, 1)));
}

// Both distributions of one node and its figures, as the listener hears them.
struct MeasuredNode {
  tables::IncidenceNode node;
  TablesScatter drawn;
  TargetScatter target;
  FidelityFigures figures;
};

// Hands the measured nodes to the listener in the order of the nodes,
// whichever thread finishes one first, one node at a time.
class InOrderListener {
 public:
  InOrderListener(std::size_t count, const NodeListener& listener)
      : pending_(count), listener_(listener) {}

  // Keeps node `index` until those before it are heard, then hands on every
  // node that is ready; a thread that finds another handing on leaves it its node.
  void Deliver(std::size_t index, MeasuredNode measured) {
    std::unique_lock<std::mutex> lock(mutex_);
    pending_[index] = std::move(measured);
    if (handing_) return;
    handing_ = true;
    while (next_ < pending_.size() && pending_[next_]) {
      const MeasuredNode ready = std::move(*pending_[next_]);
      pending_[next_++].reset();
      lock.unlock();
      listener_(ready.node, ready.drawn, ready.target, ready.figures);
      lock.lock();
    }
    handing_ = false;
  }

 private:
  std::mutex mutex_;
  std::vector<std::optional<MeasuredNode>> pending_;
  std::size_t next_ = 0;
  bool handing_ = false;
  const NodeListener& listener_;
};

}  // namespace

void KeepFreedMemory() {
#ifdef __GLIBC__
  constexpr int Kept = 1 << 30;  // bytes: above what all the nodes in flight hold together
  mallopt(M_MMAP_THRESHOLD, Kept);
  mallopt(M_TRIM_THRESHOLD, Kept);
  // One heap for every thread: a thread's own heap holds at most 64 MB and
  // maps a larger block afresh, then unmaps it, each time.
  mallopt(M_ARENA_MAX, 1);
#endif
}

std::vector<NodeFigures> MeasureSetFidelity(const tables::ScatterModel& model,
                                            const std::vector<ScatterTable>& tables,
                                            const std::vector<int>& tableNumbers, int workers,
                                            const NodeListener& listener) {
  std::optional<TargetScatter> horizonFreeTarget;
  if (model.SameForEveryNode())
    horizonFreeTarget = TargetIntegralsAt(model, NormalIncidence, workers);
  const std::vector<SharedStates> shared = SharedTableStates(tables, tableNumbers, workers);
  const int sideBySide = std::max(1, std::min(workers, static_cast<int>(tableNumbers.size())));
  InOrderListener inOrder(tableNumbers.size(), listener);
  std::vector<NodeFigures> figures(tableNumbers.size());
  // The nodes start in their order: when node i starts, the others before it have.
  ForEachOnThreads(tableNumbers.size(), sideBySide, [&](int, std::size_t i) {
    const int threads = ThreadsForNode(workers, tableNumbers.size() - i);
    const int number = tableNumbers[i];
    const tables::IncidenceNode node = tables::IncidenceNodeOfNumber(number);
    const ScatterTable& table = tables[TableRowOfNumber(number)];
    TablesScatter drawn =
        TablesScatterOf(TableStatesAt(table, node, threads, SharedStatesOf(shared, table)));
    TargetScatter target = NormalisedTarget(
        TargetIntegralsAt(model, node, threads, horizonFreeTarget ? &*horizonFreeTarget : nullptr));
    figures[i] = {number, FiguresOf(drawn, target, table.PolarQuantiles[PolarQuantileCount - 1])};
    if (listener)
      inOrder.Deliver(i, {node, std::move(drawn), std::move(target), figures[i].figures});
  });
  return figures;
}

double FullWidthMiss(const FidelityFigures& figures) {
  return std::max(WidthMiss(figures.tables.alongA, figures.target.alongA),
                  WidthMiss(figures.tables.alongB, figures.target.alongB));
}

WorstFigures WorstOf(const std::vector<NodeFigures>& nodes) {
  WorstFigures worst{0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  for (const NodeFigures& node : nodes) {
    const FidelityFigures& f = node.figures;
    worst.totalVariation = std::max(worst.totalVariation, f.totalVariation);
    worst.strayLight = std::max(worst.strayLight, f.strayLight);
    worst.polarKs = std::max(worst.polarKs, f.polarKs);
    worst.polarW1 = std::max(worst.polarW1, f.polarW1);
    worst.fullWidthMiss = std::max(worst.fullWidthMiss, FullWidthMiss(f));
    worst.beyondLastEntry = std::max(worst.beyondLastEntry, f.beyondLastEntry);
    worst.cut = std::max(worst.cut, CutOfWholeTarget(f));
  }
  return worst;
}

}  // namespace korvalin::fidelity
