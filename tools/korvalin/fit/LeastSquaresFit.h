// Robust nonlinear least squares in log space: the residual of a point is
// ln I(point; p) - ln(value), and the fit minimises sum rho(r) for the loss at
// scale c by Levenberg-Marquardt steps on the normal equations
//   (H + mu diag H) step = -g,  g = sum psi(r) J_i,  H = sum max(0, psi'(r)) J_i J_i^T
// (the Gauss-Newton matrix of the loss), accumulated over blocks
// of points so that memory does not grow with the points beyond their residuals;
// Eigen solves each k x k system. Rounds renew c from the residuals until the
// parameters settle. Each parameter is kept within its bounds by the transform
// ln p = middle + half-width sin(theta); a range of one point holds its
// parameter there. The covariance at the optimum is the sandwich
// (J^T J)^-1 (sum psi^2 J_i J_i^T) (J^T J)^-1 n / (n - k) over (mean psi')^2
// in ln p, which holds where the noise differs from point to point; where it
// does not, it is (J^T J)^-1 times the residual variance sum psi^2 / (n - k)
// over (mean psi')^2 (for the plain loss sum r^2 / (n - k)).
#pragma once

#include <string>
#include <vector>

#include "korvalin/fit/FitShapes.h"
#include "korvalin/fit/RobustLoss.h"

namespace korvalin::fit {

// A parameter's range, both ends positive and finite.
struct Bounds {
  double lower;
  double upper;
};

struct FitProblem {
  ParameterLayout layout;
  std::vector<FitPoint> points;  // those used: value above 0, model not zero everywhere
  std::vector<Bounds> bounds;    // one per parameter
  std::vector<double> start;     // within the bounds
  Loss loss = Loss::SoftL1;
  int maxEvaluations = 400;  // of the residuals, by each round's Levenberg-Marquardt solve
};

struct FitResult {
  std::vector<double> values;
  std::vector<double> errors;     // standard errors (delta method from ln p); 0 at a bound
  std::vector<double> logErrors;  // standard errors of ln p
  std::vector<double> covariance;  // of ln p, k x k row by row; 0 for a parameter at a bound
  std::vector<bool> atBound;      // the parameter ended at (within 1e-6 of) an end of its range, or is held
  std::vector<double> residuals;  // ln I - ln value, per point
  std::vector<double> weights;    // the loss's final weight per point
  double lossScale = 0.0;         // c
  double residualVariance = 0.0;  // sum psi^2 / (n - k) over (mean psi')^2
  // For a parameter held at an end of its range, the bound the data give on the
  // other side (the range's other end where they give none); 0 for the others.
  std::vector<double> dataBounds;
  int evaluations = 0;            // residual evaluations over all solves
  int rounds = 0;                 // rounds of the loss scale
  bool converged = false;
  std::string failure;  // why there is no covariance, or why the fit stopped
};

// The fit of the problem's points from its start.
FitResult FitLeastSquares(const FitProblem& problem);

}  // namespace korvalin::fit
