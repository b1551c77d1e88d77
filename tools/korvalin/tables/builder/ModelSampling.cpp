#include "korvalin/tables/builder/ModelSampling.h"

#include <algorithm>
#include <cmath>

#include "common/TurnAngles.h"

namespace korvalin::tables {
namespace {

// Sampling of the polar angle: the fine step, a fortieth of the narrowest
// feature kept within [0.001, 0.1] degrees, over the first five feature widths
// (up to 86 for models that do not depend on the azimuth, which cost one
// evaluation per polar knot); 0.1 degree beyond them; 0.5 degree beyond 86,
// where only the cut fraction is needed.
constexpr double StepsPerFeatureWidth = 40.0;
constexpr double MinPolarStep = 0.001;
constexpr double MaxPolarStep = 0.1;
constexpr double FineRangeInFeatureWidths = 5.0;
constexpr double CutRegionPolarStep = 0.5;

// Sampling of the azimuth over a full turn: finer for a model sampled once for
// all nodes than for one sampled at every node.
constexpr int AzimuthKnotsOnceForAllNodes = 1440;
constexpr int AzimuthKnotsPerNode = 240;

}  // namespace

NodeSampling NodeSamplingOf(const ScatterModel& model, const IncidenceNode& node) {
  const double end = std::min(model.SupportEnd(node), BackwardPolarAngle);
  const double width = model.FeatureWidth(node);
  const double fineStep = std::clamp(width / StepsPerFeatureWidth, MinPolarStep, MaxPolarStep);
  if (!model.DependsOnAzimuth()) return NodeSampling{end, fineStep, PolarAngleLimit, 1};
  const int azimuthKnots =
      model.SameForEveryNode() ? AzimuthKnotsOnceForAllNodes : AzimuthKnotsPerNode;
  return NodeSampling{end, fineStep, FineRangeInFeatureWidths * width, azimuthKnots};
}

std::vector<double> PolarKnots(const NodeSampling& sampling) {
  std::vector<double> knots;
  for (int degree = 0; degree < sampling.end; ++degree) {
    const double from = degree;
    const double to = std::min(from + 1.0, sampling.end);
    const double step = from < sampling.fineLimit ? sampling.fineStep
                        : from < PolarAngleLimit  ? MaxPolarStep
                                                  : CutRegionPolarStep;
    const int steps = static_cast<int>(std::ceil((to - from) / step));
    for (int s = 0; s < steps; ++s) knots.push_back(from + (to - from) * s / steps);
  }
  knots.push_back(sampling.end);
  return knots;
}

std::vector<double> AzimuthKnots(int count) {
  std::vector<double> knots(static_cast<std::size_t>(count) + 1);
  for (int m = 0; m <= count; ++m) knots[m] = FullTurn * m / count;
  return knots;
}

SampledModel SampleModel(const ScatterModel& model, const IncidenceNode& node,
                         const NodeSampling& sampling) {
  SampledModel sampled;
  sampled.polarKnots = PolarKnots(sampling);
  sampled.azimuthKnots = AzimuthKnots(sampling.azimuthKnots);
  const int turn = sampling.azimuthKnots;
  const double azimuthStep = FullTurn / turn;
  std::vector<double> sinAzimuth(turn), cosAzimuth(turn);
  for (int m = 0; m < turn; ++m) {
    sinAzimuth[m] = std::sin(sampled.azimuthKnots[m] * Deg);
    cosAzimuth[m] = std::cos(sampled.azimuthKnots[m] * Deg);
  }
  sampled.ringDensity.assign(AzimuthRowCount, std::vector<double>(turn + 1, 0.0));
  sampled.sliceDensity.assign(AzimuthRowCount * RingSlices, std::vector<double>(turn + 1, 0.0));

  // Intensity times sin G over the azimuth knots of the previous and current polar knot.
  std::vector<double> previous(turn, 0.0), current(turn, 0.0);
  for (std::size_t k = 0; k < sampled.polarKnots.size(); ++k) {
    const double polar = sampled.polarKnots[k];
    const double sinPolar = std::sin(polar * Deg);
    const double cosPolar = std::cos(polar * Deg);
    double azimuthIntegral = 0.0;
    for (int m = 0; m < turn; ++m) {
      const ModelAngles angles{polar,    sampled.azimuthKnots[m], sinPolar,
                               cosPolar, sinAzimuth[m],           cosAzimuth[m]};
      current[m] = model.Intensity(node, angles) * sinPolar;
      azimuthIntegral += current[m] * azimuthStep;
    }
    sampled.polarDensity.push_back(azimuthIntegral);

    // The trapezoid of the piece that ends here belongs to the ring and the slice of its start.
    if (k > 0) {
      const double start = sampled.polarKnots[k - 1];
      const int ring = static_cast<int>(std::floor(start));
      if (ring < AzimuthRowCount) {
        const int slice =
            RingSlices * ring + static_cast<int>(std::floor((start - ring) * RingSlices));
        const double halfWidth = 0.5 * (polar - start);
        auto& density = sampled.ringDensity[ring];
        auto& sliceDensity = sampled.sliceDensity[slice];
        for (int m = 0; m < turn; ++m) {
          const double piece = halfWidth * (previous[m] + current[m]);
          density[m] += piece;
          sliceDensity[m] += piece;
        }
      }
    }
    std::swap(previous, current);
  }
  for (auto& density : sampled.ringDensity) density[turn] = density[0];
  for (auto& density : sampled.sliceDensity) density[turn] = density[0];
  return sampled;
}

}  // namespace korvalin::tables
