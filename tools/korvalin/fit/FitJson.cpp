/*
 * Builds the JSON report of a fit from the data and the outcome. The top level takes the model's
 * layout, the point counts from culling, the solver's result and the residual figures. Helpers add
 * one entry per parameter, the lack-of-fit figures with their runs and cut-centre tests, and the
 * integrated scatter per incidence. The loss scale and the outlier figure are null when the loss
 * is none, since they belong to a robust fit only.
 */
#include "korvalin/fit/FitJson.h"

#include "korvalin/fit/FitSummary.h"
#include "korvalin/fit/Identifiability.h"
#include "korvalin/fit/LackOfFit.h"

namespace korvalin::fit {
namespace {

cli::Json ParametersJson(const FitOutcome& outcome) {
  const auto& layout = outcome.problem.layout;
  const auto& r = outcome.result;
  cli::Json parameters = cli::Json::array();
  // One entry per parameter of the layout, in the layout's order, with the name ParameterName
  // gives it.
  for (int j = 0; j < layout.Count(); ++j) {
    // The interval object gives the 95% bounds and whether they were cut at the parameter's range.
    const ParameterInterval interval = IntervalOf(outcome.problem, r, j);
    parameters.push_back({{"name", ParameterName(layout, j)},
                          {"value", r.values[j]},
                          {"std_error", r.errors[j]},
                          {"relative_percent", 100.0 * r.logErrors[j]},
                          {"interval_95", {interval.low, interval.high}},
                          {"interval_cut_at_the_range", interval.cut}});
  }
  return parameters;
}

cli::Json LackOfFitJson(const LackOfFit& lack) {
  cli::Json runs = cli::Json::array();
  // One entry per runs test, each with its count, the expected count, the z figure and whether it
  // fails.
  for (const RunsFigures& r : lack.runs)
    runs.push_back({{"along", r.along},
                    {"runs", r.runs},
                    {"expected", r.expected},
                    {"z", r.z},
                    {"fails", r.fails}});
  cli::Json centres = cli::Json::array();
  // One entry per cut-centre test, with its chi-square against its limit.
  for (const CutCentres& c : lack.centres)
    centres.push_back({{"across", c.across},
                       {"chi_square", c.chiSquare},
                       {"cuts", c.cuts},
                       {"limit", c.limit},
                       {"fails", c.fails}});
  return {{"noise_ln", lack.noise},
          {"residual_spread_ln", lack.residualSpread},
          {"reduced_chi_square", lack.reducedChiSquare},
          {"reduced_chi_square_limit", lack.chiSquareLimit},
          {"differences", lack.differences},
          {"exact", lack.exact},
          {"reduced_chi_square_fails", lack.chiSquareFails},
          {"runs", runs},
          {"cut_centres", centres}};
}

cli::Json ScatterJson(const FitData& data, const FitOutcome& outcome) {
  const std::vector<IncidenceScatter> scatter = IntegratedScatter(data, outcome);
  cli::Json list = cli::Json::array();
  for (std::size_t i = 0; i < scatter.size(); ++i)
    list.push_back(
        {{"incidence", data.incidences[i].name},
         {"data_on_scan", scatter[i].data},
         {"model_on_scan", scatter[i].modelOnScan},
         {"model_on_scan_miss_percent", 100.0 * (scatter[i].modelOnScan / scatter[i].data - 1.0)},
         {"model_whole_sphere", scatter[i].modelWhole}});
  return list;
}

}  // namespace

cli::Json FitJson(const FitData& data, const FitOutcome& outcome) {
  const auto& layout = outcome.problem.layout;
  const auto& result = outcome.result;
  const Culling& c = outcome.culling;
  const ResidualFigures figures = ResidualFiguresOf(outcome);
  cli::Json incidences = cli::Json::array();
  for (const FitIncidence& incidence : data.incidences) incidences.push_back(incidence.name);
  // Any loss but none counts as robust; only then are loss_scale_ln and outliers filled rather
  // than null.
  const bool robust = outcome.problem.loss != Loss::None;
  return {{"model", ShapeName(layout.shape)},
          {"floor", layout.floor},
          {"source", data.source},
          {"incidences", incidences},
          {"loss", LossName(outcome.problem.loss)},
          {"points",
           {{"used", c.usedCount},
            {"culled", data.points.size() - c.usedCount},
            {"value_zero", c.notPositive},
            {"model_zero", c.beyondSurface}}},
          {"converged", result.converged},
          {"evaluations", result.evaluations},
          {"rounds", result.rounds},
          {"parameters", ParametersJson(outcome)},
          {"rms_residual_ln", figures.rmsLog},
          {"rms_residual_percent_of_peak", 100.0 * figures.rmsOfPeak},
          {"lack_of_fit", LackOfFitJson(TestLackOfFit(data, outcome))},
          {"loss_scale_ln", robust ? cli::Json(result.lossScale) : cli::Json(nullptr)},
          {"outliers", robust ? cli::Json(figures.downweighted) : cli::Json(nullptr)},
          {"integrated_scatter", ScatterJson(data, outcome)},
          {"warnings", outcome.warnings}};
}

}  // namespace korvalin::fit
