// The robust losses of a fit in log space, as functions of a residual r and
// the loss scale c (z = r / c), each written through its influence psi = rho':
//   none     rho = r^2 / 2                     psi = r
//   soft-l1  rho = c^2 (sqrt(1 + z^2) - 1)     psi = r / sqrt(1 + z^2)
//   cauchy   rho = c^2 ln(1 + z^2) / 2         psi = r / (1 + z^2)
// The fit minimises sum rho by iteratively reweighted least squares: weights
// w = psi(r) / r held while the solver runs, then renewed from its residuals.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/RobustStatistics.h"

namespace korvalin::fit {

enum class Loss { None, SoftL1, Cauchy };

// The loss `--loss` names: none, soft-l1 or cauchy; nothing for another name.
std::optional<Loss> LossNamed(const std::string& name);
const char* LossName(Loss loss);

// The loss scale c relative to the robust spread of the residuals: residuals
// within it count nearly fully, those far beyond it little (soft-l1) or hardly (cauchy).
constexpr double LossScaleInSpreads = 1.5;

// The loss rho(r) of a residual.
double LossValue(Loss loss, double r, double c);

// The weight psi(r) / r of a residual.
double LossWeight(Loss loss, double r, double c);

// psi(r) and its derivative psi'(r).
double Influence(Loss loss, double r, double c);
double InfluenceSlope(Loss loss, double r, double c);

}  // namespace korvalin::fit
