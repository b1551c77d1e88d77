#include "korvalin/fidelity/TargetScatter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/TurnAngles.h"
#include "common/ForEachOnThreads.h"
#include "korvalin/fidelity/CellIntegration.h"
#include "korvalin/tables/builder/ModelSampling.h"

namespace korvalin::fidelity {
namespace {

using tables::CumulativeCurve;
using tables::IncidenceNode;
using tables::ModelAngles;
using tables::ScatterModel;

// The angle from the normal to the surface's plane, degrees.
constexpr double Horizon = 90.0;

// Azimuths of the trapezoid rule over each ring of the density of G: exact to
// rounding for a smooth periodic intensity, within 1/1440 of a ring the
// horizon cuts.
constexpr int RingAzimuths = 1440;

// sin G / G with G in radians, 1 at G = 0: the solid angle per unit area of
// the projected angles.
double SolidAnglePerArea(double polar) {
  const double radians = polar * Deg;
  return radians > 0.0 ? std::sin(radians) / radians : 1.0;
}

// The intensity carried at projected angles (x, y) = (-G cos alpha, G sin alpha),
// per unit area of them. Where nothing is carried (beyond 86 degrees, below
// the surface) it is 0 before the angles that tell it are all computed.
double ProjectedIntensity(const ScatterModel& model, const IncidenceNode& node, double x,
                          double y) {
  const double polar = std::hypot(x, y);
  if (!(polar < PolarAngleLimit)) return 0.0;
  const double sinAzimuth = polar > 0.0 ? y / polar : 0.0;
  const double cosAzimuth = polar > 0.0 ? -x / polar : 1.0;
  ModelAngles angles{polar,      0.0,       std::sin(polar * Deg), std::cos(polar * Deg),
                     sinAzimuth, cosAzimuth};
  if (tables::ScatteredDirection(node, angles).n < 0.0) return 0.0;
  const double azimuth = std::atan2(y, -x) * InverseDeg;
  angles.azimuth = azimuth < 0.0 ? azimuth + FullTurn : azimuth;
  // Within 86 degrees and above the surface, as just found: the carried intensity is the model's.
  return model.Intensity(node, angles) * SolidAnglePerArea(polar);
}

// The azimuths of the trapezoid rule around a ring, with their sines and
// cosines: the same at every ring, found once.
struct RingAzimuthTable {
  double azimuth[RingAzimuths];
  double sine[RingAzimuths];
  double cosine[RingAzimuths];
};

const RingAzimuthTable& RingAzimuthsOnce() {
  static const RingAzimuthTable table = [] {
    RingAzimuthTable made;
    const double step = FullTurn / RingAzimuths;
    for (int m = 0; m < RingAzimuths; ++m) {
      made.azimuth[m] = m * step;
      made.sine[m] = std::sin(made.azimuth[m] * Deg);
      made.cosine[m] = std::cos(made.azimuth[m] * Deg);
    }
    return made;
  }();
  return table;
}

// The light around the ring at one polar angle G, by the trapezoid rule:
// sin G times the intensity carried (within 86 degrees and above the
// surface), and sin G times the whole intensity wherever it leaves, as the
// builder samples the model.
struct RingLight {
  double carried;
  double whole;
};

RingLight RingIntegrals(const ScatterModel& model, const IncidenceNode& node, double polar) {
  const double sinPolar = std::sin(polar * Deg);
  const double cosPolar = std::cos(polar * Deg);
  const double step = FullTurn / RingAzimuths;
  const RingAzimuthTable& ring = RingAzimuthsOnce();
  double carried = 0.0;
  double whole = 0.0;
  for (int m = 0; m < RingAzimuths; ++m) {
    const ModelAngles angles{polar, ring.azimuth[m], sinPolar, cosPolar, ring.sine[m],
                             ring.cosine[m]};
    const double intensity = model.Intensity(node, angles);
    whole += intensity;
    if (polar < PolarAngleLimit && !(tables::ScatteredDirection(node, angles).n < 0.0))
      carried += intensity;
  }
  return {carried * step * sinPolar, whole * step * sinPolar};
}

// The integral of a density linear between knots over [from, to], by the
// trapezoid rule on the knots within (from and to being knots).
double TrapezoidBetween(const std::vector<double>& knots, const std::vector<double>& density,
                        double from, double to) {
  double sum = 0.0;
  for (std::size_t k = 1; k < knots.size(); ++k)
    if (knots[k - 1] >= from && knots[k] <= to)
      sum += 0.5 * (density[k - 1] + density[k]) * (knots[k] - knots[k - 1]);
  return sum;
}

// The density of G carried, on the builder's polar knots up to 86 degrees,
// and the share of the model's whole light at 86 degrees or more (on its
// knots up to the support end).
struct PolarLight {
  CumulativeCurve carried;
  double beyondReach;
};

// Knots within `reuseWithin` of the ray take their carried density from
// `reuse` (on the same knots), where the whole light is the carried; with
// `reuse` the share beyond 86 degrees is left 0, for the caller to take
// from the node it reuses.
PolarLight PolarLightAt(const ScatterModel& model, const IncidenceNode& node, int workers,
                        const CumulativeCurve* reuse, double reuseWithin) {
  std::vector<double> knots = tables::PolarKnots(tables::NodeSamplingOf(model, node));
  if (reuse) knots.erase(std::upper_bound(knots.begin(), knots.end(), PolarAngleLimit), knots.end());
  const std::size_t carriedKnots =
      std::upper_bound(knots.begin(), knots.end(), PolarAngleLimit) - knots.begin();
  if (reuse && !std::equal(knots.begin(), knots.end(), reuse->knots.begin(), reuse->knots.end()))
    reuse = nullptr;
  std::vector<double> carried(carriedKnots, 0.0);
  std::vector<double> whole(knots.size(), 0.0);
  ForEachOnThreads(knots.size(), workers, [&](int, std::size_t k) {
    if (reuse && knots[k] <= reuseWithin) {
      carried[k] = whole[k] = reuse->density[k];
      return;
    }
    const RingLight light = RingIntegrals(model, node, knots[k]);
    if (k < carriedKnots) carried[k] = light.carried;
    whole[k] = light.whole;
  });
  const double all = TrapezoidBetween(knots, whole, knots.front(), knots.back());
  const double beyond = TrapezoidBetween(knots, whole, PolarAngleLimit, knots.back());
  knots.resize(carriedKnots);
  return {tables::CumulativeOfLinearDensity(std::move(knots), std::move(carried)),
          all > 0.0 ? beyond / all : 0.0};
}

}  // namespace

double CarriedIntensity(const ScatterModel& model, const IncidenceNode& node,
                        const ModelAngles& angles) {
  if (!(angles.polar < PolarAngleLimit)) return 0.0;
  if (tables::ScatteredDirection(node, angles).n < 0.0) return 0.0;
  return model.Intensity(node, angles);
}

double HorizonDistance(const IncidenceNode& node) { return Horizon - node.theta; }

TargetScatter TargetIntegralsAt(const ScatterModel& model, const IncidenceNode& node, int workers,
                                const TargetScatter* horizonFree) {
  const double reach = HorizonDistance(node);
  const auto density = [&](double x, double y) { return ProjectedIntensity(model, node, x, y); };
  PolarLight polar =
      PolarLightAt(model, node, workers, horizonFree ? &horizonFree->polar : nullptr, reach);
  // A model the same at every node sends the same share of its light beyond 86 degrees.
  return TargetScatter{
      IntegrateOverCells(density, workers, horizonFree ? &horizonFree->cells : nullptr, reach),
      std::move(polar.carried), horizonFree ? horizonFree->beyondReach : polar.beyondReach};
}

TargetScatter NormalisedTarget(TargetScatter integrals) {
  double total = 0.0;
  for (const double cell : integrals.cells) total += cell;
  if (!(total > 0.0) || !(tables::TotalOfCurve(integrals.polar) > 0.0)) return integrals;
  for (double& cell : integrals.cells) cell /= total;
  integrals.polar = tables::NormalisedCurve(std::move(integrals.polar));
  return integrals;
}

}  // namespace korvalin::fidelity
