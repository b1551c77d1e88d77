#include "korvalin/tables/builder/PolarFit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/ProjectedGrid.h"
#include "common/TurnAngles.h"

namespace korvalin::tables {
namespace {

constexpr int LastEntry = PolarQuantileCount - 1;
constexpr double EntryStep = 1.0 / LastEntry;  // the probability between two entries

// The target's cumulative probability on an even grid of G, read once and then
// at every step of the fit.
constexpr double GridStep = 0.005;  // degrees
// Golden-section steps for one entry: they narrow its interval 10^8 times.
constexpr int GoldenSteps = 40;
const double GoldenRatio = (std::sqrt(5.0) - 1.0) / 2.0;
// The fit stops when a sweep moves no entry by more than this, degrees.
constexpr double SettledMove = 1e-7;
constexpr int MaxSweeps = 200;
// The refit against the halo starts from settled entries and moves only the
// last ones: a few sweeps take them most of the way.
constexpr int MaxHaloSweeps = 8;

struct TargetGrid {
  const CumulativeCurve& curve;
  std::vector<double> cumulative;  // at i GridStep
};

TargetGrid GridOf(const CumulativeCurve& target) {
  TargetGrid grid{target, {}};
  const int points = static_cast<int>(std::ceil(target.knots.back() / GridStep)) + 1;
  for (int i = 0; i < points; ++i) grid.cumulative.push_back(CumulativeAt(target, i * GridStep));
  return grid;
}

// The area between |d| and the axis over a step of width w from d0 to d1,
// linear in between: split where d crosses zero.
double AbsoluteTrapezoid(double d0, double d1, double w) {
  if (d0 * d1 >= 0.0) return 0.5 * (std::fabs(d0) + std::fabs(d1)) * w;
  const double t = d0 / (d0 - d1);
  return 0.5 * (std::fabs(d0) * t + std::fabs(d1) * (1.0 - t)) * w;
}

// F_tables between entries j and j + 1 (p[j] <= G < p[j + 1]): linear, a
// hundredth per pair.
double CumulativeBetweenEntries(const double (&p)[PolarQuantileCount], int j, double polar) {
  return EntryStep * (j + (polar - p[j]) / (p[j + 1] - p[j]));
}

// F_tables at rising G, the same values as DrawnPolarCumulative: between
// entries it walks on from the last pair instead of searching them all. The
// builder's entries never fall (each is fitted between its neighbours), so the
// pair it reaches is the one the search finds.
class RisingDrawnCumulative {
 public:
  explicit RisingDrawnCumulative(const double (&p)[PolarQuantileCount]) : p_(p) {}

  double At(double polar) {
    if (!(polar >= p_[1] && polar < p_[LastEntry])) return DrawnPolarCumulative(p_, polar);
    while (!(polar < p_[j_ + 1])) ++j_;
    return CumulativeBetweenEntries(p_, j_, polar);
  }

