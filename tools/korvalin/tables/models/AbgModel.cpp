// abg: the ABg scatter of a polished surface, in direction cosines.
#include <algorithm>
#include <cmath>
#include <memory>

#include <fmt/format.h>

#include "base/ScatterConstants.h"
#include "korvalin/tables/models/AnalyticModels.h"
#include "korvalin/tables/models/ModelRegistry.h"
#include "korvalin/tables/models/OptionChecks.h"

namespace korvalin::tables {
namespace {

class AbgModel : public ScatterModel {
 public:
  AbgModel(double a, double b, double g) : a_(a), b_(b), g_(g), halfG_(0.5 * g) {}
  double Intensity(const IncidenceNode& node, const ModelAngles& angles) const override {
    const Direction s = ScatteredDirection(node, angles);
    if (!(s.n > 0.0)) return 0.0;
    // |beta - beta0|^g as (|beta - beta0|^2)^(g/2).
    const double dl = s.l - node.frame.k.l;
    const double dm = s.m - node.frame.k.m;
    return s.n * a_ / (b_ + std::pow(dl * dl + dm * dm, halfG_));
  }
  // Directions beyond the surface plane carry nothing; the farthest of them
  // from the incident ray lies 90 degrees plus the incidence angle away.
  double SupportEnd(const IncidenceNode& node) const override { return 90.0 + node.theta; }
  // The core of the distribution, where |beta - beta0|^g reaches B.
  double FeatureWidth(const IncidenceNode&) const override {
    if (!(g_ > 0.0)) return 90.0;
    return std::min(90.0, std::pow(b_, 1.0 / g_) / Deg);
  }
  bool DependsOnAzimuth() const override { return true; }
  bool SameForEveryNode() const override { return false; }

 private:
  double a_;
  double b_;
  double g_;
  double halfG_;
};

}  // namespace

ToolResult<BuiltModel> MakeAbgModel(double a, double b, double g) {
  if (!IsPositiveFinite(a))
    return ToolError{fmt::format("--A must be a positive finite number, not {}", a)};
  if (!IsPositiveFinite(b))
    return ToolError{fmt::format("--B must be a positive finite number, not {}", b)};
  if (!(std::isfinite(g) && g >= 0.0))
    return ToolError{fmt::format("--g must be a finite number, 0 or more, not {}", g)};
  return BuiltModel{std::make_unique<AbgModel>(a, b, g)};
}

ModelEntry AbgEntry() {
  return {"abg", {{"--A", "A"}, {"--B", "B"}, {"--g", "g"}}, [](const ModelChoice& c) {
            return MakeAbgModel(c.Number("--A"), c.Number("--B"), c.Number("--g"));
          }};
}

}  // namespace korvalin::tables
