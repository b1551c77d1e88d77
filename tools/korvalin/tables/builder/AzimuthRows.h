// The azimuth rows of a table. Within a row the library spreads each 1/360 of
// the probability evenly between two entries, so a row whose entries are the
// exact quantiles from alpha = 0 puts 1/360 into every nearly empty arc that a
// knot falls into or a step bridges: four steps for the two empty arcs of an
// elongated spot. A row may instead start at the edge of a lobe, with entries
// below 0 or past 360 (the library takes the sine and cosine of them), and end
// at the far edge of the last lobe, so the emptiest arc is never drawn and
// each other empty arc is bridged by one step. Where two empty arcs are
// equally long (a symmetric spot), rows of even and odd rings skip different
// ones, so the faint light of the bridging steps is shared between both sides
// instead of making one fan twice as bright on one side. A bridging step's
// light in the halo (arcs too faint to show but on a log scale) counts more
// than other misplaced light, so of rows nearly as close the one that lights
// the halo less is kept, and a table weighs it as heavily as a budget on the
// rows' summed loss allows; rows read from a density cut higher on the lobes'
// faint sides pull the lobes' ends in; rows that leave a share of a step's
// light undrawn at their start move the bridging step along the ring, so that
// it can begin and end deeper in light. A row is judged by the light the polar entries
// actually draw into each slice of its ring, which the last percentile,
// spread evenly over its entries, can make several times the ring's own.
#pragma once

#include <vector>

#include "common/ProjectedGrid.h"
#include "korvalin/tables/builder/CumulativeCurve.h"
#include "tables/ScatterTable.h"

namespace korvalin::tables {

using AzimuthRow = float[AzimuthQuantileCount];

// The identity row alpha = c: the azimuth of a distribution uniform over the ring.
void FillUniformAzimuthRow(AzimuthRow& row);

// Entry c: the azimuth at cumulative probability c/360 over the ring, from
// alpha = 0 (a density over one full turn, its last knot repeating the first).
void FillQuantileAzimuthRow(const CumulativeCurve& ring, AzimuthRow& row);

// A ring's light in slices of G, each the width of a projected cell of the
// fidelity report: per slice its mean polar angle and its probability in
// each quarter degree of azimuth, as shares of the whole ring's light.
struct RingSlicing {
  std::vector<double> polar;
  std::vector<std::vector<double>> azimuthCells;
  double ringShare = 1.0;  // the ring's share of the whole light
  // The light the polar entries draw into each slice, as shares of the
  // ring's own light: what a row spreads over the slice. Empty where the
  // entries follow the light: each slice's own share.
  std::vector<double> drawnShares = {};
};

// The slices of a ring from their azimuth densities (on `azimuthKnots`, over
// one full turn), the polar angle where the ring starts, the ring's share of
// the whole light and, when known, the share of the whole light the polar
// entries draw into each slice (else each slice's own).
RingSlicing SliceRing(const std::vector<double>& azimuthKnots,
                      const std::vector<std::vector<double>>& sliceDensities, double ringStart,
                      double ringShare, const std::vector<double>& drawnSlices = {});

// The loss of a row against its ring: the total variation distance, summed
// over the slices, between the light the row spreads over each slice (in the
// slice's share) and the slice's own, over arcs as wide as a projected cell is
// at the slice's polar angle.
double RowLoss(const AzimuthRow& row, const RingSlicing& slices);

// The light a row draws in excess of its ring's in the ring's halo arcs (those
// whose own light is below HaloCellShare of the whole light, as a fidelity
// cell there), as a share of the ring's light: the faint fans of its
// bridging steps.
double RowHaloExcess(const AzimuthRow& row, const RingSlicing& slices);

// For each slice of a ring, the share of its own light that lies in its halo
// arcs (those where a fidelity cell holds less than HaloCellShare of the whole).
std::vector<double> SliceHaloShares(const RingSlicing& slices);

// The base weight of a row's halo excess in its choice: light a row draws
// into the halo counts twice, once as misplaced light and once as stray light.
// A table's rows take this weight or a heavier one (TableHaloWeight): for the
// default spot (20 by 5 degrees) the base weight alone leaves 0.075% of stray
// light at a TV of 0.0201, the heavier weight the budget allows 0.066% at
// 0.0208 (docs/fidelity.md).
constexpr double RowHaloWeight = 1.0;

// What a row is chosen by: RowLoss plus haloWeight times RowHaloExcess.
double RowChoiceLoss(const AzimuthRow& row, const RingSlicing& slices, double haloWeight);

// Which of equally long empty arcs a row skips (and so which it bridges): the
// first from alpha = 0 or the last.
enum class EmptyArcTie { First, Last };

// The tie of ring i: First for even rings, Last for odd ones, so that
// neighbouring rows of a symmetric spot bridge on opposite sides.
EmptyArcTie EmptyArcTieOfRing(int ring);

// One row a ring may take, with its figures against the ring's slices: the
// quantile row from alpha = 0 (emptyFraction -1) or a row started at the edge
// of a lobe, the ring's density read as 0 below EmptyFractions[emptyFraction]
// of its peak and `skipped` of a step's light left undrawn at its start.
struct RowCandidate {
  double loss;  // RowLoss
  double halo;  // RowHaloExcess
  int emptyFraction;
  double skipped;
};

// Every row a ring may take: the quantile row from alpha = 0 and rows that
// start at the edge of a lobe (the ring's density read as 0 below each of a
// few fractions of its peak; the longest empty arc skipped, ties settled by
// `tie`; the first eighths of a step's light left undrawn).
std::vector<RowCandidate> RowCandidatesOf(const CumulativeCurve& ring, const RingSlicing& slices,
                                          EmptyArcTie tie);

// The candidate with the least RowLoss plus haloWeight times RowHaloExcess
// (the first of equals).
std::size_t LeastChoiceLoss(const std::vector<RowCandidate>& candidates, double haloWeight);

// The entries of one candidate of the ring.
void FillRowCandidate(const CumulativeCurve& ring, EmptyArcTie tie, const RowCandidate& candidate,
                      AzimuthRow& row);

// The row among RowCandidatesOf with the least RowChoiceLoss.
void FillLeastLossAzimuthRow(const CumulativeCurve& ring, const RingSlicing& slices,
                             EmptyArcTie tie, double haloWeight, AzimuthRow& row);

// How much more a table's rows may lose, as a share of their loss at the base
// weight, to draw less light into the halo: the loss of rows and the total
// variation of the whole table move together, so the table's TV stays
// within a few percent of that of rows chosen at the base weight.
constexpr double RowLossBudget = 0.006;

// The halo weights tried for a table, as multiples of the base weight.
constexpr double HaloWeightFactors[] = {1.5, 2.0, 3.0, 4.0, 6.0, 8.0, 12.0, 16.0, 24.0, 32.0};

// The halo weight of a table's rows: of the base weight and its multiples,
// the one whose rows (each ring's least RowChoiceLoss at that weight) draw the
// least light into the halo, summed over the rings by their shares, with a
// summed RowLoss within RowLossBudget of that at the base weight.
double TableHaloWeight(const std::vector<std::vector<RowCandidate>>& rings,
                       const std::vector<double>& ringShares, double baseWeight);

}  // namespace korvalin::tables
