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
          draws[d].second == previous.second + 1 && draws[d].polar >= previous.polar) {
        block.last = d + 1;
        continue;
      }
    }
    blocks.push_back({d, d + 1, all});
  }
  return blocks;
}

// Azimuths of a block counted by one task: a block holds up to a row's worth
// of draws, so its azimuths are shared among the threads in slices.
constexpr std::size_t AzimuthSlice = 2048;

// One slice of a block's azimuths, counted by one task.
struct BlockSlice {
  std::size_t block;
  std::size_t firstAzimuth;
  std::size_t lastAzimuth;
};

// Every block cut into slices of its row's azimuths.
std::vector<BlockSlice> SlicesOf(const std::vector<DrawBlock>& blocks,
                                 const std::vector<PolarDraw>& draws,
                                 const std::vector<RowAzimuths>& rows) {
  std::vector<BlockSlice> slices;
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    const std::size_t azimuths = rows[draws[blocks[b].first].row].shifted.size();
    for (std::size_t first = 0; first < azimuths; first += AzimuthSlice)
      slices.push_back({b, first, std::min(first + AzimuthSlice, azimuths)});
  }
  return slices;
}

// The cell of the direction at polar angle G along an azimuth of cosine and sine given.
inline int CellAlong(double polar, double cosine, double sine) {
  return ProjectedCellOf(ClampedProjectedIndexOf(-polar * cosine),
                         ClampedProjectedIndexOf(polar * sine));
}

// The first draw after `start` whose cell along an azimuth is not `cell`, the
// cell of draw `start`, where the block's last draw (count - 1) is in another.
// Along an azimuth the column and the row of the cell are each monotone in G
// (the projected angles scale with G), so the draws in one cell are one run:
// the search gallops out from `guess` and halves what is left.
int NextChange(const PolarDraw* draws, int start, int count, int cell, int guess, double cosine,
               double sine) {
  const auto leaves = [&](int d) { return CellAlong(draws[d].polar, cosine, sine) != cell; };
  int stays = start;     // a draw in `cell`
  int left = count - 1;  // a draw past it
  guess = std::min(std::max(guess, start + 1), count - 1);
  if (leaves(guess)) {
    left = guess;
    for (int step = 1; left - step > stays; step *= 2) {
      if (!leaves(left - step)) {
        stays = left - step;
        break;
      }
      left -= step;
    }
  } else {
    stays = guess;
    for (int step = 1; stays + step < left; step *= 2) {
      if (leaves(stays + step)) {
        left = stays + step;
        break;
      }
      stays += step;
    }
  }
  while (left - stays > 1) {
    const int middle = stays + (left - stays) / 2;
    (leaves(middle) ? left : stays) = middle;
  }
  return left;
}

// Where the cell changes along an azimuth: the first draw of each run of one
// cell after the first run.
using CellChanges = std::vector<int>;

// One azimuth of a block of `count` draws of consecutive u2 and G not falling:
// each run of draws in one cell adds its states, one window of offsets.
// `before` holds the changes along the azimuth counted before, close beside
// this one and so mostly at the same draws: the guesses. `after` receives
// this azimuth's.
__attribute__((no_sanitize("thread"))) void CountAzimuthInCells(
    const PolarDraw* draws, int count, double cosine, double sine, std::uint32_t multipliedFirst,
    const StatesWindow& window, const CellChanges& before, CellChanges& after, double* cells) {
  after.clear();
  const int lastCell = CellAlong(draws[count - 1].polar, cosine, sine);
  int start = 0;
  int cell = CellAlong(draws[0].polar, cosine, sine);
  std::size_t guess = 0;
  while (cell != lastCell) {
    while (guess < before.size() && before[guess] <= start) ++guess;
    const int next = NextChange(draws, start, count, cell,
                                guess < before.size() ? before[guess] : start + 1, cosine, sine);
    cells[cell] +=
        static_cast<double>(window.Sum(draws[start].second, multipliedFirst, next - start));
    after.push_back(next);
    start = next;
    cell = CellAlong(draws[start].polar, cosine, sine);
  }
  cells[cell] +=
      static_cast<double>(window.Sum(draws[start].second, multipliedFirst, count - start));
}

