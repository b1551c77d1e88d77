/*
 * Builds reproducible synthetic scans for the fit tests by evaluating a known analytic model, plus
 * a floor, on each incidence's polar-by-azimuth grid. It then perturbs every point with seeded
 * noise and outliers. ScanCsv writes such a scan back out in the same polar-major order, and Steps
 * produces the evenly spaced grid axes.
 */
#include "SyntheticScan.h"

#include <algorithm>
#include <cmath>
#include <random>

#include <fmt/format.h>

#include "korvalin/tables/models/AnalyticModels.h"

namespace korvalin::testing {
namespace {

// Outliers are scaled by e^x, x uniform in this range, up or down at even odds.
constexpr double OutlierLogLow = 1.5;
constexpr double OutlierLogHigh = 3.0;

// Any name other than gaussian or elliptical is built as abg, so shape must hold as many values as
// the chosen model reads: one, two or three.
ToolResult<tables::BuiltModel> ModelOf(const ScanTruth& truth) {
  if (truth.model == "gaussian") return tables::MakeGaussianModel(truth.shape[0]);
  if (truth.model == "elliptical")
    return tables::MakeEllipticalModel(truth.shape[0], truth.shape[1]);
  return tables::MakeAbgModel(truth.shape[0], truth.shape[1], truth.shape[2]);
}

}  // namespace

double TrueIntensity(const ScanTruth& truth, int incidence, double theta, double phi, double polar,
                     double azimuth) {
  const ToolResult<tables::BuiltModel> made = ModelOf(truth);
  const tables::IncidenceNode node{101, theta, phi, MakeRayFrame(DirectionFromAngles(theta, phi))};
  const tables::ModelAngles angles = tables::MakeModelAngles(polar, azimuth);
  const double n = tables::ScatteredDirection(node, angles).n;
  // The floor scales with the scattered direction's n and is zero where n is not positive.
  const double value = made->model->Intensity(node, angles) + truth.floor * (n > 0.0 ? n : 0.0);
  // With peaks given, the floor is scaled along with the model, so it is relative to the peak, and
  // peaks needs an entry for every incidence.
  return truth.peaks.empty() ? value : truth.peaks[incidence] * value;
}

std::vector<tables::MeasuredIncidence> SyntheticScan(const ScanTruth& truth,
                                                     const ScanLayout& layout,
                                                     const ScanNoise& noise, std::uint64_t seed) {
  // One generator serves the whole scan. Draws are taken in a fixed order per point: the
  // multiplicative normal, the additive normal only when additive is positive, the outlier test,
  // and two more uniforms for an outlier. Changing any noise setting therefore shifts every later
  // point.
  std::mt19937_64 random(seed);
  std::normal_distribution<double> normal(0.0, 1.0);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  std::vector<tables::MeasuredIncidence> scan;
  for (std::size_t i = 0; i < layout.incidences.size(); ++i) {
    const auto [theta, phi] = layout.incidences[i];
    tables::MeasuredIncidence incidence{theta, phi, 0, {layout.polars, layout.azimuths, {}}};
    for (const double polar : layout.polars)
      for (const double azimuth : layout.azimuths) {
        double value = TrueIntensity(truth, static_cast<int>(i), theta, phi, polar, azimuth);
        // A draw is taken even when multiplicative is 0, which gives a factor of 1.
        value *= std::exp(noise.multiplicative * normal(random));
        if (noise.additive > 0.0) value = std::max(0.0, value + noise.additive * normal(random));
        if (uniform(random) < noise.outlierShare) {
          // For example, a uniform of 0.5 gives a size of 2.25, so the value is multiplied or
          // divided by about 9.49.
          const double size = OutlierLogLow + (OutlierLogHigh - OutlierLogLow) * uniform(random);
          value *= std::exp(uniform(random) < 0.5 ? size : -size);
        }
        // Values are pushed polar-major, so point (p, q) sits at index p * azimuths.size() + q, as
        // ScanCsv reads it.
        incidence.grid.values.push_back(value);
      }
    scan.push_back(std::move(incidence));
  }
  return scan;
}

std::string ScanCsv(const std::vector<tables::MeasuredIncidence>& incidences) {
  std::string csv = "theta_in,phi_in,polar,azimuth,value\n";
  for (const auto& incidence : incidences) {
    const auto& grid = incidence.grid;
    for (std::size_t p = 0; p < grid.polars.size(); ++p)
      for (std::size_t q = 0; q < grid.azimuths.size(); ++q)
        csv += fmt::format("{},{},{},{},{:.9g}\n", incidence.theta, incidence.phi, grid.polars[p],
                           grid.azimuths[q], grid.values[p * grid.azimuths.size() + q]);
  }
  return csv;
}

std::vector<double> Steps(double from, double to, int count) {
  std::vector<double> values;
  // Each value is computed from k rather than accumulated, so the last one is exactly `to`.
  // Steps(0, 345, 23) gives 0, 15, ..., 345, and count must be positive.
  for (int k = 0; k <= count; ++k) values.push_back(from + (to - from) * k / count);
  return values;
}

}  // namespace korvalin::testing
