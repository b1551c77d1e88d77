#include "korvalin/expected/NodeScatter.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cmath>
#include <thread>
#include <utility>
#include <vector>

#include "korvalin/expected/GeneratorPairs.h"
#include "sampling/SampleScatterDirection.h"

namespace korvalin::trace {
namespace {

// The azimuth in [0, 360] of a direction the library builds at alpha: the
// angle of (cos alpha, sin alpha), which is alpha wrapped by any number of turns.
double WrappedAzimuth(double azimuth) {
  const double wrapped = std::atan2(std::sin(azimuth * Deg), std::cos(azimuth * Deg)) * InverseDeg;
  return wrapped < 0.0 ? wrapped + FullTurn : wrapped;
}

// The azimuths row h gives at every nonzero u1, as shifted azimuths (the
// trace's cell is their whole part), sorted, each with 214013 k1 mod 2^15 of
// its generator value and its cos^2 alpha.
struct RowAzimuths {
  std::vector<double> shifted;
  std::vector<std::uint32_t> multipliedFirst;
  std::vector<double> cosSquared;
  std::array<std::size_t, AzimuthCellCount + 1> cellStart;  // first index in cell q
};

RowAzimuths DrawRowAzimuths(const float* row) {
  struct Draw {
    double shifted;
    int first;
    double cosSquared;
  };
  std::vector<Draw> draws;
  draws.reserve(RandomMax);
  for (int k = 1; k <= RandomMax; ++k) {
    const double azimuth = AzimuthAt(360.0 * DeviateOf(k), row);
    const double cosine = std::cos(azimuth * Deg);
    draws.push_back({ShiftedAzimuth(WrappedAzimuth(azimuth)), k, cosine * cosine});
  }
  // Ties in azimuth keep the order of k1, so that the sums over a cell run the same way every time.
  std::stable_sort(draws.begin(), draws.end(),
                   [](const Draw& x, const Draw& y) { return x.shifted < y.shifted; });
  RowAzimuths azimuths;
  for (const Draw& draw : draws) {
    azimuths.shifted.push_back(draw.shifted);
    azimuths.multipliedFirst.push_back(MultipliedFirst(draw.first));
    azimuths.cosSquared.push_back(draw.cosSquared);
  }
  for (int q = 0; q <= AzimuthCellCount; ++q)
    azimuths.cellStart[q] = static_cast<std::size_t>(
        std::lower_bound(azimuths.shifted.begin(), azimuths.shifted.end(), q * AzimuthCellWidth) -
        azimuths.shifted.begin());
  return azimuths;
}

// The surface in the frame: for a direction at (G, alpha),
// d . normal = cos G kN + sin G rho cos(alpha - psi), with kN = k . normal,
// and rho cos psi = -sx (a . normal), rho sin psi = sy (b . normal).
struct SurfaceInFrame {
  double kN;
  double rho;
  double psi;  // degrees
};

SurfaceInFrame SurfaceOf(const RayFrame& frame, const Direction& normal) {
  const double alongA = -frame.signs.sx * Dot(frame.a, normal);
  const double alongB = frame.signs.sy * Dot(frame.b, normal);
  return {Dot(frame.k, normal), std::hypot(alongA, alongB), std::atan2(alongB, alongA) * InverseDeg};
}

// The shifted azimuths that leave on the normal's side at G: none, all, or
// the closed arc [low, high] of cos(alpha - psi) >= c, high up to 720.
struct AcceptedArc {
  enum Kind { None, All, Arc } kind;
  double low;
  double high;
};

AcceptedArc ArcAbove(const SurfaceInFrame& surface, double polar) {
  const double across = std::sin(polar * Deg) * surface.rho;
  const double along = std::cos(polar * Deg) * surface.kN;
  if (!(across > 0.0)) return {along >= 0.0 ? AcceptedArc::All : AcceptedArc::None, 0.0, 0.0};
  const double c = -along / across;
  if (c <= -1.0) return {AcceptedArc::All, 0.0, 0.0};
  if (c > 1.0) return {AcceptedArc::None, 0.0, 0.0};
  const double halfWidth = std::acos(c) * InverseDeg;
  const double low = std::fmod(surface.psi - halfWidth - EdgeOffset + 2.0 * FullTurn, FullTurn);
  return {AcceptedArc::Arc, low, low + 2.0 * halfWidth};
}

// Index ranges [first, last) of a row's sorted shifted azimuths: one or two.
struct IndexRanges {
  int count = 0;
  std::array<std::pair<std::size_t, std::size_t>, 2> ranges{};
};

IndexRanges RangesInArc(const AcceptedArc& arc, const std::vector<double>& shifted) {
  const auto from = [&](double v) {
    return static_cast<std::size_t>(std::lower_bound(shifted.begin(), shifted.end(), v) - shifted.begin());
  };
  const auto through = [&](double v) {
    return static_cast<std::size_t>(std::upper_bound(shifted.begin(), shifted.end(), v) - shifted.begin());
  };
  IndexRanges indices;
  if (arc.kind == AcceptedArc::None) return indices;
  if (arc.kind == AcceptedArc::All) {
    indices.count = 1;
    indices.ranges[0] = {0, shifted.size()};
  } else if (arc.high < FullTurn) {
    indices.count = 1;
    indices.ranges[0] = {from(arc.low), through(arc.high)};
  } else {  // wrapped past 360
    indices.count = 2;
    indices.ranges[0] = {from(arc.low), shifted.size()};
    indices.ranges[1] = {0, through(arc.high - FullTurn)};
  }
  return indices;
}

// Runs task(worker, i) once for each i in [0, count) on `workers` threads,
// worker being the thread's own number.
template <class Task>
void ForEachOnThreads(std::size_t count, int workers, const Task& task) {
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> threads;
  for (int worker = 0; worker < workers; ++worker)
    threads.emplace_back([&, worker] {
      for (std::size_t i = next++; i < count; i = next++) task(worker, i);
    });
  for (std::thread& thread : threads) thread.join();
}

// One nonzero u2 = second / 32767 whose G has an azimuth row.
struct PolarDraw {
  int second;
  double polar;
  int row;  // the whole degree of G
};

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
__attribute__((no_sanitize("thread"))) void CountStatesInRange(const RowAzimuths& row, std::size_t first, std::size_t last, int second,
                        const std::vector<std::uint32_t>& successorStates, int polarCell,
                        AngleGrid& grid, StatesOfDraw& sum) {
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
  const IndexRanges accepted = RangesInArc(ArcAbove(surface, draw.polar), row.shifted);
  const int polarCell = IsAlongRay(draw.polar) ? -1 : PolarCellOf(draw.polar);
  StatesOfDraw sum;
  for (int i = 0; i < accepted.count; ++i) {
    const auto [first, last] = accepted.ranges[i];
    CountStatesInRange(row, first, last, draw.second, successorStates, polarCell, directions.grid, sum);
  }
  if (IsAlongRay(draw.polar)) directions.alongRay += sum.states;
  return sum;
}

// The polar angle of every nonzero u2 in order; angles the library has no row
// for (negative, NaN, 86 or more) start a new run and are left out.
std::vector<PolarDraw> PolarDraws(const ScatterTable& table) {
  std::vector<PolarDraw> draws;
  const double capSine = CapSineOf(table);
  for (int k = 1; k <= RandomMax; ++k) {
    const double polar = PolarAngleAt(100.0 * DeviateOf(k), table.PolarQuantiles, capSine);
    if (!(polar >= 0.0 && polar < PolarAngleLimit)) continue;
    draws.push_back({k, polar, static_cast<int>(std::floor(polar))});
  }
  return draws;
}

// The azimuths of every row some draw of G falls in, each sorted on its own thread.
std::vector<RowAzimuths> DrawUsedRows(const ScatterTable& table, const std::vector<PolarDraw>& draws,
                                      int workers) {
  std::vector<int> used;
  for (const PolarDraw& draw : draws)
    if (used.empty() || used.back() != draw.row) used.push_back(draw.row);
  std::sort(used.begin(), used.end());
  used.erase(std::unique(used.begin(), used.end()), used.end());
  std::vector<RowAzimuths> rows(AzimuthRowCount);
  ForEachOnThreads(used.size(), workers, [&](int, std::size_t i) {
    rows[used[i]] = DrawRowAzimuths(table.AzimuthQuantiles[used[i]]);
  });
  return rows;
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
    perDraw[i] = CountDrawStates(draws[i], rows[draws[i].row], surface, successorStates, perWorker[worker]);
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
