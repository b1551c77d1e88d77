// The verdict of `trace --against` on the target: the traced rays' figures
// against the limits a user sets on them. The verdict on the tables (the
// goodness of fit) says nothing of the target; without a limit the target is
// named as not judged, never as passed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "korvalin/trace/IncidenceTrace.h"

namespace korvalin::trace {

// Limits on the traced rays' figures against the target, in the units the
// report prints; a figure passes its limit when it is not above it.
struct TargetLimits {
  std::optional<double> totalVariation;
  std::optional<double> strayLight;  // percent
};

struct TargetVerdict {
  bool passed;       // every limit given holds at every incidence measured, and one was given
  bool judged;       // a limit was given
  std::string line;  // "target: ..."
};

// The verdict over the incidences measured against the target. An incidence
// that scattered no ray cannot be measured: with a limit given it fails the
// verdict, named with the reason.
TargetVerdict JudgeTarget(const std::vector<IncidenceResult>& results, const TargetLimits& limits);

}  // namespace korvalin::trace
