// The report of a trace as one JSON document: the header's settings, each
// incidence's figures and the verdict, in the units the text prints (degrees,
// percent where it prints %), at full precision.
#pragma once

#include <vector>

#include "korvalin/cli/JsonOutput.h"
#include "korvalin/trace/IncidenceTrace.h"
#include "korvalin/trace/TraceReport.h"
#include "korvalin/trace/TraceVerdict.h"

namespace korvalin::trace {

// The whole report, with the trace's one verdict.
cli::Json TraceJson(const TraceHeader& header, const std::vector<IncidenceResult>& results,
                    const Verdict& verdict);

// {"judged", "passed" (null when not judged), "summary"}: the target's part of
// the verdict, read from its findings.
cli::Json TargetJson(const Verdict& verdict, const TargetLimits& limits,
                     const std::string& summary);

}  // namespace korvalin::trace
