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

// The running integral of a density that is linear between the knots (the trapezoid rule, exact for
// it).
CumulativeCurve CumulativeOfLinearDensity(std::vector<double> knots, std::vector<double> density);

// The total integral of the density.
double TotalOfCurve(const CumulativeCurve& curve);

// The point x at which the integral from the first knot reaches `mass`: for a
// mass of 0 the start of the density's support, for the total mass its end,
// and in between the root of the quadratic integral within one linear piece.
double QuantileOfCurve(const CumulativeCurve& curve, double mass);

// The integral of the density from the first knot to x: 0 before the first
// knot, the total after the last, exact (quadratic) within a piece.
double CumulativeAt(const CumulativeCurve& curve, double x);

// The density at x, linear between knots and 0 outside them.
double DensityAt(const CumulativeCurve& curve, double x);

// The distance s into a piece of width h, density d0 at its start and d1 at
// its end, at which the integral from the start reaches r (clamped to [0, h]).
double DistanceToMass(double h, double d0, double d1, double r);

// The curve cut at x: its knots below x and x itself (unchanged when x lies
// beyond the last knot).
CumulativeCurve CurveBelow(const CumulativeCurve& curve, double x);

// The curve with its density and integral divided by its total, so that the
// integral ends at 1.
CumulativeCurve NormalisedCurve(CumulativeCurve curve);

}  // namespace korvalin::tables
