#include "korvalin/fidelity/FidelityFigures.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvalin::fidelity {
namespace {

using tables::CumulativeAt;
using tables::CumulativeCurve;
using tables::DensityAt;

// The integral of F - c over [a, a + s], for F(a + t) = fa + da t + slope t^2 / 2.
double RiseAbove(double fa, double c, double da, double slope, double s) {
  return (fa - c) * s + da * s * s / 2.0 + slope * s * s * s / 6.0;
}

// The integral of |c - F| over [a, b], within which F is the integral of a
// density linear from da to db.
double DistanceOverPiece(const CumulativeCurve& target, double c, double a, double b) {
  const double length = b - a;
  if (!(length > 0.0)) return 0.0;
  const double fa = CumulativeAt(target, a);
  const double fb = CumulativeAt(target, b);
  const double da = DensityAt(target, a);
  const double db = DensityAt(target, b);
  const double slope = (db - da) / length;
  const double whole = RiseAbove(fa, c, da, slope, length);
  if (c <= fa || c >= fb) return std::fabs(whole);
  const double crossing = tables::DistanceToMass(length, da, db, c - fa);
  return whole - 2.0 * RiseAbove(fa, c, da, slope, crossing);
}

// The angles where either cumulative probability changes its form: the
// target's knots and the tables' steps, in order, once each.
std::vector<double> Breakpoints(const std::vector<PolarStep>& steps,
                                const CumulativeCurve& target) {
  std::vector<double> points(target.knots.begin(), target.knots.end());
  for (const PolarStep& step : steps) points.push_back(step.polar);
  std::sort(points.begin(), points.end());
  points.erase(std::unique(points.begin(), points.end()), points.end());
  return points;
}

// The profile through the ray along one axis: cells (i, row) for the two rows
// beside it, or (column, i) for the two columns.
std::vector<double> ProfileBesideAxis(const ProjectedCells& cells, bool alongRows) {
  const int below = ProjectedIndexOf(-0.5 * ProjectedCellWidth);
  const int above = ProjectedIndexOf(0.5 * ProjectedCellWidth);
  std::vector<double> profile(ProjectedCellsPerSide, 0.0);
  for (int i = 0; i < ProjectedCellsPerSide; ++i)
    profile[i] = alongRows ? cells[ProjectedCellOf(i, below)] + cells[ProjectedCellOf(i, above)]
                           : cells[ProjectedCellOf(below, i)] + cells[ProjectedCellOf(above, i)];
  return profile;
}

double CellCentre(int index) { return ProjectedCellStart(index) + 0.5 * ProjectedCellWidth; }

// Where the profile crosses `half` between the centres of cells `outside` and `inside`.
double Crossing(const std::vector<double>& profile, int outside, int inside, double half) {
  const double t = (half - profile[outside]) / (profile[inside] - profile[outside]);
  return CellCentre(outside) + t * (CellCentre(inside) - CellCentre(outside));
}

}  // namespace

double TotalVariation(const ProjectedCells& p, const ProjectedCells& q) {
  double sum = 0.0;
  for (std::size_t c = 0; c < p.size(); ++c) sum += std::fabs(p[c] - q[c]);
  return 0.5 * sum;
}

double StrayLight(const ProjectedCells& tables, const ProjectedCells& target) {
  double sum = 0.0;
  for (std::size_t c = 0; c < tables.size(); ++c)
    if (target[c] < HaloCellShare) sum += std::max(0.0, tables[c] - target[c]);
  return sum;
}

double PolarKolmogorovSmirnov(const std::vector<PolarStep>& steps, const CumulativeCurve& target) {
  double below = 0.0;
  double largest = 0.0;
  for (const PolarStep& step : steps) {
    const double f = CumulativeAt(target, step.polar);
    largest = std::max({largest, std::fabs(below - f), std::fabs(below + step.probability - f)});
    below += step.probability;
  }
  return largest;
}

double PolarWasserstein(const std::vector<PolarStep>& steps, const CumulativeCurve& target) {
  const std::vector<double> points = Breakpoints(steps, target);
  double below = 0.0;
  std::size_t next = 0;
  double sum = 0.0;
  for (std::size_t k = 0; k + 1 < points.size(); ++k) {
    while (next < steps.size() && steps[next].polar <= points[k])
      below += steps[next++].probability;
    sum += DistanceOverPiece(target, below, points[k], points[k + 1]);
  }
  return sum;
}

double FullWidthAtHalfMaximum(const std::vector<double>& profile) {
  const double peak = *std::max_element(profile.begin(), profile.end());
  if (!(peak > 0.0)) return std::numeric_limits<double>::quiet_NaN();
  const double half = 0.5 * peak;
  const int last = static_cast<int>(profile.size()) - 1;
  int first = 0;
  while (profile[first] < half) ++first;
  int final = last;
  while (profile[final] < half) --final;
  const double left = first == 0 ? CellCentre(0) : Crossing(profile, first - 1, first, half);
  const double right = final == last ? CellCentre(last) : Crossing(profile, final + 1, final, half);
  return right - left;
}

std::vector<double> ProfileAlongA(const ProjectedCells& cells) {
  return ProfileBesideAxis(cells, true);
}
std::vector<double> ProfileAlongB(const ProjectedCells& cells) {
  return ProfileBesideAxis(cells, false);
}

FullWidths FullWidthsOf(const ProjectedCells& cells) {
  return {FullWidthAtHalfMaximum(ProfileAlongA(cells)),
          FullWidthAtHalfMaximum(ProfileAlongB(cells))};
}

// 1 - (1 - beyond the reach)(1 - beyond P[100] of what lies within it).
double CutOfWholeTarget(const FidelityFigures& figures) {
  return 1.0 - (1.0 - figures.beyondReach) * (1.0 - figures.beyondLastEntry);
}

}  // namespace korvalin::fidelity
