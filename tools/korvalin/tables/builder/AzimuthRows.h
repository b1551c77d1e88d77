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
// light in the halo (arcs too faint to show but on a log scale) counts a
// little more than other misplaced light, so of rows nearly as close the one
// that lights the halo less is kept.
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
};

// The slices of a ring from their azimuth densities (on `azimuthKnots`, over
// one full turn), the polar angle where the ring starts and the ring's share of
// the whole light.
RingSlicing SliceRing(const std::vector<double>& azimuthKnots,
                      const std::vector<std::vector<double>>& sliceDensities, double ringStart,
                      double ringShare);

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

// The weight of a row's halo excess in its choice: light a row draws into the
// halo counts a fifth more than other misplaced light. Heavier, rows trade TV
// for halo (at a third the TV of 60 by 10 degrees stops falling, at a half it
// rises); lighter, the halo falls less.
constexpr double RowHaloWeight = 0.2;

// What a row is chosen by: RowLoss plus haloWeight times RowHaloExcess.
double RowChoiceLoss(const AzimuthRow& row, const RingSlicing& slices, double haloWeight);

// Which of equally long empty arcs a row skips (and so which it bridges): the
// first from alpha = 0 or the last.
enum class EmptyArcTie { First, Last };

// The tie of ring i: First for even rings, Last for odd ones, so that
// neighbouring rows of a symmetric spot bridge on opposite sides.
EmptyArcTie EmptyArcTieOfRing(int ring);

// The row, among the quantile row from alpha = 0 and rows that start at the
// edge of a lobe (the ring's density read as 0 below each of a few fractions
// of its peak; the longest empty arc skipped, ties settled by `tie`), with the
// least RowChoiceLoss against the ring's slices.
void FillLeastLossAzimuthRow(const CumulativeCurve& ring, const RingSlicing& slices,
                             EmptyArcTie tie, double haloWeight, AzimuthRow& row);

}  // namespace korvalin::tables
