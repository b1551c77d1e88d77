// Whether the data determine each fitted parameter: its 95% interval, drawn
// no wider than its range, and the warnings for a parameter whose interval
// reaches past an end of its range, whose relative error exceeds 100%, that
// the data hardly tell apart from another (correlation beyond 0.99), or across
// whose interval the model is far from linear. Such errors are a linearisation
// the data do not support: the parameter may lie anywhere along a valley of
// nearly equal fits.
#pragma once

#include <string>
#include <vector>

#include "korvalin/fit/FitRun.h"

namespace korvalin::fit {

// The half width of a 95% interval, in standard errors of ln p.
constexpr double Interval95 = 1.959964;

// A parameter's 95% interval p e^(+-1.96 SE(ln p)), each end held within the
// parameter's range; `cut` where an end was held. For a parameter held at an
// end of its range, the one-sided interval from the bound the data give to that end.
struct ParameterInterval {
  double low;
  double high;
  bool cut;
};

ParameterInterval IntervalOf(const FitProblem& problem, const FitResult& result, int j);

// How well the interval of parameter j describes the fit: at each end (ln p
// moved by 1.96 standard errors, the others following along their covariance),
// the rise of the weighted squares sum w r^2 over the rise the linearised model
// predicts, sum w (J step)^2; 1 where the model is linear across the interval.
// The end whose ratio lies farthest from 1 (in ln), its ratio; 1 where the
// interval is so narrow that it cannot matter.
double IntervalRiseRatio(const FitProblem& problem, const FitResult& result, int j);

// A warning for each parameter the data do not determine, and each pair they do not tell apart.
std::vector<std::string> IdentifiabilityWarnings(const FitProblem& problem,
                                                 const FitResult& result);

}  // namespace korvalin::fit
