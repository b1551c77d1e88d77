// The text report of a fit: what was fitted to what, the points used and
// culled, each parameter with its standard error and 95% interval, the
// residuals, and the total integrated scatter of data and model per incidence.
#pragma once

#include <string>

#include "korvalin/fit/FitRun.h"

namespace korvalin::fit {

// The report, lines ending in newlines.
std::string FitReportText(const FitData& data, const FitOutcome& outcome);

// The fitted parameters with their standard errors, "A 0.0199 ± 0.00011", one
// entry per parameter, for the fit file's comments.
std::vector<std::string> ParameterLines(const FitOutcome& outcome);

}  // namespace korvalin::fit