// Adds the states of the azimuths [firstAzimuth, lastAzimuth) of a block of
// draws, every azimuth accepted, into the cells.
__attribute__((no_sanitize("thread"))) void CountBlockInCells(
    const RowAzimuths& row, const PolarDraw* draws, int count, std::size_t firstAzimuth,
    std::size_t lastAzimuth, const StatesWindow& window, double* cells) {
  const std::uint32_t* multipliedFirst = row.multipliedFirst.data();
  const double* cosine = row.cosine.data();
  const double* sine = row.sine.data();
  CellChanges before, after;
  for (std::size_t i = firstAzimuth; i < lastAzimuth; ++i) {
    CountAzimuthInCells(draws, count, cosine[i], sine[i], multipliedFirst[i], window, before, after,
                        cells);
    std::swap(before, after);
  }
}

// Rows whose azimuths are sorted and held at once: each takes some 1.2 MB.
constexpr int RowsAtOnce = 8;

// Counts the draws of some rows, `rows` holding those rows' azimuths: the
// states of each draw into `perDraw` (by its index in `draws`), those of each
// cell into the worker's own cells.
void CountDraws(const std::vector<PolarDraw>& draws, const std::vector<RowAzimuths>& rows,
                const SurfaceInFrame& surface, const std::vector<std::uint32_t>& successorStates,
                const StatesWindow& window, int workers, std::vector<double>& perDraw,
                std::vector<ProjectedCells>& perWorker) {
  const std::vector<DrawBlock> blocks = BlocksOf(draws, rows, surface);
  const std::vector<BlockSlice> slices = SlicesOf(blocks, draws, rows);
  ForEachOnThreads(slices.size(), workers, [&](int worker, std::size_t s) {
    const DrawBlock& block = blocks[slices[s].block];
    const RowAzimuths& row = rows[draws[block.first].row];
    const bool wholeBlock = slices[s].firstAzimuth == 0;  // one slice of a block counts its draws
    if (block.allAccepted) {
      CountBlockInCells(row, &draws[block.first], static_cast<int>(block.last - block.first),
                        slices[s].firstAzimuth, slices[s].lastAzimuth, window,
                        perWorker[worker].data());
      // Every nonzero u1 with this u2: all states but those of u1 = 0.
      if (wholeBlock)
        for (std::size_t d = block.first; d < block.last; ++d)
          perDraw[d] = static_cast<double>(
              window.Total() - successorStates[PairOffset(MultipliedFirst(0), draws[d].second)]);
      return;
    }
    if (!wholeBlock) return;  // a draw the surface cuts is counted whole by its first slice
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
}

}  // namespace

ProjectedScatter EnumerateProjectedScatter(const ScatterTable& table, const RayFrame& frame,
                                           const Direction& normal, int workers, double fromPolar) {
  const SurfaceInFrame surface = SurfaceOf(frame, normal);
  std::vector<PolarDraw> draws = PolarDraws(table);
  draws.erase(std::remove_if(draws.begin(), draws.end(),
                             [&](const PolarDraw& draw) { return draw.polar < fromPolar; }),
              draws.end());
  const std::vector<std::uint32_t> successorStates = SuccessorStates();
  const StatesWindow window(successorStates);
  std::vector<double> perDraw(draws.size(), 0.0);
  std::vector<ProjectedCells> perWorker(std::max(workers, 1), EmptyProjectedCells());
  // A few rows at a time: their draws, in order (a block of draws lies in one
  // row), counted with only those rows' azimuths held.
  for (int firstRow = 0; firstRow < AzimuthRowCount; firstRow += RowsAtOnce) {
    std::vector<PolarDraw> some;
    std::vector<std::size_t> indexOf;
    for (std::size_t d = 0; d < draws.size(); ++d)
      if (draws[d].row >= firstRow && draws[d].row < firstRow + RowsAtOnce) {
        some.push_back(draws[d]);
        indexOf.push_back(d);
      }
    if (some.empty()) continue;
    const std::vector<RowAzimuths> rows = DrawUsedRows(table, some, workers);
    std::vector<double> perSome(some.size(), 0.0);
    CountDraws(some, rows, surface, successorStates, window, workers, perSome, perWorker);
    for (std::size_t k = 0; k < some.size(); ++k) perDraw[indexOf[k]] = perSome[k];
  }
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
