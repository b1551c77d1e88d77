// The report of a fit as one JSON document: what was fitted to what, the
// points, each parameter with its standard error and 95% interval, the
// residuals, the lack-of-fit figures, the integrated scatter and the warnings,
// in the units the text prints, at full precision.
#pragma once

#include "korvalin/cli/JsonOutput.h"
#include "korvalin/fit/FitRun.h"

namespace korvalin::fit {

cli::Json FitJson(const FitData& data, const FitOutcome& outcome);

}  // namespace korvalin::fit
