// The cells' integrals against ones known exactly: a narrow Gaussian, whose
// cells need the finer rule and splits where its light is, lies within the
// error budget; edges off the grid are placed within the finest split; and
// the bits do not depend on the number of threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "korvalin/fidelity/CellIntegration.h"

namespace korvalin::fidelity {
namespace {

double Sum(const ProjectedCells& cells) {
  double total = 0.0;
  for (const double cell : cells) total += cell;
  return total;
}

double AbsoluteDifference(const ProjectedCells& a, const ProjectedCells& b) {
  double sum = 0.0;
  for (int c = 0; c < ProjectedCellCount; ++c) sum += std::fabs(a[c] - b[c]);
  return sum;
}

// A round Gaussian of deviation 0.4 degrees centred off the grid: each cell's
// integral is a product of two differences of the normal distribution.
constexpr double CentreX = 0.1;
constexpr double CentreY = -0.07;
constexpr double Deviation = 0.4;

double NarrowGaussian(double x, double y) {
  const double pi = 4.0 * std::atan(1.0);
  const double r2 = (x - CentreX) * (x - CentreX) + (y - CentreY) * (y - CentreY);
  return std::exp(-0.5 * r2 / (Deviation * Deviation)) / (2.0 * pi * Deviation * Deviation);
}

// The normal distribution's share of [low, low + 0.25] about `centre`.
double ShareOfSpan(double low, double centre) {
  const auto below = [&](double v) {
    return 0.5 * std::erfc(-(v - centre) / (Deviation * std::sqrt(2.0)));
  };
  return below(low + ProjectedCellWidth) - below(low);
}

ProjectedCells NarrowGaussianCells() {
  ProjectedCells cells = EmptyProjectedCells();
  for (int j = 0; j < ProjectedCellsPerSide; ++j)
    for (int i = 0; i < ProjectedCellsPerSide; ++i)
      cells[ProjectedCellOf(i, j)] =
          ShareOfSpan(ProjectedCellStart(i), CentreX) * ShareOfSpan(ProjectedCellStart(j), CentreY);
  return cells;
}

TEST(CellIntegration, ANarrowGaussianLiesWithinTheErrorBudget) {
  const ProjectedCells exact = NarrowGaussianCells();
  const ProjectedCells cells = IntegrateOverCells(NarrowGaussian, 4);
  EXPECT_NEAR(Sum(cells), 1.0, ErrorBudget);
  EXPECT_LT(AbsoluteDifference(cells, exact), ErrorBudget);
  // The corners-and-centre rule alone misses by far more: the budget is what refines it.
  ProjectedCells coarse = EmptyProjectedCells();
  for (int j = 0; j < ProjectedCellsPerSide; ++j)
    for (int i = 0; i < ProjectedCellsPerSide; ++i) {
      const double x = ProjectedCellStart(i);
      const double y = ProjectedCellStart(j);
      const double w = ProjectedCellWidth;
      const double corners = NarrowGaussian(x, y) + NarrowGaussian(x + w, y) +
                             NarrowGaussian(x, y + w) + NarrowGaussian(x + w, y + w);
      coarse[ProjectedCellOf(i, j)] =
          (corners / 12.0 + 2.0 / 3.0 * NarrowGaussian(x + 0.5 * w, y + 0.5 * w)) * w * w;
    }
  EXPECT_GT(AbsoluteDifference(coarse, exact), 20.0 * ErrorBudget);
}

// Light of density 1 on a rectangle whose edges all lie off the grid: a cell
// holds the overlap of its spans with the rectangle's.
constexpr double Left = -5.1;
constexpr double Right = 1.0 / 3.0;
constexpr double Bottom = -4.9;
constexpr double Top = 5.1;

double Rectangle(double x, double y) {
  return x >= Left && x < Right && y >= Bottom && y < Top ? 1.0 : 0.0;
}

// The overlap of [low, low + 0.25] with [from, to].
double Overlap(double low, double from, double to) {
  return std::max(0.0, std::min(low + ProjectedCellWidth, to) - std::max(low, from));
}

TEST(CellIntegration, EdgesOffTheGridArePlacedWithinTheFinestSplit) {
  const ProjectedCells cells = IntegrateOverCells(Rectangle, 4);
  const double finest = ProjectedCellWidth / (1 << MaxSplits);
  int crossed = 0;
  for (int j = 0; j < ProjectedCellsPerSide; ++j)
    for (int i = 0; i < ProjectedCellsPerSide; ++i) {
      const double across = Overlap(ProjectedCellStart(i), Left, Right);
      const double along = Overlap(ProjectedCellStart(j), Bottom, Top);
      // How many of the rectangle's edges cross the cell.
      const bool lit = across > 0.0 && along > 0.0;
      const int edges = lit * ((across < ProjectedCellWidth) + (along < ProjectedCellWidth));
      crossed += edges > 0;
      EXPECT_NEAR(cells[ProjectedCellOf(i, j)], across * along,
                  edges * finest * ProjectedCellWidth + 1e-15)
          << "cell " << i << ", " << j;
    }
  // The rectangle lies on 23 columns by 41 rows of cells: its edges cross the
  // outer two of each, the four corner cells counted once.
  EXPECT_EQ(crossed, 2 * 23 + 2 * 41 - 4);
}

TEST(CellIntegration, TheSameBitsOnOneThreadAsOnSeveral) {
  for (const ProjectedDensity& density :
       {ProjectedDensity(NarrowGaussian), ProjectedDensity(Rectangle)}) {
    const ProjectedCells one = IntegrateOverCells(density, 1);
    const ProjectedCells several = IntegrateOverCells(density, 5);
    EXPECT_EQ(one, several);
  }
}

}  // namespace
}  // namespace korvalin::fidelity
