// The picture of a trace: for each incidence, the scattered directions over
// direction-cosine space (l', m') as a heat map, and the histogram of the polar
// angle from the ray against the curve the tables give.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "korvalin/trace/IncidenceTrace.h"

namespace korvalin::trace {

// Writes a PNG file; returns a message naming the path if it cannot.
std::optional<std::string> WriteTracePicture(const std::string& path, const std::string& title,
                                             const std::vector<IncidenceResult>& results);

}  // namespace korvalin::trace
