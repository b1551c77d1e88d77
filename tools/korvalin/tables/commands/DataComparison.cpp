/*
 * Turns measured data into points in a node's ray frame and measures them against one scatter
 * table. ProfilePoints and IncidencePoints make the points. CompareWithTable looks up the table's
 * density toward each point, fits one least-squares scale, and reports RMS residuals over the
 * data's peak, both overall and over the lobe. AngleAlongCut picks the points a picture of one cut
 * can plot, and gives each a signed angle. Comparison.tabulated follows the order of the points
 * index by index, so the two vectors must stay aligned.
 */
#include "korvalin/tables/commands/DataComparison.h"

#include <algorithm>
#include <cmath>

#include "common/FrameAxes.h"
#include "common/TurnAngles.h"
#include "korvalin/tables/commands/TableDensity.h"

namespace korvalin::tables {
namespace {

// Points this close to the cut's azimuth, in degrees, lie on it.
constexpr double OnCutAzimuth = 0.5;

}  // namespace

double CutAzimuth(Cut cut) { return cut == Cut::A ? PlusAAzimuth : PlusBAzimuth; }

std::vector<DataPoint> ProfilePoints(const ProfileCurve& curve, Cut cut) {
  std::vector<DataPoint> points;
  for (std::size_t i = 0; i < curve.angles.size(); ++i) {
    const double angle = curve.angles[i];
    // A negative profile angle lies on the opposite side of the cut: its polar angle is |angle|
    // and its azimuth is shifted by BackwardPolarAngle, so -10 on cut A gives polar 10 at
    // PlusAAzimuth + BackwardPolarAngle. intensities needs an entry for each angle.
    const double azimuth = CutAzimuth(cut) + (angle < 0.0 ? BackwardPolarAngle : 0.0);
    points.push_back({std::fabs(angle), azimuth, curve.intensities[i]});
  }
  return points;
}

std::vector<DataPoint> IncidencePoints(const MeasuredIncidence& incidence, DataFrame frame,
                                       Quantity quantity) {
  const RayFrame node = MakeRayFrame(DirectionFromAngles(incidence.theta, incidence.phi));
  const auto& grid = incidence.grid;
  std::vector<DataPoint> points;
  for (std::size_t p = 0; p < grid.polars.size(); ++p)
    for (std::size_t q = 0; q < grid.azimuths.size(); ++q) {
      const double polar = grid.polars[p];
      const double azimuth = grid.azimuths[q];
      // In the ray frame the grid angles already are the point's angles, and d is built only for
      // the BSDF cosine. In the surface frame d comes from the grid, and AnglesInFrame converts it
      // to the node's ray frame.
      const Direction d = frame == DataFrame::Ray ? DirectionInFrame(node, polar, azimuth)
                                                  : DirectionFromAngles(polar, azimuth);
      const FrameAngles ray =
          frame == DataFrame::Ray ? FrameAngles{polar, azimuth} : AnglesInFrame(node, d);
      // Values are stored polar-major: with 4 azimuths, p = 2 and q = 1 read index 9.
      double value = grid.values[p * grid.azimuths.size() + q];
      if (quantity == Quantity::Bsdf) value *= std::fabs(d.n);
      points.push_back({ray.polar, ray.azimuth, value});
    }
  return points;
}

Comparison CompareWithTable(const std::string& label, int tableNumber, const ScatterTable& table,
                            std::vector<DataPoint> points) {
  // tabulated is filled in the loop below in the same order as points.
  Comparison comparison{label, tableNumber, std::move(points), {}, 0.0, 0.0};
  // scale = sum(v p) / sum(p p) minimises sum((v - scale p)^2).
  double crossed = 0.0;
  // Example: data 2 and 4 against densities 1 and 2 give crossed 10 and squared 5, so scale 2 and
  // zero residuals.
  double squared = 0.0;
  double peak = 0.0;
  for (const auto& point : comparison.points) {
    const double density = DensityPerSolidAngle(table, point.polar, point.azimuth);
    comparison.tabulated.push_back(density);
    crossed += point.value * density;
    squared += density * density;
    peak = std::max(peak, point.value);
  }
  // With no points, or zero density toward every point, scale is 0 rather than a division by zero.
  comparison.scale = squared > 0.0 ? crossed / squared : 0.0;
  double sum = 0.0, lobeSum = 0.0;
  for (std::size_t i = 0; i < comparison.points.size(); ++i) {
    const double difference =
        comparison.points[i].value - comparison.scale * comparison.tabulated[i];
    sum += difference * difference;
    // With peak 10 and LobeShare 0.01, only values strictly above 0.1 join the lobe.
    if (comparison.points[i].value > LobeShare * peak) {
      lobeSum += difference * difference;
      ++comparison.lobePoints;
    }
  }
  const double count = static_cast<double>(comparison.points.size());
  const double lobeCount = static_cast<double>(comparison.lobePoints);
  // Because peak starts at 0, data with no positive value leaves both figures at 0.
  comparison.rmsOfPeak = peak > 0.0 && count > 0.0 ? std::sqrt(sum / count) / peak : 0.0;
  comparison.lobeRmsOfPeak =
      peak > 0.0 && lobeCount > 0.0 ? std::sqrt(lobeSum / lobeCount) / peak : 0.0;
  return comparison;
}

std::optional<double> AngleAlongCut(const DataPoint& point, Cut cut) {
  // Near the pole azimuth means nothing, so such a point lies on every cut, with a positive angle.
  if (point.polar < OnCutAzimuth) return point.polar;
  // std::remainder brings the offset within half a FullTurn of zero, so azimuths on either side of
  // the wrap still compare.
  const double offset = std::remainder(point.azimuth - CutAzimuth(cut), FullTurn);
  if (std::fabs(offset) <= OnCutAzimuth) return point.polar;
  // Points on the opposite side get a negative angle, matching how ProfilePoints placed negative
  // profile angles.
  if (std::fabs(std::fabs(offset) - BackwardPolarAngle) <= OnCutAzimuth) return -point.polar;
  return std::nullopt;
}

}  // namespace korvalin::tables
