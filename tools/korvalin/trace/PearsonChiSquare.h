// Pearson's chi-square test of observed counts against expected counts.
#pragma once

#include <vector>

namespace korvalin::trace {

// Bins expecting fewer rays than this are pooled before the test.
constexpr double MinExpectedCount = 5.0;

struct ChiSquareResult {
  double statistic;      // sum of (observed - expected)^2 / expected; infinite if
                         // rays fell where none are expected
  int degreesOfFreedom;  // bins after pooling, less one; 0 when too few rays for a test
  double pValue;         // probability of a statistic at least this large; NaN without a test
  int binsPooled;        // bins that expected fewer than MinExpectedCount
  double raysWhereNoneExpected;  // rays in bins that expect none: each fails the test
};

// Pools every bin expecting fewer than MinExpectedCount, but more than none,
// into one bin (joined to the smallest other bin if it still expects too few),
// then tests. Any ray in a bin that expects none makes the statistic infinite.
ChiSquareResult ChiSquareTest(const std::vector<double>& observed,
                              const std::vector<double>& expected);

// P(chi-square with `degreesOfFreedom` >= statistic): the regularized upper
// incomplete gamma function Q(dof / 2, statistic / 2).
double ChiSquarePValue(double statistic, int degreesOfFreedom);

}  // namespace korvalin::trace
