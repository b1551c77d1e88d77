// fitted: the analytic model `korvalin fit` wrote to a file, with its floor.
#include <algorithm>
#include <memory>

#include <fmt/format.h>

#include "common/TurnAngles.h"
#include "korvalin/tables/data/CsvFields.h"
#include "korvalin/tables/data/FitFile.h"
#include "korvalin/tables/models/AnalyticModels.h"
#include "korvalin/tables/models/ModelRegistry.h"

namespace korvalin::tables {
namespace {

// The farthest a direction that leaves on the +z side lies from the incident
// ray: 90 degrees plus the incidence angle.
double ForwardSupportEnd(const IncidenceNode& node) {
  return std::min(BackwardPolarAngle, 90.0 + node.theta);
}

// A model with a Lambertian floor: I + f cos(theta_s) where cos(theta_s) > 0.
class FloorModel : public ScatterModel {
 public:
  FloorModel(std::unique_ptr<ScatterModel> base, double floor)
      : base_(std::move(base)), floor_(floor) {}
  double Intensity(const IncidenceNode& node, const ModelAngles& angles) const override {
    const double n = ScatteredDirection(node, angles).n;
    return base_->Intensity(node, angles) + (n > 0.0 ? floor_ * n : 0.0);
  }
  double SupportEnd(const IncidenceNode& node) const override {
    return std::max(base_->SupportEnd(node), ForwardSupportEnd(node));
  }
  double FeatureWidth(const IncidenceNode& node) const override {
    return base_->FeatureWidth(node);
  }
  bool DependsOnAzimuth() const override { return true; }
  bool SameForEveryNode() const override { return false; }

 private:
  std::unique_ptr<ScatterModel> base_;
  double floor_;
};

// The analytic model of the file's parameters, in the order FitFileKeysOf lists them.
ToolResult<BuiltModel> AnalyticModelOf(const FittedModel& fitted) {
  const auto& p = fitted.parameters;
  if (fitted.model == "gaussian") return MakeGaussianModel(p[0].second);
  if (fitted.model == "elliptical") return MakeEllipticalModel(p[0].second, p[1].second);
  return MakeAbgModel(p[0].second, p[1].second, p[2].second);
}

ToolResult<BuiltModel> FittedModelOfFile(const ModelChoice& choice) {
  const std::string path = choice.Text("--from-fit");
  const FitFileReading reading = ReadFitFile(path);
  if (!reading.errors.empty()) return ToolError{JoinedProblems(reading.errors)};
  ToolResult<BuiltModel> made = AnalyticModelOf(reading.fitted);
  if (!made) return ToolError{fmt::format("{}: {}", path, made.error())};
  if (reading.fitted.floor > 0.0)
    made->model = std::make_unique<FloorModel>(std::move(made->model), reading.fitted.floor);
  for (const std::string& warning : reading.warnings)
    made->carriedWarnings.push_back(fmt::format("{}: the fit warned: {}", path, warning));
  return made;
}

}  // namespace

ModelEntry FittedEntry() {
  return {"fitted",
          {{"--from-fit", "the file `korvalin fit --out` wrote", OptionKind::InputFile}},
          FittedModelOfFile,
          R"(The model `korvalin fit --out` wrote: "model gaussian|elliptical|abg", its
            parameters (fwhm; fwhm-a, fwhm-b; A, B, g) and an optional floor f, a
            Lambertian term f cos(theta_s) added where cos(theta_s) > 0, relative to the
            peak 1 of the gaussians. The tables are those of the model itself.)"};
}

}  // namespace korvalin::tables
