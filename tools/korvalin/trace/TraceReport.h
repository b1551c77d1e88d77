// The text report of a trace, on standard output.
#pragma once

#include <string>
#include <vector>

#include "korvalin/trace/IncidenceTrace.h"

namespace korvalin::trace {

// What the report says once, above the incidences.
struct TraceHeader {
  std::string libraryPath;
  std::string caption;  // of user parameter 1
  std::string tableDirectory;
  std::string normal;  // "+z" or "-z"
  double transmission;
  std::uint64_t rays;
  std::uint64_t seed;
  int incidences;
  double significance;  // of each incidence
};

// "10° at azimuth 30°", or "0°" where the azimuth is 0.
std::string DescribeIncidence(const Incidence& incidence);

void PrintTraceHeader(const TraceHeader& header);

void PrintIncidenceReport(const IncidenceResult& result);

}  // namespace korvalin::trace
