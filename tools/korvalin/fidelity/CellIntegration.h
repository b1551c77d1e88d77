// The integral of a density over each projected cell, adaptive: a cell is
// estimated by 2 x 2 and 3 x 3 Gauss-Legendre rules and split into four
// while they disagree or its corners jump, so edges (a cone's rim, the 86-degree limit, the
// surface's horizon) are followed down to a few thousandths of a degree.
#pragma once

#include <functional>

#include "common/ProjectedGrid.h"

namespace korvalin::fidelity {

// A density over the projected angles (x, y), degrees; never negative.
using ProjectedDensity = std::function<double(double x, double y)>;

// A cell's estimate is accepted when the two rules agree within this share of
// it, or within AbsoluteTolerance of the whole integral.
constexpr double RelativeTolerance = 1e-6;
constexpr double AbsoluteTolerance = 1e-11;
// Splits of a cell: its smallest part is 0.25 / 2^7 degrees wide.
constexpr int MaxSplits = 7;
// A cell is split also where the density at a corner and the mean density
// differ by more than this share of the larger: an edge that only clips a
// corner leaves both rules agreeing on a wrong value.
constexpr double JumpRatio = 0.5;

// The integral of `density` over every cell that reaches within 86 degrees of
// the ray (the rest stay 0), the cells shared among `workers` threads. Cells
// lying wholly within `reuseWithin` degrees of the ray are taken from `reuse`
// instead, where it is given.
ProjectedCells IntegrateOverCells(const ProjectedDensity& density, int workers,
                                  const ProjectedCells* reuse = nullptr, double reuseWithin = 0.0);

}  // namespace korvalin::fidelity
