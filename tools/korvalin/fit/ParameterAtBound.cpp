#include "korvalin/fit/ParameterAtBound.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace korvalin::fit {
namespace {

// A parameter within this of an end of its range, in ln p, has run to it.
constexpr double EndMargin = 1e-3;
// The rise of the weighted squares sum, in residual variances, that a one-sided
// 95% bound allows: 1.645^2.
constexpr double OneSided95Rise = 1.644854 * 1.644854;
// The profile walks from the end in steps of ln p that start at this and double
// until the rise passes its quantile, then halves the last step until the bound
// is known to this in ln p (0.5%): a score of refits across any range.
constexpr double ProfileStep = 0.6931471805599453;  // a factor 2
constexpr double BoundTolerance = 0.005;

// The problem with parameter j pinned at `value`: a range of one point.
FitProblem Pinned(FitProblem problem, int j, double value) {
  problem.bounds[j] = {value, value};
  problem.start[j] = value;
  return problem;
}

// sum w r^2 of the residuals with the weights of the fit held at the end.
double WeightedSquares(const std::vector<double>& weights, const std::vector<double>& residuals) {
  double sum = 0.0;
  for (std::size_t i = 0; i < residuals.size(); ++i) sum += weights[i] * residuals[i] * residuals[i];
  return sum;
}

// The starting values of a refit: the last fit's, held within the ranges.
std::vector<double> StartWithin(const FitProblem& problem, const std::vector<double>& values) {
  std::vector<double> start = values;
  for (std::size_t j = 0; j < start.size(); ++j)
    start[j] = std::clamp(start[j], problem.bounds[j].lower, problem.bounds[j].upper);
  return start;
}

// The bound the data give on parameter j, held at its end in `fit`: the value
// of ln p, walking away from the end, where the refitted squares sum has risen
// by OneSided95Rise residual variances; nothing if it never does within the range.
std::optional<double> DataBound(const FitProblem& heldProblem, const FitResult& fit, int j,
                                const Bounds& range, bool upper) {
  const double variance = fit.residualVariance;
  if (!(variance > 0.0)) return std::nullopt;
  const double base = WeightedSquares(fit.weights, fit.residuals);
  const double end = std::log(upper ? range.upper : range.lower);
  const double far = std::log(upper ? range.lower : range.upper);
  const double direction = upper ? -1.0 : 1.0;
  std::vector<double> start = fit.values;
  // The rise at ln p = x, the others refitted; NaN where the refit fails.
  const auto riseAt = [&](double x) {
    FitProblem trial = Pinned(heldProblem, j, std::exp(x));
    trial.start = StartWithin(trial, start);
    trial.start[j] = std::exp(x);
    const FitResult refit = FitLeastSquares(trial);
    if (!refit.converged) return std::nan("");
    start = refit.values;
    return (WeightedSquares(fit.weights, refit.residuals) - base) / variance;
  };
  double inside = end;  // the rise stays below the quantile here
  double outside = end;
  double step = ProfileStep;
  for (double x = end + direction * step;; step *= 2.0, x = inside + direction * step) {
    const bool last = direction * (x - far) >= 0.0;
    if (last) x = far;
    const double rise = riseAt(x);
    if (std::isnan(rise)) return std::nullopt;
    if (rise >= OneSided95Rise) {
      outside = x;
      break;
    }
    inside = x;
    if (last) return std::nullopt;
  }
  while (std::fabs(outside - inside) > BoundTolerance) {
    const double middle = 0.5 * (inside + outside);
    const double rise = riseAt(middle);
    if (std::isnan(rise)) break;
    (rise >= OneSided95Rise ? outside : inside) = middle;
  }
  return std::exp(inside);
}

}  // namespace

std::vector<int> ParametersAtTheirEnds(const FitProblem& problem, const FitResult& result) {
  std::vector<int> indices;
  for (int j = 0; j < problem.layout.Count(); ++j) {
    const double x = std::log(result.values[j]);
    const Bounds& b = problem.bounds[j];
    if (std::isfinite(x) && (x - std::log(b.lower) < EndMargin || std::log(b.upper) - x < EndMargin))
      indices.push_back(j);
  }
  return indices;
}

FitResult FitHoldingAtEnds(const FitProblem& problem, const FitResult& result,
                           const std::vector<int>& indices, std::vector<HeldParameter>& held) {
  FitProblem pinned = problem;
  pinned.start = StartWithin(problem, result.values);
  held.clear();
  for (const int j : indices) {
    const Bounds& b = problem.bounds[j];
    const bool upper = std::log(b.upper / result.values[j]) < std::log(result.values[j] / b.lower);
    pinned = Pinned(std::move(pinned), j, upper ? b.upper : b.lower);
    held.push_back({j, upper, std::nullopt});
  }
  FitResult fit = FitLeastSquares(pinned);
  if (!fit.converged) return fit;
  for (HeldParameter& h : held)
    h.dataBound = DataBound(pinned, fit, h.index, problem.bounds[h.index], h.upper);
  return fit;
}

std::string HeldParameterWarning(const FitProblem& problem, const HeldParameter& held) {
  const std::string name = ParameterName(problem.layout, held.index);
  const Bounds& b = problem.bounds[held.index];
  const std::string start = fmt::format(
      "parameter {} is not determined: the fit ran to the {} end of its range ({:.6g} to {:.6g}) "
      "and holds it there",
      name, held.upper ? "upper" : "lower", b.lower, b.upper);
  if (!held.dataBound)
    return start + "; the data give no bound on it within that range";
  return start + fmt::format("; the data give only {} {} {:.4g} (one-sided 95%)", name,
                             held.upper ? "above" : "below", *held.dataBound);
}

}  // namespace korvalin::fit
