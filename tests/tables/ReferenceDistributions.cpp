/*
 * Integrates a density on a fine grid and inverts the running integral, giving reference polar
 * quantiles and the share of mass past the table's end; CumulativeIntegral feeds both other
 * routines.
 */
#include "ReferenceDistributions.h"

#include <algorithm>

namespace korvalin::testing {
namespace {

constexpr double TableEnd = 86.0;
// 86 / 172000 = 0.0005 degree per step, and the count is even, as the Simpson pairs need.
constexpr int ReferenceSteps = 172000;  // steps of 0.0005 degree up to 86

}  // namespace

std::vector<double> CumulativeIntegral(const std::function<double(double)>& f, double from,
                                       double to, int n) {
  const double h = (to - from) / n;
  std::vector<double> values(n + 1);
  for (int i = 0; i <= n; ++i) values[i] = f(from + h * i);
  std::vector<double> cumulative(n + 1, 0.0);
  for (int i = 2; i <= n; i += 2) {
    cumulative[i] = cumulative[i - 2] + h / 3.0 * (values[i - 2] + 4.0 * values[i - 1] + values[i]);
    // An odd point takes the trapezoid over its single step up from the even point below it.
    cumulative[i - 1] = cumulative[i - 2] + h / 2.0 * (values[i - 2] + values[i - 1]);
  }
  return cumulative;
}

double InverseOfCumulative(const std::vector<double>& cumulative, double from, double to,
                           double mass) {
  const int n = static_cast<int>(cumulative.size()) - 1;
  const auto above = std::lower_bound(cumulative.begin(), cumulative.end(), mass);
  // lower_bound finds the first point at or above mass; clamping to 1..n keeps a whole segment, so
  // mass 0 returns `from`.
  const int k = std::clamp(static_cast<int>(above - cumulative.begin()), 1, n);
  const double t = (mass - cumulative[k - 1]) / (cumulative[k] - cumulative[k - 1]);
  return from + (to - from) * (k - 1 + t) / n;
}

std::vector<double> ReferencePolarQuantiles(const std::function<double(double)>& density) {
  const auto cumulative = CumulativeIntegral(density, 0.0, TableEnd, ReferenceSteps);
  std::vector<double> quantiles;
  for (int j = 1; j <= 99; ++j)
    quantiles.push_back(
        InverseOfCumulative(cumulative, 0.0, TableEnd, cumulative.back() * j / 100.0));
  return quantiles;
}

double ReferenceCutFraction(const std::function<double(double)>& density) {
  const double kept = CumulativeIntegral(density, 0.0, TableEnd, ReferenceSteps).back();
  // 188000 steps over the 94 degrees from 86 to 180 keep the same 0.0005-degree step beyond the
  // cut.
  const double beyond = CumulativeIntegral(density, TableEnd, 180.0, 188000).back();
  return beyond / (kept + beyond);
}

}  // namespace korvalin::testing
