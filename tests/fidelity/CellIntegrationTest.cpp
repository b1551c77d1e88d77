// The cells' integrals against ones known exactly: a narrow Gaussian, whose
// cells need the finer rule and splits where its light is, lies within the
// error budget; edges off the grid are placed within the finest split; and
// the bits do not depend on the number of threads. At an oblique node, what
// is taken over from normal incidence agrees with a direct integration.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "korvalin/fidelity/CellIntegration.h"
#include "korvalin/fidelity/TargetScatter.h"
#include "korvalin/tables/models/AnalyticModels.h"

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

// A target wide enough to light the horizon: at an oblique node the cells
// and rings of G within the horizon's reach are taken over from normal
// incidence and the rest integrated anew, and the whole agrees with a direct
// integration at that node within the error budget, cell by cell and ring by
// ring. Both parts are there: cells taken over and cells the horizon cuts.
TEST(CellIntegration, WhatIsTakenOverAtAnObliqueNodeAgreesWithADirectIntegration) {
  const int workers = static_cast<int>(std::max(2u, std::thread::hardware_concurrency()));
  const auto model = tables::MakeGaussianModel(60.0);
  ASSERT_TRUE(model.ok()) << model.error();
  const TargetScatter normal =
      TargetIntegralsAt(*model->model, tables::IncidenceNodeOfNumber(101), workers);
  for (const int number : {301, 504}) {
    SCOPED_TRACE(number);
    const tables::IncidenceNode node = tables::IncidenceNodeOfNumber(number);
    const TargetScatter reused = TargetIntegralsAt(*model->model, node, workers, &normal);
    const TargetScatter direct = TargetIntegralsAt(*model->model, node, workers);
    const double light = Sum(direct.cells);
    EXPECT_LT(AbsoluteDifference(reused.cells, direct.cells), 2.0 * ErrorBudget * light);
    int takenOver = 0;
    int cut = 0;
    for (int c = 0; c < ProjectedCellCount; ++c) {
      takenOver += reused.cells[c] > 0.0 && reused.cells[c] == normal.cells[c];
      cut += direct.cells[c] < 0.5 * normal.cells[c];
    }
    EXPECT_GT(takenOver, 0);
    EXPECT_GT(cut, 0);
    ASSERT_EQ(reused.polar.knots, direct.polar.knots);
    const double total = TotalOfCurve(direct.polar);
    EXPECT_NEAR(TotalOfCurve(reused.polar), total, ErrorBudget * total);
    for (std::size_t k = 0; k < direct.polar.knots.size(); ++k)
      EXPECT_NEAR(reused.polar.cumulative[k], direct.polar.cumulative[k], ErrorBudget * total)
          << "G " << direct.polar.knots[k];
  }
}

}  // namespace
}  // namespace korvalin::fidelity
