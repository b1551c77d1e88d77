/*
 * Turns data and settings into a FitOutcome. It culls the points a log-space fit cannot take,
 * checks the count and per-incidence coverage, estimates a start and bounds, and checks for ranges
 * a double cannot hold. It then runs the least-squares solve, holds parameters that ran to a range
 * end and redoes the solve, and checks the result for overflow and convergence. Each failing check
 * fills outcome.errors and returns early, leaving the later fields at their defaults. Only a
 * standing result gets lack-of-fit lines and warnings, which FitVerdictOf turns into a verdict.
 */
#include "korvalin/fit/FitRun.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "korvalin/fit/Identifiability.h"
#include "korvalin/fit/LackOfFit.h"
#include "korvalin/fit/ParameterAtBound.h"
#include "korvalin/fit/StartingValues.h"

namespace korvalin::fit {
namespace {

// The problems that leave no fit to run; empty when it can run.
std::vector<std::string> ProblemsBeforeFitting(const FitData& data, const Culling& culling,
                                               const ParameterLayout& layout) {
  // This runs before culling.used is moved into the problem, so its size is still the number of
  // points kept.
  const std::size_t culled = data.points.size() - culling.used.size();
  // When nothing is left, one message replaces the other checks, which would only repeat it.
  if (culling.used.empty())
    return {fmt::format(
        "{}: every one of the {} points was culled ({} with value 0, {} where the model is 0)",
        data.source, data.points.size(), culling.notPositive, culling.beyondSurface)};
  std::vector<std::string> problems;
  // A fit needs one more point than it has parameters. A gaussian with a floor over 2 incidences
  // has 1 + 2 + 1 = 4 parameters, so it needs 5 points.
  const auto needed = static_cast<std::size_t>(layout.Count() + 1);
  if (culling.used.size() < needed)
    problems.push_back(
        fmt::format("{}: {} points left ({} culled); the {} model{} has {} parameters and "
                    "needs at least {} points",
                    data.source, culling.used.size(), culled, ShapeName(layout.shape),
                    layout.floor ? " with a floor" : "", layout.Count(), needed));
  // Only the gaussians have peaks (PeakCount is 0 for abg). Each incidence's peak can be fitted
  // only from points of that incidence.
  if (layout.PeakCount() > 0) {
    std::vector<bool> seen(data.incidences.size(), false);
    for (const auto& point : culling.used) seen[point.incidence] = true;
    for (std::size_t i = 0; i < seen.size(); ++i)
      if (!seen[i])
        problems.push_back(fmt::format("{}: {} has no point left to fit its peak", data.source,
                                       data.incidences[i].name));
  }
  return problems;
}

// The problem of values so large (or small) that a parameter's range, which reaches
// far beyond its start, overflows (or underflows) a double; empty when none.
std::string RangeOverflow(const FitData& data, const Culling& culling,
                          const StartAndBounds& start, const ParameterLayout& layout) {
  for (int j = 0; j < layout.Count(); ++j) {
    const Bounds& bounds = start.bounds[j];
    // A bound that overflowed to infinity has an infinite log, and a lower bound that underflowed
    // to 0 has a log of -infinity. Either one marks the range.
    const bool over = !std::isfinite(std::log(bounds.upper));
    const bool under = !std::isfinite(std::log(bounds.lower));
    if (!over && !under) continue;
    // culling.used is non-empty here, because RunFit calls this only after ProblemsBeforeFitting
    // found no problem.
    const auto [least, most] = std::minmax_element(
        culling.used.begin(), culling.used.end(),
        [](const FitPoint& a, const FitPoint& b) { return a.value < b.value; });
    // Only the first parameter whose range fails is reported.
    return fmt::format(
        "{}: values from {:.4g} to {:.4g} {} a double in the fit: the range of parameter {} "
        "reaches {} {:.4g}; rescale the values (the fitted shape does not depend on their unit)",
        data.source, least->value, most->value, over ? "overflow" : "underflow",
        ParameterName(layout, j), over ? "beyond the largest double," : "below the smallest,",
        over ? std::numeric_limits<double>::max() : std::numeric_limits<double>::denorm_min());
  }
  return {};
}

// The parameters with their values, one line, for messages about the last state.
std::string ParameterList(const ParameterLayout& layout, const std::vector<double>& values) {
  std::string list;
  for (int j = 0; j < layout.Count(); ++j)
    list += fmt::format("{}{} {:.6g}", j ? ", " : "", ParameterName(layout, j), values[j]);
  return list;
}

// The problems of a finished solve.
std::vector<std::string> ProblemsOfResult(const std::string& source, const FitProblem& problem,
                                          const FitResult& result) {
  // Non-finite values are checked first: a convergence message means nothing once a parameter has
  // overflowed.
  const auto notFinite = std::find_if(result.values.begin(), result.values.end(),
                                      [](double v) { return !std::isfinite(v); });
  if (notFinite != result.values.end())
    return {fmt::format("{}: the fit overflowed: parameter {} became {}; rescale the values", source,
                        ParameterName(problem.layout,
                                      static_cast<int>(notFinite - result.values.begin())),
                        *notFinite)};
  if (!result.converged)
    return {fmt::format("{}: the fit did not converge: {}; last state: {}", source, result.failure,
                        ParameterList(problem.layout, result.values))};
  // A converged solve can still carry a failure message, and it is then refused with the fitted
  // values shown.
  if (!result.failure.empty())
    return {fmt::format("{}: {}; fitted: {}", source, result.failure,
                        ParameterList(problem.layout, result.values))};
  return {};
}

// A solve whose parameters ran to ends of their range, redone with them held
// there; their warnings, naming the bound the data do give, into `warnings`.
void HoldParametersAtTheirEnds(const FitProblem& problem, FitResult& result,
                               std::vector<std::string>& warnings) {
  // When a value is not finite, the result is left alone so that ProblemsOfResult reports the
  // overflow.
  if (std::any_of(result.values.begin(), result.values.end(),
                  [](double v) { return !std::isfinite(v); }))
    return;
  const std::vector<int> ends = ParametersAtTheirEnds(problem, result);
  if (ends.empty()) return;
  std::vector<HeldParameter> held;
  FitResult holding = FitHoldingAtEnds(problem, result, ends, held);
  // The held solve replaces the free one unless it alone failed to converge. If both failed, the
  // held result is still taken.
  if (!holding.converged && result.converged) return;
  result = std::move(holding);
  // A dataBounds entry of 0 means "no data bound"; IntervalOf only looks at entries above 0.
  result.dataBounds.assign(result.values.size(), 0.0);
  for (const HeldParameter& h : held) {
    const Bounds& range = problem.bounds[h.index];
    // When the data give no bound, the far end of the range stands in, so a parameter held at its
    // upper end gets range.lower.
    result.dataBounds[h.index] = h.dataBound.value_or(h.upper ? range.lower : range.upper);
    warnings.push_back(HeldParameterWarning(problem, h));
  }
}

}  // namespace

Culling CullForLogFit(Shape shape, const std::vector<FitPoint>& points) {
  Culling culling;
  // The points kept are counted first, so that their copy is allocated once, at its size.
  const auto kept = [shape](const FitPoint& point) {
    return point.value > 0.0 && !ZeroForEveryParameter(shape, point);
  };
  culling.used.reserve(static_cast<std::size_t>(std::count_if(points.begin(), points.end(), kept)));
  for (const auto& point : points) {
    // Written as !(value > 0) so that a NaN value is also counted as not positive.
    if (!(point.value > 0.0)) {
      ++culling.notPositive;
    } else if (ZeroForEveryParameter(shape, point)) {
      ++culling.beyondSurface;
    } else {
      culling.used.push_back(point);
    }
  }
  // The count is stored separately because RunFit moves used into the problem.
  culling.usedCount = culling.used.size();
  return culling;
}

FitOutcome RunFit(const FitData& data, const FitSettings& settings) {
  FitOutcome outcome;
  outcome.culling = CullForLogFit(settings.shape, data.points);
  const ParameterLayout layout{settings.shape, settings.floor,
                               static_cast<int>(data.incidences.size())};
  outcome.errors = ProblemsBeforeFitting(data, outcome.culling, layout);
  if (!outcome.errors.empty()) return outcome;
  const StartAndBounds start = EstimateStart(layout, outcome.culling.used);
  if (std::string overflow = RangeOverflow(data, outcome.culling, start, layout);
      !overflow.empty()) {
    outcome.errors = {std::move(overflow)};
    return outcome;
  }
  // After this move, culling.used must not be relied on; usedCount and the problem's points hold
  // what it had.
  outcome.problem = FitProblem{layout,      std::move(outcome.culling.used), start.bounds,
                               start.start, settings.loss,        settings.maxEvaluations};
  outcome.result = FitLeastSquares(outcome.problem);
  std::vector<std::string> held;
  // Warnings about held parameters are collected now, but they reach outcome.warnings only if the
  // result stands.
  HoldParametersAtTheirEnds(outcome.problem, outcome.result, held);
  outcome.errors = ProblemsOfResult(data.source, outcome.problem, outcome.result);
  if (!outcome.errors.empty()) return outcome;
  const LackOfFit figures = TestLackOfFit(data, outcome);
  outcome.lackOfFit = LackOfFitLines(figures);
  // The warnings keep a fixed order: held parameters, then lack of fit, then identifiability.
  outcome.warnings = std::move(held);
  for (auto& warning : LackOfFitWarnings(figures)) outcome.warnings.push_back(std::move(warning));
  for (auto& warning : IdentifiabilityWarnings(outcome.problem, outcome.result))
    outcome.warnings.push_back(std::move(warning));
  return outcome;
}

Verdict FitVerdictOf(const FitOutcome& outcome) {
  // Errors are not consulted here. Each warning, in the order RunFit gathered them, is added as
  // Outcome::Warned.
  Verdict verdict("the model describes the data to their noise, every parameter determined");
  for (const auto& warning : outcome.warnings) verdict.Add(Outcome::Warned, warning);
  return verdict;
}

}  // namespace korvalin::fit
