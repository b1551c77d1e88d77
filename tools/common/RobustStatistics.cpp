#include "common/RobustStatistics.h"

#include <algorithm>
#include <cmath>

namespace korvalin {
namespace {

// The median absolute deviation times this is the standard deviation of a normal sample.
constexpr double MadToStandardDeviation = 1.4826;

}  // namespace

double Median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

double RobustSpread(std::vector<double> values) {
  const double median = Median(values);
  for (double& v : values) v = std::fabs(v - median);
  return MadToStandardDeviation * Median(std::move(values));
}

}  // namespace korvalin
