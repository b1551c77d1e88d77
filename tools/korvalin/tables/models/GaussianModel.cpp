// gaussian: a round Gaussian spot of a given full width at half maximum.
#include <cmath>
#include <memory>

#include "common/TurnAngles.h"
#include "korvalin/tables/models/AnalyticModels.h"
#include "korvalin/tables/models/ModelRegistry.h"
#include "korvalin/tables/models/OptionChecks.h"

namespace korvalin::tables {
namespace {

class GaussianModel : public ScatterModel {
 public:
  explicit GaussianModel(double fwhm) : fwhm_(fwhm) {}
  // Only the polar angle is used, which is why DependsOnAzimuth is false. At polar equal to fwhm,
  // x is 1 and the result is exp(-FourLn2).
  double Intensity(const IncidenceNode&, const ModelAngles& angles) const override {
    const double x = angles.polar / fwhm_;
    return std::exp(-FourLn2 * (x * x));
  }
  // A Gaussian never reaches zero, so the support spans the whole polar range.
  double SupportEnd(const IncidenceNode&) const override { return BackwardPolarAngle; }
  double FeatureWidth(const IncidenceNode&) const override { return fwhm_; }
  bool DependsOnAzimuth() const override { return false; }
  bool SameForEveryNode() const override { return true; }

 private:
  double fwhm_;
};

}  // namespace

ToolResult<BuiltModel> MakeGaussianModel(double fwhm) {
  // Zero, negative or non-finite widths are refused before Intensity would divide by them.
  if (!IsPositiveFinite(fwhm)) return ToolError{NotPositiveDegrees("--fwhm", fwhm)};
  return BuiltModel{std::make_unique<GaussianModel>(fwhm)};
}

ModelEntry GaussianEntry() {
  return {"gaussian",
          {{"--fwhm", "full width at half maximum, degrees"}},
          [](const ModelChoice& c) { return MakeGaussianModel(c.Number("--fwhm")); }};
}

}  // namespace korvalin::tables
