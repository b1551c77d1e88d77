// The report of a trace as one JSON document: the header's settings, each
// incidence's figures and the verdict, in the units the text prints (degrees,
// percent where it prints %), at full precision.
#pragma once

#include <vector>

#include "korvalin/cli/JsonOutput.h"
#include "korvalin/trace/IncidenceTrace.h"
#include "korvalin/trace/TraceReport.h"

namespace korvalin::trace {

// The whole report.
cli::Json TraceJson(const TraceHeader& header, const std::vector<IncidenceResult>& results);

}  // namespace korvalin::trace
