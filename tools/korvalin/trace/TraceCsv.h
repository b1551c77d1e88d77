// The histograms of a trace as numbers, one CSV row per bin:
//   theta_in,phi_in,histogram,x_from,x_to,y_from,y_to,traced_rays,expected_rays
// "polar" rows: x is the polar angle from the ray, whole degrees; y is empty;
//   expected_rays is what the tables give for the rays that scattered.
// "lm" rows: x is l', y is m' (direction cosines); only cells holding a ray;
//   expected_rays is empty.
#pragma once

#include <string>
#include <vector>

#include "common/ToolResult.h"
#include "korvalin/trace/IncidenceTrace.h"

namespace korvalin::trace {

// Writes the file whole or not at all (a file of that name is replaced in one
// step); or a message naming the path if it cannot.
ToolStatus WriteTraceCsv(const std::string& path, const std::vector<IncidenceResult>& results);

}  // namespace korvalin::trace
