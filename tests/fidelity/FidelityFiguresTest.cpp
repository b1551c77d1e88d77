// The figures of the fidelity report on distributions small enough to work
// out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "korvalin/fidelity/FidelityFigures.h"

namespace korvalin::fidelity {
namespace {

using tables::CumulativeOfLinearDensity;

// Two cells of two distributions, the rest empty: TV is half the sum of the
// differences.
TEST(FidelityFigures, TotalVariationOfFewCells) {
  ProjectedCells tables = EmptyProjectedCells();
  ProjectedCells target = EmptyProjectedCells();
  tables[10] = 0.7, tables[11] = 0.3;
  target[10] = 0.5, target[11] = 0.5;
  EXPECT_NEAR(TotalVariation(tables, target), 0.2, 1e-12);
  EXPECT_DOUBLE_EQ(TotalVariation(target, target), 0.0);
}

// Stray light counts, in each cell where the target has less than a
// millionth, only what the tables put there beyond the target's own: the
// target's faint light the tables miss in one halo cell cancels nothing they
// put in another, and no light of a lit cell counts however far off it is.
TEST(FidelityFigures, StrayLightIsOneSidedCellByCell) {
  constexpr int Lit = 10, Faint = 20, Empty = 30, OtherEmpty = 31;
  struct Case {
    const char* what;
    double lit, faint, empty, otherEmpty;  // the tables' light in each cell
    double stray;
  };
  // The target: 1 - 8e-7 in the lit cell, 8e-7 in a faint one, none in the rest.
  const Case cases[] = {
      {"the target itself", 1.0 - 8e-7, 8e-7, 0.0, 0.0, 0.0},
      {"less in the faint cell", 1.0, 0.0, 0.0, 0.0, 0.0},
      {"more in the faint cell", 1.0 - 1e-3, 1e-3, 0.0, 0.0, 1e-3 - 8e-7},
      {"the faint cell missed, as much put in an empty one", 1.0 - 8e-7, 0.0, 8e-7, 0.0, 8e-7},
      {"a fan over two empty cells", 1.0 - 3e-3, 8e-7, 1e-3, 2e-3 - 8e-7, 3e-3 - 8e-7},
      {"a lit cell far off, no halo", 0.5, 8e-7, 0.0, 0.0, 0.0},
  };
  ProjectedCells target = EmptyProjectedCells();
  target[Lit] = 1.0 - 8e-7, target[Faint] = 8e-7;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProjectedCells tables = EmptyProjectedCells();
    tables[Lit] = c.lit, tables[Faint] = c.faint, tables[Empty] = c.empty;
    tables[OtherEmpty] = c.otherEmpty;
    EXPECT_NEAR(StrayLight(tables, target), c.stray, 1e-15);
    EXPECT_GE(StrayLight(tables, target), 0.0);
  }
}

// A target uniform over [0, 10] degrees against steps of G: KS and W1 by hand.
TEST(FidelityFigures, PolarDistancesAgainstAUniformTarget) {
  const auto uniform = CumulativeOfLinearDensity({0.0, 10.0}, {0.1, 0.1});
  struct Case {
    std::vector<PolarStep> steps;
    double ks;
    double w1;
  };
  const Case cases[] = {
      {{{5.0, 1.0}}, 0.5, 2.5},                // all light at the middle: two triangles
      {{{2.5, 0.5}, {7.5, 0.5}}, 0.25, 1.25},  // four triangles of 2.5 x 0.25
      {{{0.0, 1.0}}, 1.0, 5.0},                // all at 0: the area above F
      {{{10.0, 1.0}}, 1.0, 5.0},               // all at the end: the area below F
      {{{3.0, 0.3}, {10.0, 0.7}}, 0.7, 0.45 + 2.45 + 0.0},  // matches at 3, then 0.3 flat to 10
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps.size());
    EXPECT_NEAR(PolarKolmogorovSmirnov(c.steps, uniform), c.ks, 1e-12);
    EXPECT_NEAR(PolarWasserstein(c.steps, uniform), c.w1, 1e-12);
  }
}

// A density rising linearly, F(G) = (G / 10)^2: W1 against one step at a,
// integral of F below a and of 1 - F above, in closed form.
TEST(FidelityFigures, PolarDistancesAgainstARisingTarget) {
  const auto rising = CumulativeOfLinearDensity({0.0, 10.0}, {0.0, 0.2});
  for (const double a : {2.0, 7.0710678118654755, 9.5}) {
    SCOPED_TRACE(a);
    const double below = a * a * a / 300.0;
    const double above = (10.0 - a) - (1000.0 - a * a * a) / 300.0;
    const std::vector<PolarStep> step{{a, 1.0}};
    EXPECT_NEAR(PolarWasserstein(step, rising), below + above, 1e-12);
    EXPECT_NEAR(PolarKolmogorovSmirnov(step, rising), std::max(a * a / 100.0, 1.0 - a * a / 100.0),
                1e-12);
  }
}

// A triangle 8 cells to half height either side, and a flat top of 40 cells
// whose edges fall to 0 in one cell: widths of 16 and 40 cells.
TEST(FidelityFigures, FullWidthAtHalfMaximumOfKnownProfiles) {
  std::vector<double> triangle(ProjectedCellsPerSide, 0.0);
  for (int i = 0; i < ProjectedCellsPerSide; ++i)
    triangle[i] = std::max(0.0, 1.0 - std::abs(i - 300) / 16.0);
  EXPECT_NEAR(FullWidthAtHalfMaximum(triangle), 16 * ProjectedCellWidth, 1e-12);
  std::vector<double> flat(ProjectedCellsPerSide, 0.0);
  for (int i = 100; i < 140; ++i) flat[i] = 2.0;
  EXPECT_NEAR(FullWidthAtHalfMaximum(flat), 40 * ProjectedCellWidth, 1e-12);
  EXPECT_TRUE(std::isnan(FullWidthAtHalfMaximum(std::vector<double>(ProjectedCellsPerSide, 0.0))));
}

// The profiles read the cells beside the axes: light on the a axis only
// gives a width along a and none along b but the cells at the ray.
TEST(FidelityFigures, ProfilesLieAlongTheirAxes) {
  ProjectedCells cells = EmptyProjectedCells();
  const int above = ProjectedIndexOf(0.1);
  for (int i = ProjectedIndexOf(-5.0); i < ProjectedIndexOf(5.0); ++i)
    cells[ProjectedCellOf(i, above)] = 1.0;
  const FullWidths widths = FullWidthsOf(cells);
  EXPECT_NEAR(widths.alongA, 10.0, 1e-9);
  EXPECT_NEAR(widths.alongB, ProjectedCellWidth, 1e-9);  // the two cells at the ray
}

}  // namespace
}  // namespace korvalin::fidelity
