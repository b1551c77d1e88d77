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

// The exit status of a trace: ExitCheckFailed when an incidence shows a fault
// (its rays do not fit its tables, or differ between one thread and all);
// ExitNotCovered when none does but an incidence was not tested whole (beyond
// the grid, whole or in part, or too few rays scattered); ExitSuccess when
// every incidence was tested whole and fits.
int TraceExitStatus(const std::vector<IncidenceResult>& results);

// The closing lines: each incidence not tested whole with the reason, then
// passed, NOT passed (no fault, but not everything tested), or FAILED and
// which incidences did.
void PrintTraceVerdict(const std::vector<IncidenceResult>& results);

}  // namespace korvalin::trace
