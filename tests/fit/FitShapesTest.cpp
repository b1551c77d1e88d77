// The fit's intensities are those of the models `tables make` builds, so that
// fitted parameters go straight into a table set; and their gradients are
// those of the intensities.
#include <gtest/gtest.h>

#include <cmath>

#include "korvalin/fit/FitShapes.h"
#include "korvalin/tables/models/AnalyticModels.h"

namespace korvalin::fit {
namespace {

struct ShapeCase {
  const char* name;
  ParameterLayout layout;
  std::vector<double> parameters;  // the shape's, one peak, the floor
  ToolResult<tables::BuiltModel> (*make)(const std::vector<double>&);
};

ToolResult<tables::BuiltModel> Gaussian(const std::vector<double>& p) {
  return tables::MakeGaussianModel(p[0]);
}
ToolResult<tables::BuiltModel> Elliptical(const std::vector<double>& p) {
  return tables::MakeEllipticalModel(p[0], p[1]);
}
ToolResult<tables::BuiltModel> Abg(const std::vector<double>& p) {
  return tables::MakeAbgModel(p[0], p[1], p[2]);
}

const std::vector<ShapeCase> Cases = {
    {"gaussian", {Shape::Gaussian, true, 1}, {7.0, 2.5, 0.01}, Gaussian},
    {"elliptical", {Shape::Elliptical, true, 1}, {18.7, 5.3, 0.5, 0.002}, Elliptical},
    {"abg", {Shape::Abg, true, 1}, {0.02, 4e-4, 1.8, 0.003}, Abg},
};

// The make model's intensity, times the peak for the gaussians, plus the floor term.
double MakeIntensity(const ShapeCase& c, const tables::IncidenceNode& node, double polar,
                     double azimuth) {
  const auto made = c.make(c.parameters);
  const tables::ModelAngles angles = tables::MakeModelAngles(polar, azimuth);
  const double n = tables::ScatteredDirection(node, angles).n;
  const double floor = c.parameters.back() * (n > 0.0 ? n : 0.0);
  const double peak = c.layout.shape == Shape::Abg ? 1.0 : c.parameters[c.layout.PeakIndex(0)];
  return peak * (made->model->Intensity(node, angles) + floor);
}

// At nodes and off them, the fit's ln I is ln of make's intensity, to rounding.
TEST(FitShapes, AreTheIntensitiesOfMake) {
  for (const auto& c : Cases)
    for (const auto& [theta, phi] :
         {std::pair{0.0, 0.0}, std::pair{10.0, 30.0}, std::pair{17.0, 40.0}}) {
      const tables::IncidenceNode node{101, theta, phi,
                                       MakeRayFrame(DirectionFromAngles(theta, phi))};
      const FitData data{"", {FitIncidence{"", theta, phi, node.frame, {}, {}}}, {}};
      for (const double polar : {0.0, 0.3, 4.0, 12.0, 40.0, 95.0})
        for (const double azimuth : {0.0, 33.0, 90.0, 200.0, 315.0}) {
          const Direction s = DirectionInFrame(node.frame, polar, azimuth);
          const double expected = MakeIntensity(c, node, polar, azimuth);
          const double fitted =
              std::exp(LogIntensity(c.layout, c.parameters, PointToward(data, 0, s)));
          EXPECT_NEAR(fitted, expected, 1e-9 * expected + 1e-300)
              << c.name << " at " << theta << "," << phi << " toward " << polar << "," << azimuth;
        }
    }
}

// d ln I / d ln p against central differences in ln p.
TEST(FitShapes, GradientsAreThoseOfTheIntensities) {
  constexpr double Step = 1e-6;
  for (const auto& c : Cases) {
    const tables::IncidenceNode node{101, 10.0, 30.0,
                                     MakeRayFrame(DirectionFromAngles(10.0, 30.0))};
    const FitData data{"", {FitIncidence{"", 10.0, 30.0, node.frame, {}, {}}}, {}};
    for (const double polar : {0.5, 6.0, 30.0})
      for (const double azimuth : {20.0, 135.0}) {
        const FitPoint point = PointToward(data, 0, DirectionInFrame(node.frame, polar, azimuth));
        std::vector<double> gradient(c.parameters.size());
        LogIntensity(c.layout, c.parameters, point, gradient.data());
        for (std::size_t j = 0; j < c.parameters.size(); ++j) {
          std::vector<double> up = c.parameters;
          std::vector<double> down = c.parameters;
          up[j] *= std::exp(Step);
          down[j] *= std::exp(-Step);
          const double difference =
              (LogIntensity(c.layout, up, point) - LogIntensity(c.layout, down, point)) /
              (2.0 * Step);
          EXPECT_NEAR(gradient[j], difference, 1e-6 * (1.0 + std::fabs(difference)))
              << c.name << " " << ParameterName(c.layout, static_cast<int>(j)) << " at " << polar
              << "," << azimuth;
        }
      }
  }
}

}  // namespace
}  // namespace korvalin::fit