 private:
  const double (&p_)[PolarQuantileCount];
  int j_ = 1;  // p[j] <= G < p[j + 1] at the G last asked
};

// The integral of |F_tables - F_target| over [low, high], on the grid points within.
double DistanceOver(const double (&p)[PolarQuantileCount], const TargetGrid& grid, double low,
                    double high) {
  if (!(high > low)) return 0.0;
  RisingDrawnCumulative drawn(p);
  const auto difference = [&](double g, double target) { return drawn.At(g) - target; };
  double previousG = low;
  double previous = difference(low, CumulativeAt(grid.curve, low));
  double sum = 0.0;
  const int last = static_cast<int>(grid.cumulative.size()) - 1;
  for (int i = static_cast<int>(std::floor(low / GridStep)) + 1; i <= last && i * GridStep < high;
       ++i) {
    const double g = i * GridStep;
    const double d = difference(g, grid.cumulative[i]);
    sum += AbsoluteTrapezoid(previous, d, g - previousG);
    previousG = g;
    previous = d;
  }
  return sum + AbsoluteTrapezoid(previous, difference(high, CumulativeAt(grid.curve, high)),
                                 high - previousG);
}

// The range of G over which F_tables depends on entry j, and the values entry j may take.
struct EntryReach {
  double low, high;        // of G
  double lowest, highest;  // of the entry
};

EntryReach ReachOf(const double (&p)[PolarQuantileCount], int j, double end, double largest) {
  if (j == LastEntry) return {p[j - 1], end, p[j - 1], std::min(end, largest)};
  if (j == 1) return {0.0, p[2], 0.0, p[2]};
  return {p[j - 1], p[j + 1], p[j - 1], p[j + 1]};
}

// Moves entry j to where the distance over its reach is least (a golden-section
// search: W1 is convex in each entry, and the halo term only grows as an
// entry moves out); the distance of the move.
double SettleEntry(double (&p)[PolarQuantileCount], int j, const TargetGrid& grid, double largest,
                   const HaloEdge& edge, double haloWeight, const SliceHalo* slices = nullptr,
                   double sliceWeight = 0.0) {
  const EntryReach reach = ReachOf(p, j, grid.curve.knots.back(), largest);
  if (!(reach.highest > reach.lowest)) return 0.0;
  const double before = p[j];
  const auto distanceAt = [&](double value) {
    p[j] = value;
    const double sliceHalo =
        slices ? sliceWeight * SliceHaloExcess(p, *slices, reach.low, reach.high) : 0.0;
    return DistanceOver(p, grid, reach.low, reach.high) +
           haloWeight * ExcessBeyondHaloEdge(p, edge) + sliceHalo;
  };
  double a = reach.lowest;
  double b = reach.highest;
  double x1 = b - GoldenRatio * (b - a);
  double x2 = a + GoldenRatio * (b - a);
  double f1 = distanceAt(x1);
  double f2 = distanceAt(x2);
  for (int step = 0; step < GoldenSteps; ++step) {
    if (f1 <= f2) {
      b = x2, x2 = x1, f2 = f1;
      x1 = b - GoldenRatio * (b - a);
      f1 = distanceAt(x1);
    } else {
      a = x1, x1 = x2, f1 = f2;
      x2 = a + GoldenRatio * (b - a);
      f2 = distanceAt(x2);
    }
  }
  const double found = f1 <= f2 ? x1 : x2;
  // Keep the entry where it was unless the search found a shorter distance.
  p[j] = distanceAt(before) <= std::min(f1, f2) ? before : found;
  return std::fabs(p[j] - before);
}

// The largest |F_tables - F_target| over the grid points: KS of G.
double KolmogorovDistance(const double (&p)[PolarQuantileCount], const TargetGrid& grid) {
  double largest = 0.0;
  for (std::size_t i = 0; i < grid.cumulative.size(); ++i)
    largest =
        std::max(largest, std::fabs(DrawnPolarCumulative(p, i * GridStep) - grid.cumulative[i]));
  return largest;
}

// Sweeps of SettleEntry over entries 1 to lastMoved until none moves.
void SettleEntries(double (&p)[PolarQuantileCount], int firstMoved, int lastMoved,
                   const TargetGrid& grid, double largest, const HaloEdge& edge, double haloWeight,
                   const SliceHalo* slices, double sliceWeight, int sweeps) {
  for (int sweep = 0; sweep < sweeps; ++sweep) {
    double moved = 0.0;
    for (int j = firstMoved; j <= lastMoved; ++j)
      moved =
          std::max(moved, SettleEntry(p, j, grid, largest, edge, haloWeight, slices, sliceWeight));
    if (moved < SettledMove) break;
  }
}

}  // namespace

double SliceHaloExcess(const double (&quantiles)[PolarQuantileCount], const SliceHalo& slices,
                       double low, double high) {
  const int count = static_cast<int>(slices.haloShare.size());
  const int first = std::max(0, static_cast<int>(std::floor(low / slices.width)));
  const int last = std::min(count - 1, static_cast<int>(std::floor(high / slices.width)));
  double sum = 0.0;
  for (int s = first; s <= last; ++s) {
    if (!(slices.haloShare[s] > 0.0)) continue;
    const double drawn = DrawnPolarCumulative(quantiles, (s + 1) * slices.width) -
                         DrawnPolarCumulative(quantiles, s * slices.width);
    sum += slices.haloShare[s] * std::max(0.0, drawn - slices.targetShare[s]);
  }
  return sum;
}

double DrawnPolarCumulative(const double (&p)[PolarQuantileCount], double polar) {
  if (!(polar > 0.0)) return 0.0;
  if (!(polar < p[LastEntry])) return 1.0;
  if (polar < p[1]) {
    const double s = std::sin(0.5 * p[1] * Deg);
    const double h = std::sin(0.5 * polar * Deg);
    return EntryStep * (h * h) / (s * s);
  }
  const int j = static_cast<int>(std::upper_bound(p + 1, p + LastEntry + 1, polar) - p) - 1;
  return CumulativeBetweenEntries(p, j, polar);
}

double PolarWasserstein(const double (&quantiles)[PolarQuantileCount],
                        const CumulativeCurve& target) {
  const TargetGrid grid = GridOf(target);
  const double end = std::max(target.knots.back(), quantiles[LastEntry]);
  return DistanceOver(quantiles, grid, 0.0, end);
}

double ExcessBeyondHaloEdge(const double (&quantiles)[PolarQuantileCount], const HaloEdge& edge) {
  if (!edge.holds) return 0.0;
  return std::max(0.0, edge.probability - DrawnPolarCumulative(quantiles, edge.polar));
}

double PolarFitDistance(const double (&quantiles)[PolarQuantileCount],
                        const CumulativeCurve& target, double haloWeight) {
  return PolarWasserstein(quantiles, target) +
         haloWeight * ExcessBeyondHaloEdge(quantiles, HaloEdgeOf(target));
}

HaloEdge HaloEdgeOf(const CumulativeCurve& target) {
  for (std::size_t k = target.knots.size(); k-- > 1;) {
    const double polar = target.knots[k];
    const double share =
        target.density[k] * ProjectedCellWidth * ProjectedCellWidth / (FullTurn * Deg * polar);
    if (share >= HaloCellShare) return HaloEdge{true, polar, target.cumulative[k]};
  }
  return HaloEdge{false, 0.0, 0.0};
}

bool EndsAbruptly(const CumulativeCurve& target) {
  // The last knot with light; the knots after it, if any, hold none.
  const auto lit = std::find_if(target.density.rbegin(), target.density.rend(),
                                [](double density) { return density > 0.0; });
  if (lit == target.density.rend()) return false;
  const double end = target.knots[target.density.rend() - lit - 1];
  return end < PolarAngleLimit && *lit >= AbruptEndRatio * DensityAt(target, end - AbruptEndSpan);
}

void FitPolarEntries(const CumulativeCurve& target, double largest, double haloWeight,
                     double (&quantiles)[PolarQuantileCount]) {
  const int lastMoved = EndsAbruptly(target) ? LastEntry - 1 : LastEntry;
  SettleEntries(quantiles, 1, lastMoved, GridOf(target), largest, HaloEdgeOf(target), haloWeight,
                nullptr, 0.0, MaxSweeps);
}

void LowerSliceHalo(const CumulativeCurve& target, double largest, double haloWeight,
                    const SliceHalo& slices, double (&quantiles)[PolarQuantileCount]) {
  const TargetGrid grid = GridOf(target);
  const HaloEdge edge = HaloEdgeOf(target);
  const int lastMoved = EndsAbruptly(target) ? LastEntry - 1 : LastEntry;
  const auto w1Of = [&](const double(&p)[PolarQuantileCount]) {
    return DistanceOver(p, grid, 0.0, std::max(grid.curve.knots.back(), p[LastEntry]));
  };
  const double w1Limit = (1.0 + PolarFigureBudget) * w1Of(quantiles);
  const double ksLimit = (1.0 + PolarFigureBudget) * KolmogorovDistance(quantiles, grid);
  const double end = std::max(grid.curve.knots.back(), quantiles[LastEntry]);
  double least = SliceHaloExcess(quantiles, slices, 0.0, end);
  double trial[PolarQuantileCount];
  for (const double weight : SliceHaloWeights) {
    std::copy(quantiles, quantiles + PolarQuantileCount, trial);
    SettleEntries(trial, FirstEntryMovedForHalo, lastMoved, grid, largest, edge, haloWeight,
                  &slices, weight, MaxHaloSweeps);
    const double halo = SliceHaloExcess(trial, slices, 0.0, end);
    // A heavier weight that no longer lowers the halo, or costs too much, ends the search.
    if (!(halo < least) || w1Of(trial) > w1Limit || KolmogorovDistance(trial, grid) > ksLimit)
      break;
    least = halo;
    std::copy(trial, trial + PolarQuantileCount, quantiles);
  }
}

}  // namespace korvalin::tables
