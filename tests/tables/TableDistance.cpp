/*
 * Measures how far one table's distributions sit from a reference's, in probability rather than
 * angle. Each interior polar quantile of the table is placed on the reference's piecewise-linear
 * cumulative distribution, and the largest gap from that quantile's own probability is kept; the
 * azimuth rows are scanned the same way, every quantile included, and the largest gap is kept
 * separately.
 */
#include "TableDistance.h"

#include <algorithm>
#include <cmath>

namespace korvalin::testing {
namespace {

// The cumulative probability at x of increasing quantiles q[0..last] taken at
// probabilities c/last, linear between them.
template <typename Value>
double CumulativeAt(const Value* q, int last, double x) {
  // Below the first or above the last quantile, the probability is clamped to 0 or 1.
  if (x <= q[0]) return 0.0;
  if (x >= q[last]) return 1.0;
  // The index c is the last quantile not above x. For example, with q = {0, 10, 20}, last = 2 and
  // x = 15, upper_bound lands on index 2, so c = 1, within = 0.5 and the result is 1.5 / 2 = 0.75.
  const int c = static_cast<int>(std::upper_bound(q, q + last + 1, static_cast<Value>(x)) - q) - 1;
  const double width = q[c + 1] - q[c];
  // Tied quantiles give zero width and take the lower end, which avoids a division by zero.
  const double within = width > 0.0 ? (x - q[c]) / width : 0.0;
  return (c + within) / last;
}

}  // namespace

TableDistance DistanceBetweenTables(const ScatterTable& table, const ScatterTable& reference) {
  TableDistance distance{0.0, 0.0};
  const int lastPolar = PolarQuantileCount - 1;
  for (int j = 1; j < lastPolar; ++j) {
    const double p = CumulativeAt(reference.PolarQuantiles, lastPolar, table.PolarQuantiles[j]);
    distance.polar = std::max(distance.polar, std::fabs(p - static_cast<double>(j) / lastPolar));
  }
  const int lastAzimuth = AzimuthQuantileCount - 1;
  // The row count is the integer part of the reference's second-to-last polar quantile.
  const int rows = static_cast<int>(reference.PolarQuantiles[lastPolar - 1]);
  for (int i = 0; i < rows; ++i)
    for (int c = 0; c <= lastAzimuth; ++c) {
      const double p =
          CumulativeAt(reference.AzimuthQuantiles[i], lastAzimuth, table.AzimuthQuantiles[i][c]);
      distance.azimuth =
          std::max(distance.azimuth, std::fabs(p - static_cast<double>(c) / lastAzimuth));
    }
  return distance;
}

}  // namespace korvalin::testing
