// A density known at increasing knots and linear between them, its running
// integral, and the inverse of that integral: the quantiles of the density.
#pragma once

#include <vector>

namespace korvalin::tables {

struct CumulativeCurve {
  std::vector<double> knots;
  std::vector<double> density;     // not negative
  std::vector<double> cumulative;  // integral of the density from knots[0] to each knot
};

// The running integral of a density that is linear between the knots (the trapezoid rule, exact for it).
CumulativeCurve CumulativeOfLinearDensity(std::vector<double> knots, std::vector<double> density);

// The total integral of the density.
double TotalOfCurve(const CumulativeCurve& curve);

// The point x at which the integral from the first knot reaches `mass`: for a
// mass of 0 the start of the density's support, for the total mass its end,
// and in between the root of the quadratic integral within one linear piece.
double QuantileOfCurve(const CumulativeCurve& curve, double mass);

}  // namespace korvalin::tables
