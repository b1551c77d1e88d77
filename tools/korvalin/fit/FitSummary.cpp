#include "korvalin/fit/FitSummary.h"

#include <algorithm>
#include <cmath>

#include "base/ScatterConstants.h"
#include "common/TurnAngles.h"

namespace korvalin::fit {
namespace {

// Points weighed below this by the loss count as outliers in the report.
constexpr double OutlierWeight = 0.5;
// The whole-sphere integral: polar rings geometric from SmallestRing to
// LinearFrom degrees (GeometricRings of them), then LinearStep apart to 180;
// AzimuthSteps columns round the turn.
constexpr double SmallestRing = 1e-4;
constexpr double LinearFrom = 1.0;
constexpr int GeometricRings = 80;
constexpr double LinearStep = 0.25;
constexpr int AzimuthSteps = 180;

// The edges of the rings of the whole-sphere integral, degrees from the incident ray.
std::vector<double> RingEdges() {
  std::vector<double> edges = {0.0};
  for (int k = 0; k < GeometricRings; ++k)
    edges.push_back(SmallestRing *
                    std::pow(LinearFrom / SmallestRing, static_cast<double>(k) / GeometricRings));
  for (double g = LinearFrom; g < BackwardPolarAngle; g += LinearStep) edges.push_back(g);
  edges.push_back(BackwardPolarAngle);
  return edges;
}

// The model's integral over the sphere at incidence `index`: the midpoint rule on rings and
// columns.
double WholeSphereScatter(const FitData& data, const FitOutcome& outcome, int index) {
  static const std::vector<double> edges = RingEdges();
  const RayFrame& frame = data.incidences[index].frame;
  const double width = FullTurn / AzimuthSteps;
  double sum = 0.0;
  for (std::size_t r = 0; r + 1 < edges.size(); ++r) {
    const double ring = std::cos(edges[r] * Deg) - std::cos(edges[r + 1] * Deg);
    const double polar = 0.5 * (edges[r] + edges[r + 1]);
    double around = 0.0;
    for (int q = 0; q < AzimuthSteps; ++q) {
      const Direction s = DirectionInFrame(frame, polar, (q + 0.5) * width);
      around += FittedIntensity(outcome, PointToward(data, index, s));
    }
    sum += ring * around * width * Deg;
  }
  return sum;
}

}  // namespace

double FittedIntensity(const FitOutcome& outcome, const FitPoint& point) {
  return std::exp(LogIntensity(outcome.problem.layout, outcome.result.values, point));
}

ResidualFigures ResidualFiguresOf(const FitOutcome& outcome) {
  ResidualFigures figures;
  const auto& points = outcome.problem.points;
  std::vector<double> peaks(outcome.problem.layout.incidences, 0.0);
  std::vector<double> models(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    models[i] = FittedIntensity(outcome, points[i]);
    peaks[points[i].incidence] = std::max(peaks[points[i].incidence], models[i]);
  }
  double sumLog = 0.0;
  double sumPeak = 0.0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const double r = outcome.result.residuals[i];
    sumLog += r * r;
    const double share = (points[i].value - models[i]) / peaks[points[i].incidence];
    sumPeak += share * share;
    figures.downweighted += outcome.result.weights[i] < OutlierWeight;
  }
  const double n = static_cast<double>(points.size());
  figures.rmsLog = std::sqrt(sumLog / n);
  figures.rmsOfPeak = std::sqrt(sumPeak / n);
  return figures;
}

std::vector<IncidenceScatter> IntegratedScatter(const FitData& data, const FitOutcome& outcome) {
  const bool profiles = std::all_of(data.points.begin(), data.points.end(),
                                    [](const FitPoint& p) { return p.solidAngle == 0.0; });
  if (profiles) return {};
  std::vector<IncidenceScatter> scatter(data.incidences.size());
  for (const auto& point : data.points) {
    scatter[point.incidence].data += point.value * point.solidAngle;
    scatter[point.incidence].modelOnScan += FittedIntensity(outcome, point) * point.solidAngle;
  }
  for (std::size_t i = 0; i < scatter.size(); ++i)
    scatter[i].modelWhole = WholeSphereScatter(data, outcome, static_cast<int>(i));
  return scatter;
}

}  // namespace korvalin::fit
