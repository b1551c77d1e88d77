// Quantiles of a density that is linear between knots.
#include <gtest/gtest.h>

#include <cmath>

#include "korvalin/tables/builder/CumulativeCurve.h"

namespace korvalin::tables {
namespace {

// Density 2x on [0, 1]: the integral to x is x^2, so the quantile of mass m is sqrt(m).
TEST(CumulativeCurve, QuantileOfARampIsExact) {
  const auto curve = CumulativeOfLinearDensity({0.0, 1.0}, {0.0, 2.0});
  EXPECT_DOUBLE_EQ(TotalOfCurve(curve), 1.0);
  for (const double m : {1e-8, 0.01, 0.25, 0.5, 0.99})
    EXPECT_NEAR(QuantileOfCurve(curve, m), std::sqrt(m), 1e-15) << m;
}

// Density 1 - x on [0, 1], falling to zero: mass m is reached at 1 - sqrt(1 - 2m).
TEST(CumulativeCurve, QuantileOfAFallingPieceIsExact) {
  const auto curve = CumulativeOfLinearDensity({0.0, 1.0}, {1.0, 0.0});
  for (const double m : {0.001, 0.2, 0.45, 0.4999})
    EXPECT_NEAR(QuantileOfCurve(curve, m), 1.0 - std::sqrt(1.0 - 2.0 * m), 1e-12) << m;
}

// Zero density before 2 and after 3: mass 0 gives the start of the support and
// the total mass its end, not the ends of the knots.
TEST(CumulativeCurve, EndsOfTheSupport) {
  const auto curve =
      CumulativeOfLinearDensity({0.0, 1.0, 2.0, 3.0, 4.0, 5.0}, {0.0, 0.0, 1.0, 1.0, 0.0, 0.0});
  struct Case {
    double mass;
    double expected;
  };
  for (const Case k : {Case{0.0, 1.0}, Case{TotalOfCurve(curve), 4.0}, Case{1.0, 2.5}}) {
    EXPECT_DOUBLE_EQ(QuantileOfCurve(curve, k.mass), k.expected) << k.mass;
  }
}

}  // namespace
}  // namespace korvalin::tables
