// A parameter the data push to an end of its range is not a failed fit but a
// parameter the data do not determine: the fit holds it at that end, fits the
// others, and finds along the profile of the fit (the parameter held at values
// away from the end, the others refitted each time) the bound the data do give:
// where the weighted squares sum has risen by the one-sided 95% quantile of
// chi-square, 1.645^2 times the residual variance.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "korvalin/fit/LeastSquaresFit.h"

namespace korvalin::fit {

// A parameter held at an end of its range, and the bound the data give on the
// other side (nothing where the profile stays flat across the whole range).
struct HeldParameter {
  int index = 0;
  bool upper = false;  // held at the upper end of the range
  std::optional<double> dataBound;
};

// The parameters of a finished solve that ran to within a small margin of an
// end of their range, converged or not.
std::vector<int> ParametersAtTheirEnds(const FitProblem& problem, const FitResult& result);

// The fit with the parameters `held` pinned at the ends they ran to, the
// others refitted; each held parameter's data bound, into `held`.
FitResult FitHoldingAtEnds(const FitProblem& problem, const FitResult& result,
                           const std::vector<int>& indices, std::vector<HeldParameter>& held);

// The warning for a held parameter: which end, and what the data do say.
std::string HeldParameterWarning(const FitProblem& problem, const HeldParameter& held);

}  // namespace korvalin::fit
