/*
 * Reduces the incidence results to the trace's single verdict. TraceVerdictOf starts a Verdict
 * from the passing sentence, and for each incidence adds a Failed or NotTestedWhole outcome
 * according to VerdictOf. It then lets JudgeTarget judge TV and stray light against the limits
 * given. TargetSummary separately reports the largest target figures and whether they were judged.
 * Every message names its incidence through DescribeIncidence.
 */
#include "korvalin/trace/TraceVerdict.h"

#include <cmath>

#include <fmt/format.h>

#include "korvalin/trace/GoodnessOfFit.h"
#include "korvalin/trace/TraceReport.h"

namespace korvalin::trace {
namespace {

// Why an incidence was not tested whole, and the grid's limits where they are the reason.
std::string WhyNotTestedWhole(const IncidenceResult& result) {
  // Any verdict other than the two grid cases falls to default, where the message depends only on
  // whether any ray scattered.
  switch (VerdictOf(result)) {
    case IncidenceVerdict::BeyondGrid:
      return fmt::format(
          "beyond the grid: every call refused (a set covers incidences up to {:g}° from +z; "
          "from {:g}° on, the library refuses every call)",
          LastPolarNode, FirstPolarAngleRefusedWhole);
    case IncidenceVerdict::PartlyBeyondGrid:
      // The share of calls past the grid comes from BeyondGridShare of the nodes drawn; a NaN
      // p-value means the scattered rays were too few to test.
      return fmt::format(
          "partly beyond the grid: {:.2f}% of the calls step past the last polar node ({:g}° "
          "from +z) and are refused, all of them from {:g}°; the rays scattered {}",
          100.0 * BeyondGridShare(result.nodes), LastPolarNode, FirstPolarAngleRefusedWhole,
          std::isnan(result.fit.pValue) ? "are too few to test" : "fit the tables");
    default:
      return result.scatteredRays == 0 ? "not tested: no ray scattered"
                                       : "not tested: too few rays scattered";
  }
}

// Why an incidence failed: its draws against its tables, or its threads.
std::string WhyFailed(const IncidenceResult& result) {
  // Disagreeing threads are named before a failed fit and take precedence over it.
  if (!result.speed.threadsAgree) return "DIFFERENT directions on one thread and on all";
  return "the library's draws are NOT consistent with its tables";
}

// The figures of the rays against the target, judged on what they say of the exact figures.
void JudgeTarget(Verdict& verdict, const IncidenceResult& result, const TargetLimits& limits) {
  // Incidences without fidelity figures, or with nothing scattered, add nothing to the verdict.
  if (!result.fidelity || result.scatteredRays == 0) return;
  const fidelity::TracedFidelity& f = *result.fidelity;
  const std::string where = DescribeIncidence(result.incidence);
  // ExactAtLeast bounds the exact TV from below, given the traced figure, sampling's own figure
  // and its spread, at the incidence's significance; this bound, not the traced figure, is judged.
  const double tv = fidelity::ExactAtLeast(f.figures.totalVariation, f.noise.totalVariation,
                                           f.noise.totalVariationSpread, result.significance);
  // value_or(0.0) only feeds the message text.
  verdict.Judge(TargetTvFigure, tv, limits.totalVariation,
                fmt::format("at incidence {}: TV {:.4f} exceeds --max-tv {:.6g} by more than "
                            "sampling allows (the exact TV is at least {:.4f})",
                            where, f.figures.totalVariation, limits.totalVariation.value_or(0.0),
                            tv));
  // Scaled to percent so it is judged against limits.strayLight, which the message gives in
  // percent.
  const double stray = 100.0 * fidelity::ExactAtLeast(f.figures.strayLight, f.noise.strayLight,
                                                      f.noise.strayLightSpread,
                                                      result.significance);
  verdict.Judge(TargetStrayFigure, stray, limits.strayLight,
                fmt::format("at incidence {}: stray light {:.3f}% exceeds --max-stray {:.6g}% by "
                            "more than sampling allows (the exact stray light is at least {:.3f}%)",
                            where, 100.0 * f.figures.strayLight, limits.strayLight.value_or(0.0),
                            stray));
}

// "--max-tv 0.05 and --max-stray 1", the limits given.
std::string GivenLimits(const TargetLimits& limits) {
  std::string text;
  if (limits.totalVariation) text = fmt::format("--max-tv {:.6g}", *limits.totalVariation);
  if (limits.strayLight)
    text += fmt::format("{}--max-stray {:.6g}", text.empty() ? "" : " and ", *limits.strayLight);
  return text;
}

}  // namespace

Verdict TraceVerdictOf(const std::vector<IncidenceResult>& results, const TargetLimits& limits) {
  std::string passed = fmt::format(
      "every incidence tested fits its tables (significance {}), the same on every thread",
      Significance);
  const bool judgesTarget = limits.totalVariation || limits.strayLight;
  // "hold" agrees with two limits and "holds" with one.
  if (judgesTarget)
    passed += fmt::format("; the target's {} hold{} at every incidence, allowing for sampling",
                          GivenLimits(limits),
                          limits.totalVariation && limits.strayLight ? "" : "s");
  Verdict verdict(passed);
  for (const IncidenceResult& result : results) {
    const std::string where = DescribeIncidence(result.incidence);
    // Passed adds nothing; every verdict besides Failed and Passed counts as not tested whole.
    switch (VerdictOf(result)) {
      case IncidenceVerdict::Failed:
        verdict.Add(Outcome::Failed, fmt::format("at incidence {}: {}", where, WhyFailed(result)));
        break;
      case IncidenceVerdict::Passed:
        break;
      default:
        verdict.Add(Outcome::NotTestedWhole,
                    fmt::format("at incidence {}: {}", where, WhyNotTestedWhole(result)));
    }
    // The target is judged at every incidence, whatever its own outcome.
    JudgeTarget(verdict, result, limits);
  }
  return verdict;
}

std::string TargetSummary(const std::vector<IncidenceResult>& results, const TargetLimits& limits) {
  double tv = 0.0, tvNoise = 0.0, stray = 0.0, strayNoise = 0.0;
  for (const IncidenceResult& result : results) {
    if (!result.fidelity || result.scatteredRays == 0) continue;
    const fidelity::TracedFidelity& f = *result.fidelity;
    // Each figure's largest value is kept with the sampling figure of the same incidence; with >=,
    // ties go to the later incidence. With no fidelity anywhere, all four stay 0.
    if (f.figures.totalVariation >= tv) tv = f.figures.totalVariation, tvNoise = f.noise.totalVariation;
    if (f.figures.strayLight >= stray) stray = f.figures.strayLight, strayNoise = f.noise.strayLight;
  }
  const std::string figures = fmt::format(
      "TV up to {:.4f} (sampling alone {:.4f}), stray light up to {:.3f}% (sampling alone "
      "{:.3f}%)",
      tv, tvNoise, 100.0 * stray, 100.0 * strayNoise);
  // Without either limit the figures are still printed, marked as not judged.
  if (!limits.totalVariation && !limits.strayLight)
    return "target: " + figures + "; not judged, no --max-tv or --max-stray given";
  return "target: " + figures + "; judged by " + GivenLimits(limits) +
         " on what the rays say of the exact figures";
}

}  // namespace korvalin::trace
