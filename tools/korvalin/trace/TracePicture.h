// The picture of a trace: for each incidence, the scattered directions over
// direction-cosine space (l', m') as a heat map, and the histogram of the polar
// angle from the ray against the curve the tables give.
#pragma once

#include <string>
#include <vector>

#include "common/ToolResult.h"
#include "korvalin/trace/IncidenceTrace.h"

namespace korvalin::trace {

// Writes a PNG file, or says why it cannot in a message naming the path.
// The histogram of G a row of the picture draws, all on the same bars of
// `cellsPerBar` polar cells (`width` degrees each), as the fraction of
// scattered rays per degree: the traced rays, the tables' expectation and,
// when traced against one, the target's (else empty).
struct PolarBars {
  double width;
  std::vector<double> traced;
  std::vector<double> tables;
  std::vector<double> target;
};

PolarBars PolarBarsOf(const IncidenceResult& result, int cellsPerBar, int cellsShown);

ToolStatus WriteTracePicture(const std::string& path, const std::string& title,
                             const std::vector<IncidenceResult>& results);

}  // namespace korvalin::trace
