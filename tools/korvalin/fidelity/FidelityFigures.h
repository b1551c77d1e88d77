// How far the light the library draws from a table lies from the light the
// target asks for, at one node: each figure a pure function of the two
// distributions, the tables' as probabilities of the projected cells and of
// the angles G they draw, the target's as cells and a density of G.
#pragma once

#include <vector>

#include "common/ProjectedGrid.h"
#include "korvalin/tables/builder/CumulativeCurve.h"

namespace korvalin::fidelity {

using korvalin::HaloCellShare;

// One value of G the tables draw, with its probability.
struct PolarStep {
  double polar;
  double probability;
};

// Full widths at half maximum, degrees, of the profiles through the ray along
// the frame's a axis (alpha 0 and 180) and its b axis (alpha 90 and 270).
struct FullWidths {
  double alongA;
  double alongB;
};

struct FidelityFigures {
  double totalVariation;  // half the sum over the cells of |tables - target|
  double strayLight;      // StrayLight below
  double polarKs;         // largest difference of the cumulative probabilities of G
  double polarW1;         // mean angle by which the drawn light must move, degrees
  FullWidths tables;
  FullWidths target;
  double beyondLastEntry;  // the target's probability beyond P[100]
  double beyondReach;      // the share of the target's whole light at 86 degrees or more
};

// The share of the target's whole light the tables cannot draw: the light
// beyond their 86-degree reach, and of the rest the share beyond P[100].
double CutOfWholeTarget(const FidelityFigures& figures);

// Half the sum of |p - q| over the cells: the largest difference in the
// probability the two put on any set of cells.
double TotalVariation(const ProjectedCells& p, const ProjectedCells& q);

// The light the tables put where the target has next to none: the sum, over
// the target's halo cells (those where it has less than HaloCellShare of its
// light), of max(0, tables - target). Each cell counts only what the tables
// put there beyond the target's own, so the figure is never negative and
// light the tables miss in one cell cancels nothing they put in another: the
// faint fans and rims a map on a log scale shows.
double StrayLight(const ProjectedCells& tables, const ProjectedCells& target);

// sup over G of |F_tables(G) - F_target(G)|, steps in increasing G and the
// target normalised; exact, the target's cumulative being monotone between steps.
double PolarKolmogorovSmirnov(const std::vector<PolarStep>& steps,
                              const tables::CumulativeCurve& target);

// The integral over G of |F_tables(G) - F_target(G)|, degrees: exact for a
// target density linear between its knots.
double PolarWasserstein(const std::vector<PolarStep>& steps, const tables::CumulativeCurve& target);

// The full width at half maximum of a profile of cells along one axis: between
// the outermost points where it reaches half its peak, linear between cell
// centres. NaN for an empty profile.
double FullWidthAtHalfMaximum(const std::vector<double>& profile);

// The profiles through the ray along a and b (the two rows or columns of cells
// beside each axis, summed) and their full widths at half maximum.
std::vector<double> ProfileAlongA(const ProjectedCells& cells);
std::vector<double> ProfileAlongB(const ProjectedCells& cells);
FullWidths FullWidthsOf(const ProjectedCells& cells);

}  // namespace korvalin::fidelity
