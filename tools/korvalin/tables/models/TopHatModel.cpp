// tophat: light spread evenly over a cone about the incident ray.
#include <memory>

#include <fmt/format.h>

#include "common/TurnAngles.h"
#include "korvalin/tables/models/AnalyticModels.h"
#include "korvalin/tables/models/ModelRegistry.h"
#include "korvalin/tables/models/OptionChecks.h"

namespace korvalin::tables {
namespace {

// The intensity is 1 inside a closed cone about the ray and 0 outside it, with no azimuth or node
// dependence. With halfAngle 10, polar 10 gives 1 and polar 10.01 gives 0. The cone's edge is the
// only feature, so the feature width is the half-angle itself.
class TopHatModel : public ScatterModel {
 public:
  explicit TopHatModel(double halfAngle) : halfAngle_(halfAngle) {}
  double Intensity(const IncidenceNode&, const ModelAngles& angles) const override {
    return angles.polar <= halfAngle_ ? 1.0 : 0.0;
  }
  double SupportEnd(const IncidenceNode&) const override { return halfAngle_; }
  double FeatureWidth(const IncidenceNode&) const override { return halfAngle_; }
  bool DependsOnAzimuth() const override { return false; }
  bool SameForEveryNode() const override { return true; }

 private:
  double halfAngle_;
};

}  // namespace

// A value that fails IsPositiveFinite or lies above BackwardPolarAngle yields a ToolError quoting
// the value instead of a model.
ToolResult<BuiltModel> MakeTopHatModel(double halfAngle) {
  if (!IsPositiveFinite(halfAngle) || halfAngle > BackwardPolarAngle)
    return ToolError{fmt::format(
        "--half-angle must be a number of degrees above 0 and at most 180, not {}", halfAngle)};
  return BuiltModel{std::make_unique<TopHatModel>(halfAngle)};
}

// The registry entry reads --half-angle as a number and passes it through MakeTopHatModel, so a
// bad value surfaces as that function's ToolError.
ModelEntry TopHatEntry() {
  return {"tophat",
          {{"--half-angle", "half-angle of the cone, degrees"}},
          [](const ModelChoice& c) { return MakeTopHatModel(c.Number("--half-angle")); }};
}

}  // namespace korvalin::tables
