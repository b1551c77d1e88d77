/*
 * Computes quantiles and medians by partial selection on a copy of the values, and builds
 * outlier-resistant spreads from those medians. Each function takes its vector by value so it can
 * reorder it freely without touching the caller's data.
 */
#include "common/RobustStatistics.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace korvalin {
namespace {

// The median absolute deviation times this is the standard deviation of a normal sample.
constexpr double MadToStandardDeviation = 1.4826;

}  // namespace

double Quantile(std::vector<double> values, double q) {
  // Checked first, since values.size() - 1 would wrap around for an empty vector.
  if (values.empty()) return 0.0;
  const double position = q * static_cast<double>(values.size() - 1);
  const double below = std::floor(position);
  const double fraction = position - below;
  const auto at = values.begin() + static_cast<std::ptrdiff_t>(below);
  std::nth_element(values.begin(), at, values.end());
  if (fraction == 0.0) return *at;
  // nth_element leaves every later element no smaller than *at, so their minimum is the next
  // sorted value; e.g. {4,1,3,2} with q 0.5 gives position 1.5, values 2 and 3, result 2.5.
  const double next = *std::min_element(at + 1, values.end());
  return (1.0 - fraction) * *at + fraction * next;
}

double Median(std::vector<double> values) { return Quantile(std::move(values), 0.5); }

double HigherMedian(std::vector<double> values) {
  if (values.empty()) return 0.0;
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

double RobustSpread(std::vector<double> values) {
  // Median gets a copy, leaving values intact for the deviations.
  const double median = Median(values);
  for (double& v : values) v = std::fabs(v - median);
  return MadToStandardDeviation * Median(std::move(values));
}

double RobustSpreadAboutZero(std::vector<double> values) {
  for (double& v : values) v = std::fabs(v);
  return MadToStandardDeviation * Median(std::move(values));
}

}  // namespace korvalin
