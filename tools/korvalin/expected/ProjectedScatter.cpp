#include "korvalin/expected/ProjectedScatter.h"

#include <algorithm>
#include <cstdint>

#include "korvalin/expected/DrawEnumeration.h"
#include "korvalin/expected/GeneratorPairs.h"

namespace korvalin::trace {
namespace {

// The column or row of a projected angle, kept on the grid.
int ClampedIndexOf(double angle) {
  return std::clamp(ProjectedIndexOf(angle), 0, ProjectedCellsPerSide - 1);
}

// Adds the states of u2 = second / 32767 at polar angle G with the azimuths
// [first, last) of a row into the cells; their sum. About 10^9 steps per
// node: it reads only what was fixed before the threads started and writes
// only its own thread's cells, so the thread checker leaves it out.
__attribute__((no_sanitize("thread"))) std::uint64_t CountStatesInCells(
    const RowAzimuths& row, std::size_t first, std::size_t last, int second, double polar,
    const std::uint32_t* statesAt, double* cells) {
  // Plain pointers: at -O1 the sanitizer builds call operator[] at every step.
  const std::uint32_t* multipliedFirst = row.multipliedFirst.data();
  const double* cosine = row.cosine.data();
  const double* sine = row.sine.data();
  std::uint64_t total = 0;
  for (std::size_t i = first; i < last; ++i) {
    const std::uint32_t states = statesAt[PairOffset(multipliedFirst[i], second)];
    total += states;
    const int column = ClampedIndexOf(-polar * cosine[i]);
    const int cellRow = ClampedIndexOf(polar * sine[i]);
    cells[ProjectedCellOf(column, cellRow)] += static_cast<double>(states);
  }
  return total;
}

}  // namespace

ProjectedScatter EnumerateProjectedScatter(const ScatterTable& table, const RayFrame& frame,
                                           const Direction& normal, int workers, double fromPolar) {
  const SurfaceInFrame surface = SurfaceOf(frame, normal);
  std::vector<PolarDraw> draws = PolarDraws(table);
  draws.erase(std::remove_if(draws.begin(), draws.end(),
                             [&](const PolarDraw& draw) { return draw.polar < fromPolar; }),
              draws.end());
  const std::vector<RowAzimuths> rows = DrawUsedRows(table, draws, workers);
  const std::vector<std::uint32_t> successorStates = SuccessorStates();
  std::vector<double> perDraw(draws.size(), 0.0);
  std::vector<ProjectedCells> perWorker(workers, EmptyProjectedCells());
  ForEachOnThreads(draws.size(), workers, [&](int worker, std::size_t i) {
    const PolarDraw& draw = draws[i];
    const RowAzimuths& row = rows[draw.row];
    const IndexRanges accepted = AcceptedRanges(surface, draw.polar, row.shifted);
    std::uint64_t states = 0;
    for (int r = 0; r < accepted.count; ++r)
      states += CountStatesInCells(row, accepted.ranges[r].first, accepted.ranges[r].second,
                                   draw.second, draw.polar, successorStates.data(),
                                   perWorker[worker].data());
    perDraw[i] = static_cast<double>(states);
  });
  // Counts of states are whole numbers below 2^53: their sums do not depend on the order.
  ProjectedScatter scatter;
  for (const ProjectedCells& part : perWorker)
    for (int c = 0; c < ProjectedCellCount; ++c) scatter.cells[c] += part[c];
  for (std::size_t i = 0; i < draws.size(); ++i) {
    if (perDraw[i] == 0.0) continue;
    scatter.polar.push_back({draws[i].polar, perDraw[i]});
    scatter.acceptedStates += perDraw[i];
  }
  std::stable_sort(scatter.polar.begin(), scatter.polar.end(),
                   [](const PolarAtom& x, const PolarAtom& y) { return x.polar < y.polar; });
  return scatter;
}

void ReplaceDraws(ProjectedScatter& whole, const ProjectedScatter& replaced,
                  const ProjectedScatter& part, double fromPolar) {
  for (int c = 0; c < ProjectedCellCount; ++c) whole.cells[c] += part.cells[c] - replaced.cells[c];
  whole.acceptedStates += part.acceptedStates - replaced.acceptedStates;
  std::vector<PolarAtom> polar;
  for (const PolarAtom& atom : whole.polar)
    if (atom.polar < fromPolar) polar.push_back(atom);
  polar.insert(polar.end(), part.polar.begin(), part.polar.end());
  std::stable_sort(polar.begin(), polar.end(),
                   [](const PolarAtom& x, const PolarAtom& y) { return x.polar < y.polar; });
  whole.polar = std::move(polar);
}

}  // namespace korvalin::trace
