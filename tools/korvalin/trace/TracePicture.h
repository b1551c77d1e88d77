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
ToolStatus WriteTracePicture(const std::string& path, const std::string& title,
                             const std::vector<IncidenceResult>& results);

}  // namespace korvalin::trace
