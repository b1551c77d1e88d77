// elliptical: a Gaussian spot with different widths toward a and toward b.
#include <algorithm>
#include <cmath>
#include <memory>

#include "common/TurnAngles.h"
#include "korvalin/tables/models/AnalyticModels.h"
#include "korvalin/tables/models/ModelRegistry.h"
#include "korvalin/tables/models/OptionChecks.h"

namespace korvalin::tables {
namespace {

class EllipticalModel : public ScatterModel {
 public:
  EllipticalModel(double fwhmA, double fwhmB) : fwhmA_(fwhmA), fwhmB_(fwhmB) {}
  // Each axis is scaled by its own width: the cosine part by fwhmA and the sine part by fwhmB. At
  // azimuth 0 the sine part is 0, so the exponent reduces to the round Gaussian of width fwhmA.
  double Intensity(const IncidenceNode&, const ModelAngles& angles) const override {
    const double alongA = angles.cosAzimuth / fwhmA_;
    const double alongB = angles.sinAzimuth / fwhmB_;
    const double g2 = angles.polar * angles.polar;
    return std::exp(-FourLn2 * g2 * (alongA * alongA + alongB * alongB));
  }
  double SupportEnd(const IncidenceNode&) const override { return BackwardPolarAngle; }
  // The narrower of the two widths is reported, since that is the sharpest falloff the spot has.
  double FeatureWidth(const IncidenceNode&) const override { return std::min(fwhmA_, fwhmB_); }
  bool DependsOnAzimuth() const override { return true; }
  // Intensity never reads the node, so one shape serves every incidence.
  bool SameForEveryNode() const override { return true; }

 private:
  double fwhmA_;
  double fwhmB_;
};

}  // namespace

ToolResult<BuiltModel> MakeEllipticalModel(double fwhmA, double fwhmB) {
  // The widths are checked in order, so when both are bad only --fwhm-a is reported.
  if (!IsPositiveFinite(fwhmA)) return ToolError{NotPositiveDegrees("--fwhm-a", fwhmA)};
  if (!IsPositiveFinite(fwhmB)) return ToolError{NotPositiveDegrees("--fwhm-b", fwhmB)};
  // Equal widths go to the round Gaussian, which reports no azimuth dependence.
  if (fwhmA == fwhmB) return MakeGaussianModel(fwhmA);
  return BuiltModel{std::make_unique<EllipticalModel>(fwhmA, fwhmB)};
}

ModelEntry EllipticalEntry() {
  return {
      "elliptical",
      {{"--fwhm-a", "full width toward a, degrees"}, {"--fwhm-b", "full width toward b, degrees"}},
      [](const ModelChoice& c) {
        return MakeEllipticalModel(c.Number("--fwhm-a"), c.Number("--fwhm-b"));
      }};
}

}  // namespace korvalin::tables
