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

// The density of G at one polar angle: sin G times the intensity carried
// around the ring, by the trapezoid rule.
double RingIntegral(const ScatterModel& model, const IncidenceNode& node, double polar) {
  const double sinPolar = std::sin(polar * Deg);
  const double cosPolar = std::cos(polar * Deg);
  const double step = FullTurn / RingAzimuths;
  const RingAzimuthTable& ring = RingAzimuthsOnce();
  double sum = 0.0;
  for (int m = 0; m < RingAzimuths; ++m) {
    const ModelAngles angles{polar, ring.azimuth[m], sinPolar, cosPolar, ring.sine[m],
                             ring.cosine[m]};
    sum += CarriedIntensity(model, node, angles);
  }
  return sum * step * sinPolar;
}

// The model's light around the ring at G wherever it leaves (beyond 86
// degrees, below the surface), as the builder samples it: sin G times the
// intensity around the ring, by the trapezoid rule.
double WholeRingIntegral(const ScatterModel& model, const IncidenceNode& node, double polar) {
  const double sinPolar = std::sin(polar * Deg);
  const double cosPolar = std::cos(polar * Deg);
  const double step = FullTurn / RingAzimuths;
  const RingAzimuthTable& ring = RingAzimuthsOnce();
  double sum = 0.0;
  for (int m = 0; m < RingAzimuths; ++m) {
    const ModelAngles angles{polar, ring.azimuth[m], sinPolar, cosPolar, ring.sine[m],
                             ring.cosine[m]};
    sum += model.Intensity(node, angles);
  }
  return sum * step * sinPolar;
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

// The share of the model's whole light at G of 86 degrees or more, on the
// builder's polar knots up to the model's support end. Below 86 degrees and
// within the horizon's distance the density of G is the carried one, `carried`.
double ShareBeyondReach(const ScatterModel& model, const IncidenceNode& node, int workers,
                        const CumulativeCurve& carried) {
  const std::vector<double> knots = tables::PolarKnots(tables::NodeSamplingOf(model, node));
  if (knots.back() <= PolarAngleLimit) return 0.0;
  const double horizon = HorizonDistance(node);
  std::vector<double> density(knots.size(), 0.0);
  ForEachOnThreads(knots.size(), workers, [&](int, std::size_t k) {
    const bool carriedWhole = knots[k] < PolarAngleLimit && knots[k] < horizon &&
                              k < carried.knots.size() && carried.knots[k] == knots[k];
    density[k] = carriedWhole ? carried.density[k] : WholeRingIntegral(model, node, knots[k]);
  });
  const double beyond = TrapezoidBetween(knots, density, PolarAngleLimit, knots.back());
  const double whole = TrapezoidBetween(knots, density, knots.front(), knots.back());
  return whole > 0.0 ? beyond / whole : 0.0;
}

// The density of G on the builder's polar knots up to 86 degrees; knots
// within `reuseWithin` of the ray taken from `reuse` (on the same knots).
CumulativeCurve PolarCurve(const ScatterModel& model, const IncidenceNode& node, int workers,
                           const CumulativeCurve* reuse, double reuseWithin) {
  std::vector<double> knots = tables::PolarKnots(tables::NodeSamplingOf(model, node));
  knots.erase(std::upper_bound(knots.begin(), knots.end(), PolarAngleLimit), knots.end());
  if (reuse && reuse->knots != knots) reuse = nullptr;
  std::vector<double> density(knots.size(), 0.0);
  ForEachOnThreads(knots.size(), workers, [&](int, std::size_t k) {
    density[k] =
        reuse && knots[k] <= reuseWithin ? reuse->density[k] : RingIntegral(model, node, knots[k]);
  });
  return tables::CumulativeOfLinearDensity(std::move(knots), std::move(density));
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
  TargetScatter target{
      IntegrateOverCells(density, workers, horizonFree ? &horizonFree->cells : nullptr, reach),
      PolarCurve(model, node, workers, horizonFree ? &horizonFree->polar : nullptr, reach)};
  // A model the same at every node, in the ray frame, sends the same share beyond 86 degrees.
  target.beyondReach = horizonFree && model.SameForEveryNode()
                           ? horizonFree->beyondReach
                           : ShareBeyondReach(model, node, workers, target.polar);
  return target;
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
