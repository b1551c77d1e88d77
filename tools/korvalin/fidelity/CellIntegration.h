// The integral of a density over each projected cell, adaptive. Each cell is
// first estimated from its corners and centre; where the errors are largest a
// part gets the 3 x 3 Gauss-Legendre rule, and where that still errs most it
// is split into four, until the errors left add up to the budget. The map is
// improved in bands of rows of cells, each band on its own with its light's
// share of the budget, so that only one band's parts are held per thread.
// Edges (a cone's rim, the 86-degree limit, the surface's horizon, a jump
// between two patches of measured data) are followed as far as the light
// along them matters, down to 0.008 degrees.
#pragma once

#include <functional>

#include "common/ProjectedGrid.h"

namespace korvalin::fidelity {

// A density over the projected angles (x, y), degrees; never negative.
using ProjectedDensity = std::function<double(double x, double y)>;

// The estimated errors of the cells of a band together, as a share of the
// band's integral (and so of all the cells, as a share of the whole). Each estimate is the gap to a rule of lower degree, so it is
// cautious: the actual error of a set comes out several times smaller, below
// the smallest step a figure is printed in (0.001 percent of the light).
constexpr double ErrorBudget = 1e-5;
// Splits of a cell: its smallest part is 0.25 / 2^5 degrees wide (0.008).
// Along a jump in the light (a patch's edge in measured data) the error of a
// part halves with each split and never meets the budget by splitting; two
// splits more cost some four times the work and change no figure by more
// than 3 x 10^-6 of the light.
constexpr int MaxSplits = 5;

// The integral of `density` over every cell that reaches within 86 degrees of
// the ray (the rest stay 0), the work shared among `workers` threads; the
// result does not depend on their number. Cells lying wholly within
// `reuseWithin` degrees of the ray are taken from `reuse` instead, where it
// is given.
ProjectedCells IntegrateOverCells(const ProjectedDensity& density, int workers,
                                  const ProjectedCells* reuse = nullptr, double reuseWithin = 0.0);

}  // namespace korvalin::fidelity
