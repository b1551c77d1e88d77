/*
 * Maps `--loss` names to the Loss enum and back, and gives, for a residual r and scale c, the loss
 * rho, the weight psi/r, the influence psi and its slope psi'. Each function squares z = r / c
 * once and switches on the loss. Influence is built from LossWeight, so psi and the weight cannot
 * drift apart.
 */
#include "korvalin/fit/RobustLoss.h"

#include <cmath>

namespace korvalin::fit {
std::optional<Loss> LossNamed(const std::string& name) {
  if (name == "none") return Loss::None;
  if (name == "soft-l1") return Loss::SoftL1;
  if (name == "cauchy") return Loss::Cauchy;
  return std::nullopt;
}

const char* LossName(Loss loss) {
  switch (loss) {
    case Loss::None:
      return "none";
    case Loss::SoftL1:
      return "soft-l1";
    case Loss::Cauchy:
      return "cauchy";
  }
  // Reached only for a value outside the three enumerators.
  return "";
}

// Worked at r = c: none gives 0.5 c^2, soft-l1 gives c^2 (sqrt 2 - 1) ≈ 0.414 c^2, and cauchy
// gives c^2 ln 2 / 2 ≈ 0.347 c^2.
double LossValue(Loss loss, double r, double c) {
  const double z2 = (r / c) * (r / c);
  switch (loss) {
    case Loss::None:
      return 0.5 * r * r;
    case Loss::SoftL1:
      return c * c * (std::sqrt(1.0 + z2) - 1.0);
    case Loss::Cauchy:
      return 0.5 * c * c * std::log1p(z2);
  }
  return 0.5 * r * r;
}

double LossWeight(Loss loss, double r, double c) {
  const double z2 = (r / c) * (r / c);
  switch (loss) {
    case Loss::None:
      return 1.0;
    case Loss::SoftL1:
      return 1.0 / std::sqrt(1.0 + z2);
    case Loss::Cauchy:
      return 1.0 / (1.0 + z2);
  }
  return 1.0;
}

double Influence(Loss loss, double r, double c) { return r * LossWeight(loss, r, c); }

// The cauchy slope is zero at |r| = c and negative beyond it, so a residual's pull falls as it
// grows past the scale; the soft-l1 slope stays positive.
double InfluenceSlope(Loss loss, double r, double c) {
  const double z2 = (r / c) * (r / c);
  switch (loss) {
    case Loss::None:
      return 1.0;
    case Loss::SoftL1:
      return 1.0 / ((1.0 + z2) * std::sqrt(1.0 + z2));
    case Loss::Cauchy:
      return (1.0 - z2) / ((1.0 + z2) * (1.0 + z2));
  }
  return 1.0;
}

}  // namespace korvalin::fit
