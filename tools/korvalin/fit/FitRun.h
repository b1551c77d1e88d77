// A fit from data to result: the points a log-space fit cannot use culled and
// counted, the start estimated, the solve run, and every reason to refuse the
// result (too few points, none left, no convergence, parameters the data do
// not tell apart) named. A parameter that runs to an end of its range is held
// there and named with the bound the data do give: a warning, not a refusal.
#pragma once

#include <string>
#include <vector>

#include "common/Verdict.h"
#include "korvalin/fit/LeastSquaresFit.h"

namespace korvalin::fit {

struct FitSettings {
  Shape shape = Shape::Gaussian;
  bool floor = false;
  Loss loss = Loss::SoftL1;
  int maxEvaluations = 400;
};

// The points that enter the fit, and those left out, by reason.
struct Culling {
  std::vector<FitPoint> used;     // moved into the fit's problem once it runs
  std::size_t usedCount = 0;
  std::size_t notPositive = 0;    // value 0: no logarithm
  std::size_t beyondSurface = 0;  // where the model is zero whatever its parameters
};

// The points of the data a fit in log space can use.
Culling CullForLogFit(Shape shape, const std::vector<FitPoint>& points);

struct FitOutcome {
  Culling culling;
  FitProblem problem;
  FitResult result;
  std::vector<std::string> errors;    // empty when the result stands
  std::vector<std::string> warnings;  // why the result, though it stands, should not be trusted
  std::vector<std::string> lackOfFit;  // the report's lines on the lack-of-fit figures
};

// Fits the data; `source` names the data in the messages. A fit that stands
// is judged for lack of fit and for parameters the data do not determine.
FitOutcome RunFit(const FitData& data, const FitSettings& settings);

// A fit passes when nothing warns against trusting it: each warning (lack of
// fit, a parameter the data do not determine) is a reason it is warned.
Verdict FitVerdictOf(const FitOutcome& outcome);

}  // namespace korvalin::fit
