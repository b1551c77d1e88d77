/*
 * Builds the JSON document of a trace. TraceJson combines the header fields, one object per
 * incidence from IncidenceJson, the exit status and the verdict. The command adds the object built
 * by TargetJson only when a target is given. Fractions are written as percent by multiplying by
 * 100, and figures that cannot be measured become null rather than numbers.
 */
#include "korvalin/trace/TraceJson.h"

#include "common/ToolLimits.h"

#include <cmath>

#include "korvalin/trace/GoodnessOfFit.h"

namespace korvalin::trace {
namespace {

cli::Json SummaryJson(const ScatterSummary& summary) {
  return {{"mean_deg", summary.meanPolar},
          {"percentile_50_deg", summary.polar50},
          {"percentile_90_deg", summary.polar90},
          {"anisotropy", summary.anisotropy}};
}

// The goodness of fit; "tested" false (and the figures null) where too few
// rays scattered for a test.
cli::Json FitJson(const IncidenceResult& result) {
  const ChiSquareResult& fit = result.fit;
  // Tested only when rays scattered and p is a number; p itself is always written, even as NaN.
  const bool tested = result.scatteredRays > 0 && !std::isnan(fit.pValue);
  const auto ifTested = [tested](const cli::Json& figure) {
    return tested ? figure : cli::Json(nullptr);
  };
  return {{"tested", tested},
          {"chi_square", ifTested(fit.statistic)},
          {"degrees_of_freedom", ifTested(fit.degreesOfFreedom)},
          {"bins_pooled", ifTested(fit.binsPooled)},
          {"p", fit.pValue},
          {"rays_where_none_expected", static_cast<std::uint64_t>(fit.raysWhereNoneExpected)},
          {"significance", result.significance},
          {"consistent",
           tested && fit.raysWhereNoneExpected == 0.0 && FitAccepted(fit, result.significance)}};
}

cli::Json SpeedJson(const TraceSpeed& speed) {
  return {{"threads", speed.threads},
          {"rays", speed.rays},
          {"seconds", speed.seconds},
          {"rays_per_second", static_cast<double>(speed.rays) / speed.seconds},
          {"checked_rays", speed.checkedRays},
          {"one_thread_seconds", speed.oneThreadSeconds},
          {"threads_agree", speed.threadsAgree}};
}

// The rays' figures against the target beside what sampling alone gives them.
cli::Json AgainstJson(const fidelity::TracedFidelity& against, double significance) {
  const fidelity::FidelityFigures& f = against.figures;
  const fidelity::SamplingNoise& noise = against.noise;
  return {{"rays", static_cast<std::uint64_t>(against.rays)},
          {"tv", f.totalVariation},
          {"stray_light_percent", 100.0 * f.strayLight},
          {"ks_of_g", f.polarKs},
          {"w1_of_g_deg", f.polarW1},
          {"sampling_alone",
           {{"tv", noise.totalVariation},
            {"stray_light_percent", 100.0 * noise.strayLight},
            {"ks_of_g", noise.polarKs},
            {"w1_of_g_deg", noise.polarW1},
            {"tv_spread", noise.totalVariationSpread},
            {"stray_light_spread_percent", 100.0 * noise.strayLightSpread}}},
          {"exact_at_least",
           {{"tv", fidelity::ExactAtLeast(f.totalVariation, noise.totalVariation,
                                          noise.totalVariationSpread, significance)},
            {"stray_light_percent",
             100.0 * fidelity::ExactAtLeast(f.strayLight, noise.strayLight,
                                            noise.strayLightSpread, significance)}}}};
}

// The verdict of an incidence as the JSON document names it.
const char* VerdictName(IncidenceVerdict verdict) {
  switch (verdict) {
    case IncidenceVerdict::Failed: return "failed";
    case IncidenceVerdict::BeyondGrid: return "beyond_the_grid";
    case IncidenceVerdict::PartlyBeyondGrid: return "partly_beyond_the_grid";
    case IncidenceVerdict::Untested: return "not_tested";
    // Passed leaves the switch and reaches the return below, as does any value outside the enum.
    case IncidenceVerdict::Passed: break;
  }
  return "passed";
}

cli::Json IncidenceJson(const IncidenceResult& result) {
  cli::Json nodes = cli::Json::array();
  for (const NodeWeight& node : result.nodes)
    nodes.push_back({{"table", node.tableNumber <= MaxTableNumber ? cli::Json(node.tableNumber)
                                                                  : cli::Json(nullptr)},
                     {"beyond_the_grid", node.tableNumber > MaxTableNumber},
                     {"percent", 100.0 * node.weight}});
  const bool scattered = result.scatteredRays > 0;
  return {{"theta_deg", result.incidence.theta},
          {"phi_deg", result.incidence.phi},
          {"rays", result.rays},
          {"scattered_rays", result.scatteredRays},
          {"tables_drawn", nodes},
          {"refused_percent", 100.0 * result.refusedFraction},
          {"tables_refused_percent", 100.0 * result.expectedRefusedFraction},
          {"transmission", {result.transmission.lowest, result.transmission.highest}},
          {"polar_angle_from_the_ray", scattered ? cli::Json{{"traced", SummaryJson(result.traced)},
                                                             {"tables", SummaryJson(result.tables)}}
                                                 : cli::Json(nullptr)},
          {"goodness_of_fit", FitJson(result)},
          {"against",
           result.fidelity && scattered ? AgainstJson(*result.fidelity, result.significance) : cli::Json(nullptr)},
          {"speed", SpeedJson(result.speed)},
          {"tables_distribution_seconds", result.expectedSeconds},
          {"verdict", VerdictName(VerdictOf(result))},
          {"passed", VerdictOf(result) == IncidenceVerdict::Passed}};
}

}  // namespace

cli::Json TargetJson(const Verdict& verdict, const TargetLimits& limits,
                     const std::string& summary) {
  // Judged whenever any limit is given. Held turns false at the first target TV or stray finding
  // that did not pass, and "passed" is null when nothing was judged.
  const bool judged = limits.totalVariation || limits.strayLight;
  bool held = true;
  for (const Finding& finding : verdict.findings())
    if ((finding.figure == TargetTvFigure || finding.figure == TargetStrayFigure) &&
        finding.outcome != Outcome::Passed)
      held = false;
  return {{"judged", judged},
          {"passed", judged ? cli::Json(held) : cli::Json(nullptr)},
          {"summary", summary}};
}

cli::Json TraceJson(const TraceHeader& header, const std::vector<IncidenceResult>& results,
                    const Verdict& verdict) {
  cli::Json incidences = cli::Json::array();
  for (const IncidenceResult& result : results) incidences.push_back(IncidenceJson(result));
  return {{"library", header.libraryPath},
          {"parameter_1", header.caption},
          {"tables", header.tableDirectory},
          {"rays_per_incidence", header.rays},
          {"seed", header.seed},
          {"transmission", header.transmission},
          {"normal", header.normal},
          {"significance", Significance},
          {"significance_per_incidence", header.significance},
          {"incidences", incidences},
          {"exit_status", verdict.exitStatus()},
          {"passed", verdict.passed()},
          {"verdict", VerdictJson(verdict)}};
}

}  // namespace korvalin::trace
