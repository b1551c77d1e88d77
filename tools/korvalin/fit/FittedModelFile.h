// The file a fit leaves for `tables make --model fitted --fit FILE`: the
// fitted model's parameters, with comment lines on what was fitted to what,
// each parameter's interval and the fit's warnings.
#pragma once

#include <string>

#include "korvalin/fit/FitRun.h"
#include "korvalin/tables/data/FitFile.h"

namespace korvalin::fit {

// The fitted model as `tables make --model fitted` reads it.
tables::FittedModel FittedModelOf(const FitOutcome& outcome);

// The whole text of the fitted model's file.
std::string FittedModelFileText(const FitData& data, const FitOutcome& outcome);

}  // namespace korvalin::fit
