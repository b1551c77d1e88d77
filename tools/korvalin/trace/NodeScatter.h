// The distribution of the directions one table scatters at one incidence,
// exactly as the library draws them: every pair of nonzero deviates
// (u1, u2) = (k1, k2) / 32767 is enumerated, G from u2 with the library's own
// polar draw, alpha from u1 in the row of G's whole degree with its own azimuth
// draw. A pair whose G has no row, or whose direction leaves below the
// surface, starts a new run; the rest are counted where the trace bins them.
#pragma once

#include "common/RayFrame.h"
#include "korvalin/trace/AngleGrid.h"
#include "korvalin/trace/ScatterSummary.h"
#include "tables/ScatterTable.h"

namespace korvalin::trace {

// Values u = k / 32767 a draw takes, k = 0 .. 32767.
constexpr double DeviateValues = RandomMax + 1.0;

struct NodeScatter {
  // Pairs of deviates that end a run with a direction, of the
  // DeviateValues^2 pairs a run draws from (a zero deviate also starts again).
  double acceptedPairs = 0.0;
  DirectionHistogram directions;  // accepted pairs, binned as the trace bins directions
  PolarMoments moments;           // of the accepted pairs
};

// Enumerates the draws of `table` for an incident ray with frame `frame` on a
// surface with normal `normal`.
NodeScatter EnumerateNodeScatter(const ScatterTable& table, const RayFrame& frame,
                                 const Direction& normal);

// The deviate of generator value k: k / 32767, as the library divides.
inline double DeviateOf(int value) { return value / static_cast<double>(RandomMax); }

}  // namespace korvalin::trace
