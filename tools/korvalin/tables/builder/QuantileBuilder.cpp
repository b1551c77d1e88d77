/*
 * Builds one scatter table per incidence node from a sampled model. The polar density becomes a
 * cumulative curve, and its mass below the 86 degree limit sets the polar entries: first as exact
 * quantiles, then, for least-loss entries, refitted against the normalised target and optionally
 * against the slices' halo. Each whole-degree ring's azimuth density then becomes a row: uniform,
 * exact quantiles, or the least-loss candidate at a halo weight shared by the whole table. The
 * polar entries must be final before the rows are built, because the candidates weigh the light
 * those entries draw into each ring's slices. BuildScatterTableSet runs the nodes on threads.
 */
#include "korvalin/tables/builder/QuantileBuilder.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <fmt/format.h>

#include "common/ForEachOnThreads.h"
#include "storage/TableSetFiles.h"
#include "common/TurnAngles.h"
#include "korvalin/tables/builder/AzimuthRows.h"
#include "korvalin/tables/builder/CumulativeCurve.h"
#include "korvalin/tables/builder/ModelSampling.h"
#include "korvalin/tables/builder/PolarFit.h"

namespace korvalin::tables {
namespace {

// The cumulative probability, below the polar knot at 86 degrees or at the end.
double KeptMass(const CumulativeCurve& polar) {
  const auto& knots = polar.knots;
  // lower_bound gives the first knot not below the limit; the curve's value at that knot is the
  // kept mass, and with no such knot the whole curve is kept.
  const auto limit = std::lower_bound(knots.begin(), knots.end(), PolarAngleLimit);
  if (limit == knots.end()) return TotalOfCurve(polar);
  return polar.cumulative[static_cast<std::size_t>(limit - knots.begin())];
}

// PolarQuantiles[j] for j = 1 to 99 at probability j/100 of the kept part;
// entry 100 at the end of the support when it lies within the table, else at
// probability 1 - EndTailProbability; entry 0 is 0.
void FillPolarQuantiles(const CumulativeCurve& polar, double keptMass, bool supportEndsInTable,
                        double (&quantiles)[PolarQuantileCount]) {
  // last is 100, so entry j sits at keptMass * j / 100: j = 50 takes half the kept mass. Every
  // entry is clamped to the largest double below 86, so none reaches the limit itself.
  const int last = PolarQuantileCount - 1;
  const double largest = LargestTabulatedPolarAngle();
  quantiles[0] = 0.0;
  for (int j = 1; j < last; ++j)
    quantiles[j] = std::min(QuantileOfCurve(polar, keptMass * j / last), largest);
  // Where the support runs past the limit, entry 100 stops at 1 - 1e-4 of the kept mass rather
  // than at its very end.
  const double endMass = supportEndsInTable ? keptMass : keptMass * (1.0 - EndTailProbability);
  quantiles[last] = std::min(QuantileOfCurve(polar, endMass), largest);
}

// The share of the kept light that ring i (G in [i, i + 1)) holds.
double RingShareOf(const CumulativeCurve& polar, double keptMass, int ring) {
  // Ring 3, for example, is (C(4) - C(3)) / kept, a share of the kept light rather than of the
  // model's total.
  return (CumulativeAt(polar, ring + 1.0) - CumulativeAt(polar, ring)) / keptMass;
}

// The light the polar entries draw into each slice of ring i, as shares of the whole.
std::vector<double> DrawnSlicesOf(const double (&quantiles)[PolarQuantileCount], int ring) {
  // Slice s of the ring spans [ring + s/RingSlices, ring + (s+1)/RingSlices), and the difference
  // of the drawn cumulative at its ends is the light drawn there.
  std::vector<double> drawn;
  for (int s = 0; s < RingSlices; ++s)
    drawn.push_back(DrawnPolarCumulative(quantiles, ring + (s + 1.0) / RingSlices) -
                    DrawnPolarCumulative(quantiles, ring + static_cast<double>(s) / RingSlices));
  return drawn;
}

// The target's slices of G with the share of each that lies in its halo arcs.
SliceHalo SliceHaloOf(const SampledModel& sampled, const CumulativeCurve& target,
                      const CumulativeCurve& polar, double keptMass) {
  SliceHalo halo{1.0 / RingSlices, {}, {}};
  for (int ring = 0; ring < AzimuthRowCount; ++ring) {
    // sliceDensity holds RingSlices values per ring, ring after ring, and the halo vectors are
    // appended in the same order.
    const auto slices = sampled.sliceDensity.begin() + RingSlices * ring;
    const std::vector<double> shares =
        SliceHaloShares(SliceRing(sampled.azimuthKnots, {slices, slices + RingSlices}, ring,
                                  RingShareOf(polar, keptMass, ring)));
    for (int s = 0; s < RingSlices; ++s) {
      const double low = ring + halo.width * s;
      // The target is already normalised, so these shares, like RingShareOf, are shares of the
      // kept light.
      halo.targetShare.push_back(CumulativeAt(target, low + halo.width) -
                                 CumulativeAt(target, low));
      halo.haloShare.push_back(shares[s]);
    }
  }
  return halo;
}

}  // namespace

double LargestTabulatedPolarAngle() { return std::nextafter(PolarAngleLimit, 0.0); }

ToolResult<double> BuildScatterTable(const ScatterModel& model, const IncidenceNode& node,
                                     TableEntries entries, ScatterTable& table,
                                     double rowHaloWeight, HaloLowering lowering) {
  const NodeSampling sampling = NodeSamplingOf(model, node);
  SampledModel sampled = SampleModel(model, node, sampling);
  const CumulativeCurve polar =
      CumulativeOfLinearDensity(std::move(sampled.polarKnots), std::move(sampled.polarDensity));
  const double total = TotalOfCurve(polar);
  const double kept = KeptMass(polar);
  // A NaN kept mass also fails the negated test, so it is reported as having no intensity.
  if (!std::isfinite(total))
    return ToolError{
        fmt::format("table {}: the model's intensity is too large to integrate", node.tableNumber)};
  if (!(kept > 0.0))
    return ToolError{fmt::format("table {}: the model has no intensity below {} degrees",
                                 node.tableNumber, PolarAngleLimit)};

  FillPolarQuantiles(polar, kept, sampling.end <= PolarAngleLimit, table.PolarQuantiles);
  if (entries == TableEntries::LeastLoss) {
    // The curve is cut at the limit and normalised to end at 1, as the PolarFit distances require.
    const CumulativeCurve target = NormalisedCurve(CurveBelow(polar, PolarAngleLimit));
    FitPolarEntries(target, LargestTabulatedPolarAngle(), HaloLightWeight, table.PolarQuantiles);
    // The slice halo is computed only when it is used, after FitPolarEntries.
    if (lowering == HaloLowering::Bounded)
      LowerSliceHalo(target, LargestTabulatedPolarAngle(), HaloLightWeight,
                     SliceHaloOf(sampled, target, polar, kept), table.PolarQuantiles);
  }
  // With 2% of the light beyond 86 degrees, for example, this is 0.98.
  table.SpareValue = kept / total;
  std::vector<CumulativeCurve> rings;
  std::vector<std::vector<RowCandidate>> candidates(AzimuthRowCount);
  std::vector<double> ringShares(AzimuthRowCount, 0.0);
  for (int ring = 0; ring < AzimuthRowCount; ++ring) {
    rings.push_back(
        CumulativeOfLinearDensity(sampled.azimuthKnots, std::move(sampled.ringDensity[ring])));
    // Skipped rings keep an empty candidate list and a ring share of 0. The second loop applies
    // the same test and fills those rings uniformly, so an empty list is never indexed.
    if (entries != TableEntries::LeastLoss || !model.DependsOnAzimuth() ||
        !(TotalOfCurve(rings[ring]) > 0.0))
      continue;
    const auto slices = sampled.sliceDensity.begin() + RingSlices * ring;
    ringShares[ring] = RingShareOf(polar, kept, ring);
    candidates[ring] =
        RowCandidatesOf(rings[ring],
                        SliceRing(sampled.azimuthKnots, {slices, slices + RingSlices}, ring,
                                  ringShares[ring], DrawnSlicesOf(table.PolarQuantiles, ring)),
                        EmptyArcTieOfRing(ring));
  }
  // With Bounded, one weight is chosen from every ring's candidates together; with None, the
  // caller's weight is used as it stands.
  const double haloWeight = lowering == HaloLowering::Bounded
                                ? TableHaloWeight(candidates, ringShares, rowHaloWeight)
                                : rowHaloWeight;
  for (int ring = 0; ring < AzimuthRowCount; ++ring) {
    auto& row = table.AzimuthQuantiles[ring];
    if (!model.DependsOnAzimuth() || !(TotalOfCurve(rings[ring]) > 0.0))
      FillUniformAzimuthRow(row);
    else if (entries == TableEntries::LeastLoss)
      FillRowCandidate(rings[ring], EmptyArcTieOfRing(ring),
                       candidates[ring][LeastChoiceLoss(candidates[ring], haloWeight)], row);
    else
      FillQuantileAzimuthRow(rings[ring], row);
  }
  return kept / total;
}

TableSetBuild BuildScatterTableSet(const ScatterModel& model, TableEntries entries, int workers) {
  // The cut fractions start at 0 and are all overwritten below.
  TableSetBuild build{MakeEmptyTableSet(), std::vector<double>(TableCount, 0.0), {}};
  // A model the same at every node is built once, at the first.
  const int distinct = model.SameForEveryNode() ? 1 : TableCount;
  std::vector<ToolResult<double>> kept(distinct, ToolResult<double>(0.0));
  // Each task writes only its own slot of `kept` and of build.tables, so the tasks share no
  // output. The defaults apply: the base row halo weight and Bounded halo lowering.
  ForEachOnThreads(distinct, workers, [&](int, std::size_t row) {
    kept[row] = BuildScatterTable(model, IncidenceNodeOfRow(static_cast<int>(row)), entries,
                                  build.tables[row]);
  });
  for (int row = 0; row < TableCount; ++row) {
    // Copies of the first table add no error of their own, so a failure there is reported once
    // even though every copied node carries its cut fraction.
    if (row >= distinct) {
      build.tables[row] = build.tables[0];
      build.cutFractions[row] = build.cutFractions[0];
      continue;
    }
    if (!kept[row]) build.errors.push_back(kept[row].error());
    // A node that failed counts as wholly cut, at 1.0.
    build.cutFractions[row] = 1.0 - (kept[row] ? *kept[row] : 0.0);
  }
  return build;
}

}  // namespace korvalin::tables
