/*
 * Tests observed counts against expected ones with Pearson's statistic. ChiSquareTest first totals
 * the rays in bins that expect none, PooledBins folds the bins expecting fewer than
 * MinExpectedCount into one, BinTerm sums over what is left, and ChiSquarePValue converts the
 * statistic using the bin count less one. Example: with expected {10, 3, 1, 0, 8} and observed
 * {12, 2, 0, 1, 7}, the pool (2, 4) still expects too few and joins (7, 8) to give (9, 12),
 * leaving one degree of freedom, and the ray in the empty bin makes the statistic infinite and the
 * p-value 0.
 */
#include "korvalin/trace/PearsonChiSquare.h"

#include <algorithm>
#include <boost/math/special_functions/gamma.hpp>
#include <cmath>
#include <limits>

namespace korvalin::trace {
namespace {

struct Bin {
  double observed;
  double expected;
};

// The bins left after pooling those that expect too few rays; bins that
// expect none are left out.
std::vector<Bin> PooledBins(const std::vector<double>& observed,
                            const std::vector<double>& expected, int& binsPooled) {
  std::vector<Bin> kept;
  Bin pool{0.0, 0.0};
  binsPooled = 0;
  for (std::size_t i = 0; i < observed.size(); ++i) {
    // A bin expecting exactly MinExpectedCount is kept; a negative or NaN expectation fails both
    // tests and is dropped like a zero one.
    if (expected[i] >= MinExpectedCount) {
      kept.push_back({observed[i], expected[i]});
    } else if (expected[i] > 0.0) {
      pool = {pool.observed + observed[i], pool.expected + expected[i]};
      ++binsPooled;
    }
  }
  if (binsPooled == 0) return kept;
  if (pool.expected >= MinExpectedCount || kept.empty()) {
    kept.push_back(pool);
  } else {
    Bin& smallest = *std::min_element(kept.begin(), kept.end(), [](const Bin& x, const Bin& y) {
      return x.expected < y.expected;
    });
    smallest = {smallest.observed + pool.observed, smallest.expected + pool.expected};
  }
  return kept;
}

// (O - E)^2 / E
double BinTerm(const Bin& bin) {
  const double difference = bin.observed - bin.expected;
  return difference * difference / bin.expected;
}

// The rays counted in bins that expect none.
double RaysWhereNoneExpected(const std::vector<double>& observed,
                             const std::vector<double>& expected) {
  double rays = 0.0;
  for (std::size_t i = 0; i < observed.size(); ++i)
    if (!(expected[i] > 0.0)) rays += observed[i];
  return rays;
}

}  // namespace

double ChiSquarePValue(double statistic, int degreesOfFreedom) {
  // Checked before the degrees of freedom, so an infinite statistic gives 0 even when a single bin
  // is left.
  if (std::isinf(statistic)) return 0.0;
  if (degreesOfFreedom < 1) return std::numeric_limits<double>::quiet_NaN();
  return boost::math::gamma_q(0.5 * degreesOfFreedom, 0.5 * statistic);
}

ChiSquareResult ChiSquareTest(const std::vector<double>& observed,
                              const std::vector<double>& expected) {
  ChiSquareResult result{0.0, 0, 0.0, 0, RaysWhereNoneExpected(observed, expected)};
  const std::vector<Bin> bins = PooledBins(observed, expected, result.binsPooled);
  for (const Bin& bin : bins) result.statistic += BinTerm(bin);
  if (result.raysWhereNoneExpected > 0.0)
    result.statistic = std::numeric_limits<double>::infinity();
  result.degreesOfFreedom = std::max(0, static_cast<int>(bins.size()) - 1);
  result.pValue = ChiSquarePValue(result.statistic, result.degreesOfFreedom);
  return result;
}

}  // namespace korvalin::trace
