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

// The density at the corners of a square [x, x + w] x [y, y + w]: at[i][j] at
// (x + i w, y + j w). Every corner lies on a grid of 2^-9 degrees, exact in
// doubles, so a corner that two squares share is the same point in both.
struct Corners {
  double at[2][2];
};

// The 3 x 3 rule over the square [x, x + w] x [y, y + w], per unit area.
double ThreeByThreeMean(const ProjectedDensity& density, double x, double y, double w) {
  const double three[] = {0.5 - ThreePoint, 0.5, 0.5 + ThreePoint};
  double mean = 0.0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      mean += ThreeWeights[i] * ThreeWeights[j] * density(x + three[i] * w, y + three[j] * w);
  return mean;
}

// Both rules over the square [x, x + w] x [y, y + w], and whether its corners
// see a jump the rules may both miss (an edge that clips a corner).
CellEstimate EstimateSquare(const ProjectedDensity& density, double x, double y, double w,
                            const Corners& corners) {
  const double two[] = {0.5 - TwoPoint, 0.5 + TwoPoint};
  CellEstimate estimate{0.0, 0.0, 0.0, 0.0};
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j)
      estimate.coarse += TwoPoints[i] * TwoPoints[j] * density(x + two[i] * w, y + two[j] * w);
  estimate.fine = ThreeByThreeMean(density, x, y, w);
  estimate.cornerScale = estimate.fine;
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) {
      const double corner = corners.at[i][j];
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

double IntegrateSquare(const ProjectedDensity& density, double x, double y, double w,
                       double tolerance, int splits, const Corners& corners);

// The integral over a square whose estimate is known, split into four while
// the rules disagree; each part gets a quarter of the absolute tolerance. The
// parts' corners are the square's four and the density at five points more.
double IntegrateEstimated(const ProjectedDensity& density, double x, double y, double w,
                          double tolerance, int splits, const Corners& corners,
                          const CellEstimate& estimate) {
  if (splits == MaxSplits || Agrees(estimate, tolerance)) return estimate.fine;
  const double h = 0.5 * w;
  if (splits + 1 == MaxSplits) {
    // Parts that are split no further: their 3 x 3 rule is their integral, whatever the rest says.
    const auto last = [&](int a, int b) {
      return ThreeByThreeMean(density, x + a * h, y + b * h, h) * (h * h);
    };
    return last(0, 0) + last(1, 0) + last(0, 1) + last(1, 1);
  }
  // grid[a][b]: the density at (x + a h, y + b h).
  const double grid[3][3] = {{corners.at[0][0], density(x, y + h), corners.at[0][1]},
                             {density(x + h, y), density(x + h, y + h), density(x + h, y + w)},
                             {corners.at[1][0], density(x + w, y + h), corners.at[1][1]}};
  const auto part = [&](int a, int b) {
    const Corners partCorners{{{grid[a][b], grid[a][b + 1]}, {grid[a + 1][b], grid[a + 1][b + 1]}}};
    return IntegrateSquare(density, x + a * h, y + b * h, h, 0.25 * tolerance, splits + 1,
                           partCorners);
  };
  return part(0, 0) + part(1, 0) + part(0, 1) + part(1, 1);
}

// The integral over a square, split into four while the rules disagree.
double IntegrateSquare(const ProjectedDensity& density, double x, double y, double w,
                       double tolerance, int splits, const Corners& corners) {
  return IntegrateEstimated(density, x, y, w, tolerance, splits, corners,
                            EstimateSquare(density, x, y, w, corners));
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
  // Each cell estimated here (not reused, within 86 degrees of the ray), once per cell.
  std::vector<char> estimated(ProjectedCellCount, 0);
  trace::ForEachOnThreads(side, workers, [&](int, std::size_t row) {
    const int j = static_cast<int>(row);
    for (int i = 0; i < side; ++i)
      estimated[ProjectedCellOf(i, j)] =
          !(reuse && LiesWithin(i, j, reuseWithin)) && ReachesTable(i, j);
  });
  const auto estimatedAt = [&](int i, int j) {
    return i >= 0 && j >= 0 && i < side && j < side && estimated[ProjectedCellOf(i, j)];
  };
  // The density at the corners of the cells estimated, each point once: the
  // corner (a, b) of the grid is (ProjectedCellStart(a), ProjectedCellStart(b)).
  const int cornersPerSide = side + 1;
  std::vector<double> cornerGrid(static_cast<std::size_t>(cornersPerSide) * cornersPerSide, 0.0);
  trace::ForEachOnThreads(cornersPerSide, workers, [&](int, std::size_t row) {
    const int b = static_cast<int>(row);
    for (int a = 0; a < cornersPerSide; ++a)
      if (estimatedAt(a - 1, b - 1) || estimatedAt(a, b - 1) || estimatedAt(a - 1, b) ||
          estimatedAt(a, b))
        cornerGrid[b * cornersPerSide + a] = density(ProjectedCellStart(a), ProjectedCellStart(b));
  });
  const auto cornersOf = [&](int i, int j) {
    const auto at = [&](int a, int b) { return cornerGrid[b * cornersPerSide + a]; };
    return Corners{{{at(i, j), at(i, j + 1)}, {at(i + 1, j), at(i + 1, j + 1)}}};
  };

  std::vector<CellEstimate> estimates(ProjectedCellCount, CellEstimate{0.0, 0.0, 0.0, 0.0});
  trace::ForEachOnThreads(side, workers, [&](int, std::size_t row) {
    const int j = static_cast<int>(row);
    for (int i = 0; i < side; ++i) {
      const int cell = ProjectedCellOf(i, j);
      if (estimated[cell])
        estimates[cell] = EstimateSquare(density, ProjectedCellStart(i), ProjectedCellStart(j), w,
                                         cornersOf(i, j));
      else if (reuse && LiesWithin(i, j, reuseWithin))
        estimates[cell] = {(*reuse)[cell], (*reuse)[cell], 0.0, 0.0};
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
      cells[cell] = IntegrateEstimated(density, ProjectedCellStart(i), ProjectedCellStart(j), w,
                                       tolerance, 0, cornersOf(i, j), estimates[cell]);
    }
  });
  return cells;
}

}  // namespace korvalin::fidelity
