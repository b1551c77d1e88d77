#include "korvalin/fidelity/CellIntegration.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "korvalin/expected/DrawEnumeration.h"

namespace korvalin::fidelity {
namespace {

// Gauss-Legendre points on [0, 1] and their weights.
const double TwoPoint = 0.5 / std::sqrt(3.0);
const double ThreePoint = 0.5 * std::sqrt(0.6);
constexpr double TwoPoints[] = {0.5, 0.5};
constexpr double ThreeWeights[] = {5.0 / 18.0, 8.0 / 18.0, 5.0 / 18.0};

struct CellEstimate {
  double coarse;       // 2 x 2 rule
  double fine;         // 3 x 3 rule
  double cornerJump;   // the largest |corner - mean| of the density, times the area
  double cornerScale;  // the largest of the corners and the mean, times the area
};

// Both rules over the square [x, x + w] x [y, y + w], and whether its corners
// see a jump the rules may both miss (an edge that clips a corner).
CellEstimate EstimateSquare(const ProjectedDensity& density, double x, double y, double w) {
  const double two[] = {0.5 - TwoPoint, 0.5 + TwoPoint};
  const double three[] = {0.5 - ThreePoint, 0.5, 0.5 + ThreePoint};
  CellEstimate estimate{0.0, 0.0, 0.0, 0.0};
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j)
      estimate.coarse += TwoPoints[i] * TwoPoints[j] * density(x + two[i] * w, y + two[j] * w);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      estimate.fine +=
          ThreeWeights[i] * ThreeWeights[j] * density(x + three[i] * w, y + three[j] * w);
  estimate.cornerScale = estimate.fine;
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) {
      const double corner = density(x + i * w, y + j * w);
      estimate.cornerJump = std::max(estimate.cornerJump, std::fabs(corner - estimate.fine));
      estimate.cornerScale = std::max(estimate.cornerScale, corner);
    }
  const double area = w * w;
  return {estimate.coarse * area, estimate.fine * area, estimate.cornerJump * area,
          estimate.cornerScale * area};
}

// The rules agree, and no corner jumps by more than JumpRatio and the tolerance.
bool Agrees(const CellEstimate& estimate, double tolerance) {
  if (estimate.cornerJump > std::max(JumpRatio * estimate.cornerScale, tolerance)) return false;
  return std::fabs(estimate.fine - estimate.coarse) <=
         std::max(RelativeTolerance * std::fabs(estimate.fine), tolerance);
}

// The integral over a square, split into four while the rules disagree; each
// part gets a quarter of the absolute tolerance.
double IntegrateSquare(const ProjectedDensity& density, double x, double y, double w,
                       double tolerance, int splits) {
  const CellEstimate estimate = EstimateSquare(density, x, y, w);
  if (splits == MaxSplits || Agrees(estimate, tolerance)) return estimate.fine;
  const double h = 0.5 * w;
  const double quarter = 0.25 * tolerance;
  return IntegrateSquare(density, x, y, h, quarter, splits + 1) +
         IntegrateSquare(density, x + h, y, h, quarter, splits + 1) +
         IntegrateSquare(density, x, y + h, h, quarter, splits + 1) +
         IntegrateSquare(density, x + h, y + h, h, quarter, splits + 1);
}

// The distance from the ray to the nearest point of column or row i's span.
double NearestOf(int index) {
  const double low = ProjectedCellStart(index);
  const double high = low + ProjectedCellWidth;
  return low > 0.0 ? low : high < 0.0 ? -high : 0.0;
}

// The distance from the ray to the farthest point of column or row i's span.
double FarthestOf(int index) {
  const double low = ProjectedCellStart(index);
  return std::max(std::fabs(low), std::fabs(low + ProjectedCellWidth));
}

// The cell reaches within 86 degrees of the ray.
bool ReachesTable(int column, int row) {
  return std::hypot(NearestOf(column), NearestOf(row)) < ProjectedExtent;
}

// The cell lies wholly within `radius` degrees of the ray.
bool LiesWithin(int column, int row, double radius) {
  return std::hypot(FarthestOf(column), FarthestOf(row)) <= radius;
}

}  // namespace

ProjectedCells IntegrateOverCells(const ProjectedDensity& density, int workers,
                                  const ProjectedCells* reuse, double reuseWithin) {
  const int side = ProjectedCellsPerSide;
  const double w = ProjectedCellWidth;
  const auto reused = [&](int i, int j) { return reuse && LiesWithin(i, j, reuseWithin); };
  std::vector<CellEstimate> estimates(ProjectedCellCount, CellEstimate{0.0, 0.0, 0.0, 0.0});
  trace::ForEachOnThreads(side, workers, [&](int, std::size_t row) {
    const int j = static_cast<int>(row);
    for (int i = 0; i < side; ++i) {
      const int cell = ProjectedCellOf(i, j);
      if (reused(i, j))
        estimates[cell] = {(*reuse)[cell], (*reuse)[cell], 0.0, 0.0};
      else if (ReachesTable(i, j))
        estimates[cell] = EstimateSquare(density, ProjectedCellStart(i), ProjectedCellStart(j), w);
    }
  });
  double total = 0.0;
  for (const CellEstimate& estimate : estimates) total += estimate.fine;
  const double tolerance = AbsoluteTolerance * total;

  ProjectedCells cells = EmptyProjectedCells();
  trace::ForEachOnThreads(side, workers, [&](int, std::size_t row) {
    const int j = static_cast<int>(row);
    for (int i = 0; i < side; ++i) {
      const int cell = ProjectedCellOf(i, j);
      cells[cell] = Agrees(estimates[cell], tolerance)
                        ? estimates[cell].fine
                        : IntegrateSquare(density, ProjectedCellStart(i), ProjectedCellStart(j), w,
                                          tolerance, 0);
    }
  });
  return cells;
}

}  // namespace korvalin::fidelity
