#include "korvalin/fit/RobustLoss.h"

#include <algorithm>
#include <cmath>

namespace korvalin::fit {
namespace {

// The median absolute deviation times this is the standard deviation of a normal sample.
constexpr double MadToStandardDeviation = 1.4826;

// The median of the values (reordered in place); 0 for none.
double Median(std::vector<double>& values) {
  if (values.empty()) return 0.0;
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

}  // namespace

std::optional<Loss> LossNamed(const std::string& name) {
  if (name == "none") return Loss::None;
  if (name == "soft-l1") return Loss::SoftL1;
  if (name == "cauchy") return Loss::Cauchy;
  return std::nullopt;
}

const char* LossName(Loss loss) {
  switch (loss) {
    case Loss::None: return "none";
    case Loss::SoftL1: return "soft-l1";
    case Loss::Cauchy: return "cauchy";
  }
  return "";
}

double LossWeight(Loss loss, double r, double c) {
  const double z2 = (r / c) * (r / c);
  switch (loss) {
    case Loss::None: return 1.0;
    case Loss::SoftL1: return 1.0 / std::sqrt(1.0 + z2);
    case Loss::Cauchy: return 1.0 / (1.0 + z2);
  }
  return 1.0;
}

double Influence(Loss loss, double r, double c) { return r * LossWeight(loss, r, c); }

double InfluenceSlope(Loss loss, double r, double c) {
  const double z2 = (r / c) * (r / c);
  switch (loss) {
    case Loss::None: return 1.0;
    case Loss::SoftL1: return 1.0 / ((1.0 + z2) * std::sqrt(1.0 + z2));
    case Loss::Cauchy: return (1.0 - z2) / ((1.0 + z2) * (1.0 + z2));
  }
  return 1.0;
}

double RobustSpread(std::vector<double> residuals) {
  const double median = Median(residuals);
  for (double& r : residuals) r = std::fabs(r - median);
  return MadToStandardDeviation * Median(residuals);
}

}  // namespace korvalin::fit
