#include "korvalin/tables/builder/CumulativeCurve.h"

#include <algorithm>
#include <cmath>

namespace korvalin::tables {
namespace {

// The distance s into a piece of width h, density d0 at its start and d1 at its
// end, at which the integral reaches r: the root of (d1 - d0) s^2 / (2 h) + d0 s = r,
// written in the form that stays accurate when d1 - d0 is small.
double DistanceIntoPiece(double h, double d0, double d1, double r) {
  const double discriminant = std::max(0.0, d0 * d0 + 2.0 * (d1 - d0) * r / h);
  const double s = 2.0 * r / (d0 + std::sqrt(discriminant));
  return std::clamp(s, 0.0, h);
}

}  // namespace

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
    return curve.knots[static_cast<std::size_t>(afterStart - c.begin()) - 1];
  }
  const double total = c.back();
  if (mass >= total) {
    // The first knot at which everything has accumulated.
    const auto end = std::lower_bound(c.begin(), c.end(), total);
    return curve.knots[static_cast<std::size_t>(end - c.begin())];
  }
  const std::size_t k = static_cast<std::size_t>(std::lower_bound(c.begin(), c.end(), mass) - c.begin());
  const double h = curve.knots[k] - curve.knots[k - 1];
  const double s = DistanceIntoPiece(h, curve.density[k - 1], curve.density[k], mass - c[k - 1]);
  return curve.knots[k - 1] + s;
}

}  // namespace korvalin::tables
