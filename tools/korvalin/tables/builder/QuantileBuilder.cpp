#include "korvalin/tables/builder/QuantileBuilder.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "common/TableSetFiles.h"
#include "common/TurnAngles.h"
#include "korvalin/tables/builder/CumulativeCurve.h"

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

// How finely one node of one model is sampled.
struct NodeSampling {
  double end;         // the last polar knot: the support end, at most 180
  double fineStep;    // step below fineLimit
  double fineLimit;
  int azimuthKnots;   // per full turn; 1 for a model that ignores the azimuth
};

// The sampling of a model at a node, from its support end and its narrowest feature.
NodeSampling NodeSamplingOf(const ScatterModel& model, const IncidenceNode& node) {
  const double end = std::min(model.SupportEnd(node), BackwardPolarAngle);
  const double width = model.FeatureWidth(node);
  const double fineStep = std::clamp(width / StepsPerFeatureWidth, MinPolarStep, MaxPolarStep);
  if (!model.DependsOnAzimuth()) return NodeSampling{end, fineStep, PolarAngleLimit, 1};
  const int azimuthKnots =
      model.SameForEveryNode() ? AzimuthKnotsOnceForAllNodes : AzimuthKnotsPerNode;
  return NodeSampling{end, fineStep, FineRangeInFeatureWidths * width, azimuthKnots};
}

// Polar knots from 0 to the end: every whole degree and the end itself, each
// degree cut into equal steps no longer than the step that applies there.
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

// Azimuth knots 0, 360/n, ... 360 over one full turn.
std::vector<double> AzimuthKnots(int count) {
  std::vector<double> knots(static_cast<std::size_t>(count) + 1);
  for (int m = 0; m <= count; ++m) knots[m] = FullTurn * m / count;
  return knots;
}

// The model sampled at one node: at each polar knot the polar density
// sin G times the integral of I over the azimuth, and for each whole-degree
// ring below 86 the azimuth density, the integral of I sin G over the ring,
// at each azimuth knot (the knot at 360 repeats the one at 0).
struct SampledModel {
  std::vector<double> polarKnots;
  std::vector<double> polarDensity;
  std::vector<double> azimuthKnots;
  std::vector<std::vector<double>> ringDensity;
};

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

    // The trapezoid of the piece that ends here belongs to the ring of its start.
    if (k > 0) {
      const double start = sampled.polarKnots[k - 1];
      const int ring = static_cast<int>(std::floor(start));
      if (ring < AzimuthRowCount) {
        const double halfWidth = 0.5 * (polar - start);
        auto& density = sampled.ringDensity[ring];
        for (int m = 0; m < turn; ++m) density[m] += halfWidth * (previous[m] + current[m]);
      }
    }
    std::swap(previous, current);
  }
  for (auto& density : sampled.ringDensity) density[turn] = density[0];
  return sampled;
}

// The identity row alpha = c: the azimuth of a distribution uniform over the ring.
void FillUniformAzimuthRow(float (&row)[AzimuthQuantileCount]) {
  for (int c = 0; c < AzimuthQuantileCount; ++c) row[c] = static_cast<float>(c);
}

// Row entry c: the azimuth at cumulative probability c/360 over the ring.
void FillAzimuthRow(const CumulativeCurve& ring, float (&row)[AzimuthQuantileCount]) {
  const double total = TotalOfCurve(ring);
  const int last = AzimuthQuantileCount - 1;
  for (int c = 0; c <= last; ++c) {
    const double mass = c == last ? total : total * c / last;
    row[c] = static_cast<float>(QuantileOfCurve(ring, mass));
  }
}

// The cumulative probability, below the polar knot at 86 degrees or at the end.
double KeptMass(const CumulativeCurve& polar) {
  const auto& knots = polar.knots;
  const auto limit = std::lower_bound(knots.begin(), knots.end(), PolarAngleLimit);
  if (limit == knots.end()) return TotalOfCurve(polar);
  return polar.cumulative[static_cast<std::size_t>(limit - knots.begin())];
}

// PolarQuantiles[j] for j = 1 to 99 at probability j/100 of the kept part;
// entry 100 at the end of the support when it lies within the table, else at
// probability 1 - EndTailProbability; entry 0 is 0.
void FillPolarQuantiles(const CumulativeCurve& polar, double keptMass, bool supportEndsInTable,
                        double (&quantiles)[PolarQuantileCount]) {
  const int last = PolarQuantileCount - 1;
  const double largest = LargestTabulatedPolarAngle();
  quantiles[0] = 0.0;
  for (int j = 1; j < last; ++j)
    quantiles[j] = std::min(QuantileOfCurve(polar, keptMass * j / last), largest);
  const double endMass = supportEndsInTable ? keptMass : keptMass * (1.0 - EndTailProbability);
  quantiles[last] = std::min(QuantileOfCurve(polar, endMass), largest);
}

}  // namespace

double LargestTabulatedPolarAngle() { return std::nextafter(PolarAngleLimit, 0.0); }

NodeBuild BuildScatterTable(const ScatterModel& model, const IncidenceNode& node, ScatterTable& table) {
  const NodeSampling sampling = NodeSamplingOf(model, node);
  SampledModel sampled = SampleModel(model, node, sampling);
  const CumulativeCurve polar =
      CumulativeOfLinearDensity(std::move(sampled.polarKnots), std::move(sampled.polarDensity));
  const double total = TotalOfCurve(polar);
  const double kept = KeptMass(polar);
  if (!std::isfinite(total))
    return NodeBuild{0.0, fmt::format("table {}: the model's intensity is too large to integrate",
                                      node.tableNumber)};
  if (!(kept > 0.0))
    return NodeBuild{0.0, fmt::format("table {}: the model has no intensity below {} degrees",
                                      node.tableNumber, PolarAngleLimit)};

  FillPolarQuantiles(polar, kept, sampling.end <= PolarAngleLimit, table.PolarQuantiles);
  table.SpareValue = kept / total;
  for (int ring = 0; ring < AzimuthRowCount; ++ring) {
    auto& row = table.AzimuthQuantiles[ring];
    const CumulativeCurve azimuth =
        CumulativeOfLinearDensity(sampled.azimuthKnots, std::move(sampled.ringDensity[ring]));
    if (model.DependsOnAzimuth() && TotalOfCurve(azimuth) > 0.0)
      FillAzimuthRow(azimuth, row);
    else
      FillUniformAzimuthRow(row);
  }
  return NodeBuild{kept / total, {}};
}

TableSetBuild BuildScatterTableSet(const ScatterModel& model) {
  TableSetBuild build{MakeEmptyTableSet(), std::vector<double>(TableCount, 0.0), {}};
  for (int row = 0; row < TableCount; ++row) {
    ScatterTable& table = build.tables[row];
    if (row > 0 && model.SameForEveryNode()) {
      table = build.tables[0];
      build.cutFractions[row] = build.cutFractions[0];
      continue;
    }
    const NodeBuild node = BuildScatterTable(model, IncidenceNodeOfRow(row), table);
    if (!node.error.empty()) build.errors.push_back(node.error);
    build.cutFractions[row] = 1.0 - node.keptFraction;
  }
  return build;
}

}  // namespace korvalin::tables
