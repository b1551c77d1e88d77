/*
 * Integrates and inverts a density that is linear between increasing knots, with the three
 * parallel vectors of a CumulativeCurve as the shared state. CumulativeOfLinearDensity fills the
 * running integral by trapezoids, and the lookups read it back. QuantileOfCurve and CumulativeAt
 * both rely on that integral, so a curve must be built through CumulativeOfLinearDensity before
 * they are used. CurveBelow and NormalisedCurve each return a new curve and leave the one they are
 * given unchanged.
 */
#include "korvalin/tables/builder/CumulativeCurve.h"

#include <algorithm>
#include <cmath>

namespace korvalin::tables {
namespace {

// The piece [knots[k - 1], knots[k]] holding x, for x within the knots.
std::size_t PieceOf(const CumulativeCurve& curve, double x) {
  const auto& knots = curve.knots;
  // The search skips the first and last knots, so k always lies in [1, size - 1], even for x at
  // either end. For knots {0, 1, 2}, x = 2 gives k = 2 and x = 0 gives k = 1.
  const auto after = std::upper_bound(knots.begin() + 1, knots.end() - 1, x);
  return static_cast<std::size_t>(after - knots.begin());
}

}  // namespace

// The root of (d1 - d0) s^2 / (2 h) + d0 s = r, written in the form that stays
// accurate when d1 - d0 is small.
double DistanceToMass(double h, double d0, double d1, double r) {
  // The max with 0 stops rounding from pushing the root of a falling density negative.
  const double discriminant = std::max(0.0, d0 * d0 + 2.0 * (d1 - d0) * r / h);
  // This is the usual root multiplied through by its conjugate, so there is no cancellation when
  // d1 is close to d0. For h = 1, d0 = 0, d1 = 2 and r = 0.25: the discriminant is 1 and s = 0.5,
  // where s^2 = 0.25.
  const double s = 2.0 * r / (d0 + std::sqrt(discriminant));
  return std::clamp(s, 0.0, h);
}

CumulativeCurve CumulativeOfLinearDensity(std::vector<double> knots, std::vector<double> density) {
  std::vector<double> cumulative(knots.size(), 0.0);
  for (std::size_t k = 1; k < knots.size(); ++k) {
    const double piece = 0.5 * (density[k - 1] + density[k]) * (knots[k] - knots[k - 1]);
    cumulative[k] = cumulative[k - 1] + piece;
  }
  return CumulativeCurve{std::move(knots), std::move(density), std::move(cumulative)};
}

double TotalOfCurve(const CumulativeCurve& curve) { return curve.cumulative.back(); }

double QuantileOfCurve(const CumulativeCurve& curve, double mass) {
  const auto& c = curve.cumulative;
  if (mass <= 0.0) {
    // The last knot before which nothing has accumulated.
    const auto afterStart = std::upper_bound(c.begin(), c.end(), 0.0);
    // For cumulative {0, 0, 0.5, 1}, the search stops at index 2, so the quantile is knot 1, where
    // the light starts.
    return curve.knots[static_cast<std::size_t>(afterStart - c.begin()) - 1];
  }
  const double total = c.back();
  if (mass >= total) {
    // The first knot at which everything has accumulated.
    const auto end = std::lower_bound(c.begin(), c.end(), total);
    return curve.knots[static_cast<std::size_t>(end - c.begin())];
  }
  // Because 0 < mass < total here, k is at least 1, and c[k - 1] < mass <= c[k].
  const std::size_t k =
      static_cast<std::size_t>(std::lower_bound(c.begin(), c.end(), mass) - c.begin());
  const double h = curve.knots[k] - curve.knots[k - 1];
  const double s = DistanceToMass(h, curve.density[k - 1], curve.density[k], mass - c[k - 1]);
  return curve.knots[k - 1] + s;
}

double CumulativeAt(const CumulativeCurve& curve, double x) {
  const auto& knots = curve.knots;
  // The negated comparisons also send a NaN x to 0.
  if (!(x > knots.front())) return 0.0;
  if (!(x < knots.back())) return TotalOfCurve(curve);
  const std::size_t k = PieceOf(curve, x);
  const double h = knots[k] - knots[k - 1];
  const double s = x - knots[k - 1];
  const double d0 = curve.density[k - 1];
  const double slope = (curve.density[k] - d0) / h;
  // This is the exact integral of d0 + slope t over [0, s].
  return curve.cumulative[k - 1] + s * (d0 + 0.5 * slope * s);
}

double DensityAt(const CumulativeCurve& curve, double x) {
  const auto& knots = curve.knots;
  if (!(x >= knots.front() && x <= knots.back())) return 0.0;
  const std::size_t k = PieceOf(curve, x);
  const double t = (x - knots[k - 1]) / (knots[k] - knots[k - 1]);
  return curve.density[k - 1] + t * (curve.density[k] - curve.density[k - 1]);
}

CumulativeCurve CurveBelow(const CumulativeCurve& curve, double x) {
  if (!(x < curve.knots.back())) return curve;
  std::vector<double> knots;
  std::vector<double> density;
  // Only knots strictly below x are kept, so x is never added twice.
  for (std::size_t k = 0; k < curve.knots.size() && curve.knots[k] < x; ++k) {
    knots.push_back(curve.knots[k]);
    density.push_back(curve.density[k]);
  }
  knots.push_back(x);
  density.push_back(DensityAt(curve, x));
  return CumulativeOfLinearDensity(std::move(knots), std::move(density));
}

CumulativeCurve NormalisedCurve(CumulativeCurve curve) {
  const double total = TotalOfCurve(curve);
  for (double& d : curve.density) d /= total;
  for (double& c : curve.cumulative) c /= total;
  return curve;
}

}  // namespace korvalin::tables
