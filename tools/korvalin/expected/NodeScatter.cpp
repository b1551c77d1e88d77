#include "korvalin/expected/NodeScatter.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <vector>

#include "korvalin/expected/DrawEnumeration.h"
#include "korvalin/expected/GeneratorPairs.h"

namespace korvalin::trace {
namespace {

// The generator states of one u2 whose direction leaves on the normal's side,
// and their sum of cos^2 alpha.
struct StatesOfDraw {
  double states = 0.0;
  double cosSquared = 0.0;
};

// Adds the states of u2 = second / 32767 with the azimuths [first, last) of a
// row, cell by cell; into polar cell p of the grid unless p is negative.
// About 10^9 steps per node: it reads only what was fixed before the threads
// started and writes only its own thread's sums, so the thread checker, which
// slows it some twenty times, leaves it out.
__attribute__((no_sanitize("thread"))) void CountStatesInRange(
    const RowAzimuths& row, std::size_t first, std::size_t last, int second,
    const std::vector<std::uint32_t>& successorStates, int polarCell, AngleGrid& grid,
    StatesOfDraw& sum) {
  if (first >= last) return;
  const int firstCell = static_cast<int>(row.shifted[first] / AzimuthCellWidth);
  const int lastCell = static_cast<int>(row.shifted[last - 1] / AzimuthCellWidth);
  // Plain pointers: at -O1 the sanitizer builds call operator[] at every step.
  const std::uint32_t* statesAt = successorStates.data();
  const std::uint32_t* multipliedFirst = row.multipliedFirst.data();
  const double* cosSquared = row.cosSquared.data();
  for (int q = firstCell; q <= lastCell; ++q) {
    const std::size_t from = std::max(first, row.cellStart[q]);
    const std::size_t to = std::min(last, row.cellStart[q + 1]);
    std::uint64_t cellStates = 0;
    for (std::size_t i = from; i < to; ++i) {
      const std::uint32_t states = statesAt[PairOffset(multipliedFirst[i], second)];
      cellStates += states;
      sum.cosSquared += states * cosSquared[i];
    }
    sum.states += static_cast<double>(cellStates);
    if (polarCell >= 0) grid.at(polarCell, q) += static_cast<double>(cellStates);
  }
}

// Counts the states of one u2 against every azimuth of its row.
StatesOfDraw CountDrawStates(const PolarDraw& draw, const RowAzimuths& row,
                             const SurfaceInFrame& surface,
                             const std::vector<std::uint32_t>& successorStates,
                             DirectionHistogram& directions) {
  const IndexRanges accepted = AcceptedRanges(surface, draw.polar, row.shifted);
  const int polarCell = IsAlongRay(draw.polar) ? -1 : PolarCellOf(draw.polar);
  StatesOfDraw sum;
  for (int i = 0; i < accepted.count; ++i) {
    const auto [first, last] = accepted.ranges[i];
    CountStatesInRange(row, first, last, draw.second, successorStates, polarCell, directions.grid,
                       sum);
  }
  if (IsAlongRay(draw.polar)) directions.alongRay += sum.states;
  return sum;
}

}  // namespace

NodeScatter EnumerateNodeScatter(const ScatterTable& table, const RayFrame& frame,
                                 const Direction& normal, int workers) {
  const SurfaceInFrame surface = SurfaceOf(frame, normal);
  const std::vector<PolarDraw> draws = PolarDraws(table);
  const std::vector<RowAzimuths> rows = DrawUsedRows(table, draws, workers);
  const std::vector<std::uint32_t> successorStates = SuccessorStates();
  std::vector<StatesOfDraw> perDraw(draws.size());
  std::vector<DirectionHistogram> perWorker(workers);
  ForEachOnThreads(draws.size(), workers, [&](int worker, std::size_t i) {
    perDraw[i] =
        CountDrawStates(draws[i], rows[draws[i].row], surface, successorStates, perWorker[worker]);
  });
  // Counts of states are whole numbers below 2^53: their sums do not depend on the order.
  NodeScatter scatter;
  for (const DirectionHistogram& part : perWorker) AddWeighted(scatter.directions, part, 1.0);
  // The moments are summed draw by draw in order, the same on any number of threads.
  for (std::size_t i = 0; i < draws.size(); ++i) {
    const StatesOfDraw& sum = perDraw[i];
    if (sum.states == 0.0) continue;
    const double sineG = std::sin(draws[i].polar * Deg);
    const double sineSquared = sineG * sineG;
    AddToMoments(scatter.moments, draws[i].polar, sum.states, sineSquared * sum.cosSquared,
                 sineSquared * (sum.states - sum.cosSquared));
    scatter.acceptedStates += sum.states;
  }
  return scatter;
}

}  // namespace korvalin::trace
