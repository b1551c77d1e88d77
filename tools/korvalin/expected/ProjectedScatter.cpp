#include "korvalin/expected/ProjectedScatter.h"

#include <algorithm>
#include <cstdint>

#include "korvalin/expected/DrawEnumeration.h"
#include "korvalin/expected/GeneratorPairs.h"

namespace korvalin::trace {
namespace {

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
    const int column = ClampedProjectedIndexOf(-polar * cosine[i]);
    const int cellRow = ClampedProjectedIndexOf(polar * sine[i]);
    cells[ProjectedCellOf(column, cellRow)] += static_cast<double>(states);
  }
  return total;
}

// Blocks of draws counted together: consecutive u2 of one row whose G rises
// by at most MaxBlockRise over at most MaxBlockDraws draws.
constexpr double MaxBlockRise = 0.05;  // degrees
constexpr std::size_t MaxBlockDraws = 256;

// Sums of the successor states over runs of offsets, cyclic mod 2^15.
class StatesWindow {
 public:
  explicit StatesWindow(const std::vector<std::uint32_t>& states) : prefix_(states.size() + 1, 0) {
    for (std::size_t o = 0; o < states.size(); ++o) prefix_[o + 1] = prefix_[o] + states[o];
  }
  // The states of offsets from (k - m) to (k + count - 1 - m), mod 2^15, count <= 2^15.
  std::uint64_t Sum(int k, std::uint32_t m, int count) const {
    const int size = static_cast<int>(prefix_.size()) - 1;
    const int from = PairOffset(m, k);
    const int to = from + count;
    if (to <= size) return prefix_[to] - prefix_[from];
    return prefix_[size] - prefix_[from] + prefix_[to - size];
  }
  std::uint64_t Total() const { return prefix_.back(); }

 private:
  std::vector<std::uint64_t> prefix_;
};

// A run of draws [first, last) of one row with consecutive u2 and G not
// falling, every azimuth accepted at all of them; or one draw on its own.
struct DrawBlock {
  std::size_t first;
  std::size_t last;
  bool allAccepted;
};

bool AcceptsEveryAzimuth(const SurfaceInFrame& surface, const PolarDraw& draw,
                         const RowAzimuths& row) {
  const IndexRanges accepted = AcceptedRanges(surface, draw.polar, row.shifted);
  return accepted.count == 1 && accepted.ranges[0].first == 0 &&
         accepted.ranges[0].second == row.shifted.size();
}

// The draws cut into blocks. The surface accepts every azimuth at G from 0 up
// to where it first cuts one, so a block accepted at its two ends is
// accepted throughout.
std::vector<DrawBlock> BlocksOf(const std::vector<PolarDraw>& draws,
                                const std::vector<RowAzimuths>& rows,
                                const SurfaceInFrame& surface) {
  std::vector<DrawBlock> blocks;
  for (std::size_t d = 0; d < draws.size(); ++d) {
    const bool all = AcceptsEveryAzimuth(surface, draws[d], rows[draws[d].row]);
    if (!blocks.empty()) {
      DrawBlock& block = blocks.back();
      const PolarDraw& start = draws[block.first];
      const PolarDraw& previous = draws[d - 1];
      if (block.allAccepted && all && draws[d].row == start.row &&
          draws[d].second == previous.second + 1 && draws[d].polar >= previous.polar &&
          draws[d].polar - start.polar <= MaxBlockRise && d - block.first < MaxBlockDraws) {
        block.last = d + 1;
        continue;
      }
    }
    blocks.push_back({d, d + 1, all});
  }
  return blocks;
}

// Adds the states of a block of draws, every azimuth accepted, into the
// cells. An azimuth whose cell is the same at the block's lowest and highest
// G has it at every G between (the projected angles scale with G), and its
// states over the block's consecutive u2 are one window of offsets.
__attribute__((no_sanitize("thread"))) void CountBlockInCells(const RowAzimuths& row,
                                                              const PolarDraw* draws, int count,
                                                              const StatesWindow& window,
                                                              const std::uint32_t* statesAt,
                                                              double* cells) {
  const std::uint32_t* multipliedFirst = row.multipliedFirst.data();
  const double* cosine = row.cosine.data();
  const double* sine = row.sine.data();
  const double low = draws[0].polar;
  const double high = draws[count - 1].polar;
  for (std::size_t i = 0; i < row.shifted.size(); ++i) {
    const int cell = ProjectedCellOf(ClampedProjectedIndexOf(-low * cosine[i]),
                                     ClampedProjectedIndexOf(low * sine[i]));
    if (cell == ProjectedCellOf(ClampedProjectedIndexOf(-high * cosine[i]),
                                ClampedProjectedIndexOf(high * sine[i]))) {
      cells[cell] += static_cast<double>(window.Sum(draws[0].second, multipliedFirst[i], count));
      continue;
    }
    for (int d = 0; d < count; ++d) {
      const double polar = draws[d].polar;
      cells[ProjectedCellOf(ClampedProjectedIndexOf(-polar * cosine[i]),
                            ClampedProjectedIndexOf(polar * sine[i]))] +=
          static_cast<double>(statesAt[PairOffset(multipliedFirst[i], draws[d].second)]);
    }
  }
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
  const StatesWindow window(successorStates);
  const std::vector<DrawBlock> blocks = BlocksOf(draws, rows, surface);
  std::vector<double> perDraw(draws.size(), 0.0);
  std::vector<ProjectedCells> perWorker(workers, EmptyProjectedCells());
  ForEachOnThreads(blocks.size(), workers, [&](int worker, std::size_t b) {
    const DrawBlock& block = blocks[b];
    const RowAzimuths& row = rows[draws[block.first].row];
    if (block.allAccepted && block.last - block.first > 1) {
      CountBlockInCells(row, &draws[block.first], static_cast<int>(block.last - block.first),
                        window, successorStates.data(), perWorker[worker].data());
      // Every nonzero u1 with this u2: all states but those of u1 = 0.
      for (std::size_t d = block.first; d < block.last; ++d)
        perDraw[d] = static_cast<double>(
            window.Total() - successorStates[PairOffset(MultipliedFirst(0), draws[d].second)]);
      return;
    }
    for (std::size_t d = block.first; d < block.last; ++d) {
      const IndexRanges accepted = AcceptedRanges(surface, draws[d].polar, row.shifted);
      std::uint64_t states = 0;
      for (int r = 0; r < accepted.count; ++r)
        states += CountStatesInCells(row, accepted.ranges[r].first, accepted.ranges[r].second,
                                     draws[d].second, draws[d].polar, successorStates.data(),
                                     perWorker[worker].data());
      perDraw[d] = static_cast<double>(states);
    }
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
