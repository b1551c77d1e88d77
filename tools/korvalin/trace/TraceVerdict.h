// The verdict of a trace: on the tables (does the library scatter as its
// tables say, at every incidence, the same on every thread) and, with
// --against and a limit, on the target (do the rays' figures against what was
// asked for stay within the limits, allowing for sampling). One value, from
// which the closing line, the JSON's "verdict" and the exit status come.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/Verdict.h"
#include "korvalin/trace/IncidenceTrace.h"

namespace korvalin::trace {

// Limits on the figures of the rays against the target, in the units the
// report prints; judged on what the rays say of the exact figure.
struct TargetLimits {
  std::optional<double> totalVariation;
  std::optional<double> strayLight;  // percent
};

// The JSON names of the target's figures, as the verdict's findings name them.
inline constexpr char TargetTvFigure[] = "tv_at_least";
inline constexpr char TargetStrayFigure[] = "stray_light_percent_at_least";

// The trace's one verdict. A fault of the library or a figure beyond its
// limit fails it; otherwise an incidence not tested whole leaves it not
// tested whole; an incidence that scattered no ray is not measured against
// the target (it is not tested whole already).
Verdict TraceVerdictOf(const std::vector<IncidenceResult>& results, const TargetLimits& limits);

// "target: TV up to 0.0405 (sampling alone 0.0336), stray light up to ...;
// not judged, no --max-tv or --max-stray given": the figures against the
// target over the incidences, for the text above the closing line.
std::string TargetSummary(const std::vector<IncidenceResult>& results, const TargetLimits& limits);

}  // namespace korvalin::trace
