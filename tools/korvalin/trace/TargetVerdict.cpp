/*
 * Judges the traced incidences against the user's limits on total variation and stray light, and
 * builds the one line that reports the target. JudgeTarget first uses LargestOver to find the
 * largest traced figures and their sampling levels, so every verdict line quotes them. With no
 * limit given it returns at once as not judged. Otherwise FindingsAt checks each incidence, and a
 * single finding anywhere fails the target; with none, the line names the limits that held. Stray
 * light is scaled to percent throughout, which is the unit the limits use.
 */
#include "korvalin/trace/TargetVerdict.h"

#include <algorithm>

#include <fmt/format.h>

#include "korvalin/trace/TraceReport.h"

namespace korvalin::trace {
namespace {

// The largest traced figure over the incidences measured, and the sampling level beside it.
struct Largest {
  double traced = 0.0;
  double sampling = 0.0;
};

template <typename Figure, typename Noise>
Largest LargestOver(const std::vector<IncidenceResult>& results, Figure figure, Noise noise) {
  Largest largest;
  for (const IncidenceResult& result : results)
    if (result.fidelity && result.scatteredRays > 0 && figure(*result.fidelity) >= largest.traced)
      largest = {figure(*result.fidelity), noise(*result.fidelity)};
  return largest;
}

double TvOf(const fidelity::TracedFidelity& f) { return f.figures.totalVariation; }
double TvNoiseOf(const fidelity::TracedFidelity& f) { return f.noise.totalVariation; }
// Scaled by 100 so it compares directly with --max-stray, which is given in percent.
double StrayOf(const fidelity::TracedFidelity& f) { return 100.0 * f.figures.strayLight; }
double StrayNoiseOf(const fidelity::TracedFidelity& f) { return 100.0 * f.noise.strayLight; }

// "TV 0.5860 exceeds --max-tv 0.1", or nothing where the limit holds or is not given.
std::optional<std::string> Exceeded(const char* what, const char* flag, const char* unit,
                                    double figure, const std::optional<double>& limit) {
  // A figure equal to its limit passes: TV 0.1 against --max-tv 0.1 yields nothing.
  if (!limit || figure <= *limit) return std::nullopt;
  return fmt::format("{} {:.4g}{} exceeds {} {:.6g}", what, figure, unit, flag, *limit);
}

// What the limits find at one incidence: the figures beyond them, or why it was not measured.
std::vector<std::string> FindingsAt(const IncidenceResult& result, const TargetLimits& limits) {
  // JudgeTarget calls this only when some limit is given, so an unmeasured incidence then always
  // fails the target.
  if (!result.fidelity || result.scatteredRays == 0) return {"not measured: no ray scattered"};
  std::vector<std::string> findings;
  for (const auto& finding :
       {Exceeded("TV", "--max-tv", "", TvOf(*result.fidelity), limits.totalVariation),
        Exceeded("stray light", "--max-stray", "%", StrayOf(*result.fidelity), limits.strayLight)})
    if (finding) findings.push_back(*finding);
  return findings;
}

std::string Joined(const std::vector<std::string>& parts, const char* separator) {
  std::string text;
  // The separator goes only between parts; an empty list gives an empty string.
  for (const std::string& part : parts) text += (text.empty() ? "" : separator) + part;
  return text;
}

}  // namespace

TargetVerdict JudgeTarget(const std::vector<IncidenceResult>& results, const TargetLimits& limits) {
  const Largest tv = LargestOver(results, TvOf, TvNoiseOf);
  const Largest stray = LargestOver(results, StrayOf, StrayNoiseOf);
  const std::string figures = fmt::format(
      "TV up to {:.4f} (sampling alone {:.4f}), stray light up to {:.3f}% "
      "(sampling alone {:.3f}%)",
      tv.traced, tv.sampling, stray.traced, stray.sampling);
  // Reported as not passed and not judged, so a missing limit is never read as a pass.
  if (!limits.totalVariation && !limits.strayLight)
    return {false, false, "target: not judged, no --max-tv or --max-stray given; " + figures};

  std::vector<std::string> failed;
  for (const IncidenceResult& result : results) {
    const std::vector<std::string> findings = FindingsAt(result, limits);
    if (!findings.empty())
      failed.push_back(fmt::format("at incidence {}: {}", DescribeIncidence(result.incidence),
                                   Joined(findings, ", ")));
  }
  // Every failing incidence is listed, in the order the incidences were traced.
  if (!failed.empty()) return {false, true, "target: FAILED " + Joined(failed, "; ")};
  std::vector<std::string> given;
  if (limits.totalVariation)
    given.push_back(fmt::format("--max-tv {:.6g}", *limits.totalVariation));
  if (limits.strayLight) given.push_back(fmt::format("--max-stray {:.6g}", *limits.strayLight));
  return {true, true,
          fmt::format("target: passed {} at every incidence; {}", Joined(given, " and "), figures)};
}

}  // namespace korvalin::trace
