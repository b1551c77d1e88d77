/*
 * Judges how well the data determine each fitted parameter. IntervalOf gives a 95% interval from
 * the standard error of ln p, clipped to the range or, for a held parameter, running to the bound
 * the data give. IntervalRiseRatio tests that interval's linear assumption: it steps to the
 * interval's ends along the covariance and compares the actual rise of the weighted squares sum
 * with the linear prediction. IdentifiabilityWarnings applies the interval, relative-error and
 * rise checks to each parameter not held at a bound, then flags strongly correlated pairs.
 */
#include "korvalin/fit/Identifiability.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace korvalin::fit {
namespace {

// A relative error (of ln p) beyond this leaves the parameter undetermined.
constexpr double LargestRelativeError = 1.0;
// Two parameters correlated beyond this are not told apart by the data.
constexpr double LargestCorrelation = 0.99;
// Where the squares sum rises across an interval by less than half or more than
// twice what the linearised model predicts, the interval's coverage is a guess.
constexpr double LargestRiseFactor = 2.0;
// Intervals narrower than this in ln p are not examined: the models' ln I bend
// too little across them.
constexpr double NarrowInterval = 0.05;

double Correlation(const FitResult& result, int k, int j, int l) {
  // The covariance is a row-major k-by-k matrix over ln p, and rho = C_jl / sqrt(C_jj C_ll).
  const auto at = [&](int a, int b) { return result.covariance[static_cast<std::size_t>(a) * k + b]; };
  return at(j, l) / std::sqrt(at(j, j) * at(l, l));
}

}  // namespace

ParameterInterval IntervalOf(const FitProblem& problem, const FitResult& result, int j) {
  // dataBounds is empty or shorter when nothing was held. A positive entry marks a held parameter,
  // whose interval runs from the value to that bound and is always marked cut.
  if (static_cast<std::size_t>(j) < result.dataBounds.size() && result.dataBounds[j] > 0.0)
    return {std::min(result.values[j], result.dataBounds[j]),
            std::max(result.values[j], result.dataBounds[j]), true};
  // The interval is symmetric in ln p, so it is multiplicative. With Interval95 times logError
  // equal to 0.2, a value of 2 gives about 1.637 to 2.443.
  const double low = result.values[j] * std::exp(-Interval95 * result.logErrors[j]);
  const double high = result.values[j] * std::exp(Interval95 * result.logErrors[j]);
  const Bounds& bounds = problem.bounds[j];
  return {std::max(low, bounds.lower), std::min(high, bounds.upper),
          low < bounds.lower || high > bounds.upper};
}

double IntervalRiseRatio(const FitProblem& problem, const FitResult& result, int j) {
  const int k = problem.layout.Count();
  const double spread = result.logErrors[j];
  // Narrow intervals count as fine and return 1. A NaN spread also fails the test and returns 1.
  if (!(Interval95 * spread > NarrowInterval)) return 1.0;
  std::vector<double> step(k);
  // The step follows column j of the covariance. ln p_j moves by Interval95 sigma_j, and every
  // other parameter moves along with it in proportion to its covariance with j.
  for (int l = 0; l < k; ++l)
    step[l] = Interval95 * result.covariance[static_cast<std::size_t>(l) * k + j] / spread;
  double worst = 1.0;
  std::vector<double> gradient(k);
  for (const double side : {-1.0, 1.0}) {
    std::vector<double> moved(k);
    for (int l = 0; l < k; ++l) moved[l] = result.values[l] * std::exp(side * step[l]);
    double rise = 0.0;
    double predicted = 0.0;
    for (std::size_t i = 0; i < problem.points.size(); ++i) {
      const FitPoint& point = problem.points[i];
      const double at = LogIntensity(problem.layout, result.values, point, gradient.data());
      const double change = LogIntensity(problem.layout, moved, point) - at;
      double linear = 0.0;
      for (int l = 0; l < k; ++l) linear += gradient[l] * side * step[l];
      const double w = result.weights[i];
      // With residual r = ln(model/value) and a change c in ln I, the new square minus the old is
      // (r + c)^2 - r^2 = c (2r + c).
      rise += w * change * (2.0 * result.residuals[i] + change);
      // At the optimum the linear term vanishes, so the linearised model predicts a rise of only
      // the squared change.
      predicted += w * linear * linear;
    }
    // A side with no predicted rise gives no ratio and is skipped.
    if (!(predicted > 0.0)) continue;
    const double ratio = rise / predicted;
    // A ratio that is not positive lies outside any band and is returned at once.
    if (!(ratio > 0.0)) return ratio;
    // The worst ratio is chosen by |ln ratio|, so 0.5 and 2 weigh alike. Between 0.5 and 3, the
    // ratio 3 is kept.
    if (std::fabs(std::log(ratio)) > std::fabs(std::log(worst))) worst = ratio;
  }
  return worst;
}

std::vector<std::string> IdentifiabilityWarnings(const FitProblem& problem,
                                                 const FitResult& result) {
  const ParameterLayout& layout = problem.layout;
  const int k = layout.Count();
  std::vector<std::string> warnings;
  for (int j = 0; j < k; ++j) {
    // A parameter held at an end of its range has its own warning.
    if (static_cast<std::size_t>(j) < result.atBound.size() && result.atBound[j]) continue;
    const std::string name = ParameterName(layout, j);
    const Bounds& bounds = problem.bounds[j];
    // This is an else-if chain, so each parameter gets at most one of these three warnings, the
    // first check that fails.
    if (IntervalOf(problem, result, j).cut)
      warnings.push_back(fmt::format(
          "parameter {} is not determined: its 95% interval reaches past its range {:.6g} to "
          "{:.6g} (shown cut at the range)",
          name, bounds.lower, bounds.upper));
    else if (result.logErrors[j] > LargestRelativeError)
      warnings.push_back(
          fmt::format("parameter {} is not determined: its relative error is {:.0f}%, above {:.0f}%",
                      name, 100.0 * result.logErrors[j], 100.0 * LargestRelativeError));
    else if (const double rise = IntervalRiseRatio(problem, result, j);
             !(rise > 1.0 / LargestRiseFactor && rise < LargestRiseFactor))
      warnings.push_back(fmt::format(
          "parameter {} is poorly determined: at an end of its 95% interval the fit worsens {:.2g} "
          "times as much as the interval assumes (outside 1/{:.0f} to {:.0f}); the interval is a "
          "guess",
          name, rise, LargestRiseFactor, LargestRiseFactor));
  }
  for (int j = 0; j < k; ++j)
    for (int l = j + 1; l < k; ++l) {
      // A zero error would put a zero into the correlation's denominator, so such pairs are
      // skipped.
      if (result.logErrors[j] == 0.0 || result.logErrors[l] == 0.0) continue;
      const double rho = Correlation(result, k, j, l);
      if (std::fabs(rho) > LargestCorrelation)
        warnings.push_back(fmt::format(
            "parameters {} and {} are correlated {:+.4f}: the data hardly tell them apart, and "
            "each one's error holds only with the other known",
            ParameterName(layout, j), ParameterName(layout, l), rho));
    }
  return warnings;
}

}  // namespace korvalin::fit
