// The floor of stray light for the default spot (20 by 5 degrees) at normal
// incidence, worked out from the target alone, and the default builder held
// within a tenth of it. Every row of a ring with two lobes lights both, so its
// entries, which only rise, cover one of the empty arcs toward +b and -b whole:
// some step of the row spans alpha = 90 or 270. Where the row follows the
// ring's light, that step holds 1/360 of it and spreads it evenly over its
// span, and its light in the ring's halo arcs beyond the target's own is
// stray. The least of that over every place the step can take, summed over
// the rings, is the floor (docs/fidelity.md).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <thread>

#include "common/ProjectedGrid.h"
#include "korvalin/fidelity/NodeFidelity.h"
#include "korvalin/tables/builder/AzimuthRows.h"
#include "korvalin/tables/builder/ModelSampling.h"
#include "korvalin/tables/builder/QuantileBuilder.h"
#include "korvalin/tables/models/AnalyticModels.h"

namespace korvalin::fidelity {
namespace {

const int Workers = static_cast<int>(std::max(2u, std::thread::hardware_concurrency()));
const tables::IncidenceNode Normal = tables::IncidenceNodeOfNumber(101);

constexpr int QuarterDegrees = 1440;  // azimuth cells over a turn, as SliceRing gives them
constexpr double StepShare = 1.0 / 360.0;

// Quarter degrees per arc as wide as a projected cell at polar angle G.
int QuartersPerArc(double polar) {
  const double arc = ProjectedCellWidth / std::max(polar, ProjectedCellWidth) * InverseDeg;
  int quarters = std::max(1, static_cast<int>(arc / 0.25));
  while (QuarterDegrees % quarters != 0) --quarters;
  return quarters;
}

// The part of quarter cell q (or its turns) within [a, b], both in quarter cells.
double Overlap(int q, double a, double b) {
  double overlap = 0.0;
  for (double t = q; t < b + 1.0; t += QuarterDegrees)
    overlap += std::max(0.0, std::min(t + 1.0, b) - std::max(t, a));
  return overlap;
}

// The stray light, as a share of the whole, of one step of a ring's row
// spread evenly over [a, b] (quarter cells), in each slice in the slice's share.
double StepStray(const tables::RingSlicing& ring, double a, double b) {
  double stray = 0.0;
  for (std::size_t s = 0; s < ring.polar.size(); ++s) {
    const std::vector<double>& target = ring.azimuthCells[s];
    double share = 0.0;
    for (const double cell : target) share += cell;
    const double even = share * StepShare / (b - a);
    const int perArc = QuartersPerArc(ring.polar[s]);
    for (int q0 = 0; q0 < QuarterDegrees; q0 += perArc) {
      double drawn = 0.0, own = 0.0;
      for (int q = q0; q < q0 + perArc; ++q) drawn += even * Overlap(q, a, b), own += target[q];
      if (ring.ringShare * own < HaloCellShare)
        stray += ring.ringShare * std::max(0.0, drawn - own);
    }
  }
  return stray;
}

// The least stray light of a step that holds 1/360 of the ring's light and
// spans alpha = 90 or 270, over where it starts; 0 where no step must.
double LeastBridgingStray(const tables::RingSlicing& ring) {
  std::vector<double> light(QuarterDegrees, 0.0);
  for (const auto& slice : ring.azimuthCells)
    for (int q = 0; q < QuarterDegrees; ++q) light[q] += slice[q];
  double least = 0.0;
  bool found = false;
  for (int start = 0; start < QuarterDegrees; ++start) {
    double held = 0.0;
    double end = -1.0;
    for (int k = 0; k < QuarterDegrees && end < 0.0; ++k) {
      const double cell = light[(start + k) % QuarterDegrees];
      if (held + cell >= StepShare) end = start + k + (StepShare - held) / cell;
      held += cell;
    }
    if (end < 0.0) continue;
    const auto spans = [&](double quarter) {
      return Overlap(static_cast<int>(quarter), start, end) > 0.0;
    };
    if (!spans(360.0) && !spans(1080.0)) continue;  // alpha = 90 and 270
    const double stray = StepStray(ring, start, end);
    if (!found || stray < least) least = stray, found = true;
  }
  return least;
}

// The floor of the target at a node: the least bridging stray light of every ring.
double StrayFloor(const tables::ScatterModel& model, const tables::IncidenceNode& node) {
  const tables::NodeSampling sampling = tables::NodeSamplingOf(model, node);
  const tables::SampledModel sampled = tables::SampleModel(model, node, sampling);
  const tables::CumulativeCurve polar =
      tables::CumulativeOfLinearDensity(sampled.polarKnots, sampled.polarDensity);
  const double kept = tables::CumulativeAt(polar, PolarAngleLimit);
  double floor = 0.0;
  for (int ring = 0; ring < AzimuthRowCount; ++ring) {
    const double share =
        (tables::CumulativeAt(polar, ring + 1.0) - tables::CumulativeAt(polar, ring)) / kept;
    if (!(share > 0.0)) continue;
    const auto slices = sampled.sliceDensity.begin() + tables::RingSlices * ring;
    floor += LeastBridgingStray(tables::SliceRing(
        sampled.azimuthKnots, {slices, slices + tables::RingSlices}, ring, share));
  }
  return floor;
}

// The default build reaches within a tenth of the floor, and below 0.11% of
// the light, for a TV at most 2% above that of rows chosen by their loss
// alone; rows that weigh their stray light at a fifth (as the builder once
// did) sit more than a tenth above the floor.
TEST(StrayFloor, TheDefaultSpotReachesWithinATenthOfItsFloor) {
  const auto model = tables::MakeEllipticalModel(20.0, 5.0);
  ASSERT_TRUE(model.ok()) << model.error();
  const double floor = StrayFloor(*model->model, Normal);
  const TargetScatter target = NormalisedTarget(TargetIntegralsAt(*model->model, Normal, Workers));
  const auto figuresWithWeight = [&](double rowHaloWeight) {
    auto table = std::make_unique<ScatterTable>();
    tables::BuildScatterTable(*model->model, Normal, tables::TableEntries::LeastLoss, *table,
                              rowHaloWeight);
    return FiguresOf(TablesScatterOf(TableStatesAt(*table, Normal, Workers)), target,
                     table->PolarQuantiles[PolarQuantileCount - 1]);
  };
  const FidelityFigures built = figuresWithWeight(tables::RowHaloWeight);
  EXPECT_GT(floor, 0.0005);  // one step's light of each ring with two lobes, mostly in the halo
  EXPECT_LE(built.strayLight, 1.1 * floor) << floor;
  EXPECT_LE(built.strayLight, 0.0011);
  EXPECT_LE(built.totalVariation, 1.02 * figuresWithWeight(0.0).totalVariation);
  EXPECT_GT(figuresWithWeight(0.2).strayLight, 1.1 * floor) << floor;
}

}  // namespace
}  // namespace korvalin::fidelity
