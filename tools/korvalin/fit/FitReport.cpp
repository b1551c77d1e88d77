/*
 * Builds the plain-text report of a finished fit from the data and the FitOutcome that RunFit
 * returns. The report has a header naming model, source and loss, then the point counts, the
 * solver's stopping state, a parameter table with intervals, the residual figures, the lack-of-fit
 * lines, the loss scale when a loss is in use, and the integrated scatter per incidence. Each
 * helper in the unnamed namespace returns one newline-ended section, and FitReportText joins them
 * in that order.
 */
#include "korvalin/fit/FitReport.h"

#include <fmt/format.h>

#include "korvalin/fit/FitSummary.h"
#include "korvalin/fit/Identifiability.h"

namespace korvalin::fit {
namespace {

std::string ModelDescription(const ParameterLayout& layout) {
  return fmt::format("{}{}", ShapeName(layout.shape), layout.floor ? " with a floor" : "");
}

std::string PointsLine(const FitData& data, const FitOutcome& outcome) {
  const Culling& c = outcome.culling;
  // The culled count comes from usedCount, not culling.used.size(). RunFit moves culling.used into
  // the problem, so after the fit that vector no longer gives the count.
  return fmt::format(
      "points: {} used, {} culled ({} with value 0, {} where the model is 0 whatever its "
      "parameters)\n",
      c.usedCount, data.points.size() - c.usedCount, c.notPositive, c.beyondSurface);
}

std::string ParameterTable(const FitOutcome& outcome) {
  const auto& layout = outcome.problem.layout;
  const auto& r = outcome.result;
  std::string text = fmt::format("{:<10} {:>14} {:>14} {:>9}   {}\n", "parameter", "value",
                                 "std. error", "relative", "95% interval");
  for (int j = 0; j < layout.Count(); ++j) {
    // For a parameter held at an end of its range, IntervalOf spans from the value to the bound
    // the data give and marks the interval cut. Such a parameter therefore also reads "cut at the
    // range".
    const ParameterInterval interval = IntervalOf(outcome.problem, r, j);
    // The relative column is the standard error of ln p as a percentage, so a logErrors entry of
    // 0.012 prints as 1.200%.
    text += fmt::format("{:<10} {:>14.6g} {:>14.4g} {:>8.3f}%   [{:.6g}, {:.6g}]{}\n",
                        ParameterName(layout, j), r.values[j], r.errors[j], 100.0 * r.logErrors[j],
                        interval.low, interval.high, interval.cut ? " cut at the range" : "");
  }
  return text;
}

std::string ScatterTable(const FitData& data, const FitOutcome& outcome) {
  const std::vector<IncidenceScatter> scatter = IntegratedScatter(data, outcome);
  // IntegratedScatter is empty only when every point has a zero solid angle.
  if (scatter.empty())
    return "total integrated scatter: none for profiles (a cut spans no solid angle)\n";
  std::string text =
      "total integrated scatter (the intensity integrated over solid angle, in the data's "
      "units):\n";
  for (std::size_t i = 0; i < scatter.size(); ++i)
    text += fmt::format(
        "  {}: data {:.6g} and model {:.6g} ({:+.2f}%) summed on the scan's cells; model {:.6g} "
        "integrated over the whole sphere\n",
        data.incidences[i].name, scatter[i].data, scatter[i].modelOnScan,
        100.0 * (scatter[i].modelOnScan / scatter[i].data - 1.0), scatter[i].modelWhole);
  return text;
}

}  // namespace

std::string FitReportText(const FitData& data, const FitOutcome& outcome) {
  const auto& result = outcome.result;
  std::string text =
      fmt::format("fit of {} to {} ({} incidence{}), in log space, loss {}\n",
                  ModelDescription(outcome.problem.layout), data.source, data.incidences.size(),
                  data.incidences.size() == 1 ? "" : "s", LossName(outcome.problem.loss));
  text += PointsLine(data, outcome);
  // The word "round" gets a plural only when rounds is not exactly 1.
  text += fmt::format("{} in {} evaluations over {} round{} of the loss scale\n",
                      result.converged ? "converged" : "stopped", result.evaluations, result.rounds,
                      result.rounds == 1 ? "" : "s");
  text += ParameterTable(outcome);
  // The residual figures cover only the points the fit used, that is, the problem's points and not
  // all of data.points.
  const ResidualFigures figures = ResidualFiguresOf(outcome);
  text += fmt::format("RMS residual: {:.4f} in ln units; {:.3f}% of the peak\n", figures.rmsLog,
                      100.0 * figures.rmsOfPeak);
  for (const auto& line : outcome.lackOfFit) text += line + "\n";
  // The loss scale and the outlier count are printed only when a loss other than Loss::None was
  // fitted.
  if (outcome.problem.loss != Loss::None)
    text +=
        fmt::format("loss scale {:.4g} in ln units; {} points weigh less than half (outliers)\n",
                    result.lossScale, figures.downweighted);
  text += ScatterTable(data, outcome);
  return text;
}

// Each line holds the value and the standard error only, without the interval, for the fit file's
// comments.
std::vector<std::string> ParameterLines(const FitOutcome& outcome) {
  std::vector<std::string> lines;
  for (int j = 0; j < outcome.problem.layout.Count(); ++j)
    lines.push_back(fmt::format("{} {:.8g} ± {:.4g}", ParameterName(outcome.problem.layout, j),
                                outcome.result.values[j], outcome.result.errors[j]));
  return lines;
}

}  // namespace korvalin::fit
