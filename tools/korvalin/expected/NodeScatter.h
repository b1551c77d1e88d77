// The distribution of the directions one table scatters at one incidence,
// exactly as the library draws them: every pair of nonzero deviates
// (u1, u2) = (k1, k2) / 32767 is enumerated, G from u2 with the library's own
// polar draw, alpha from u1 in the row of G's whole degree with its own azimuth
// draw. A pair whose G has no row, or whose direction leaves below the
// surface, starts a new run; the rest are counted where the trace bins them,
// each with the number of generator states that draw it (GeneratorPairs.h).
#pragma once

#include "common/RayFrame.h"
#include "korvalin/expected/AngleGrid.h"
#include "korvalin/expected/ScatterSummary.h"
#include "tables/ScatterTable.h"

namespace korvalin::trace {

struct NodeScatter {
  // Generator states, of the GeneratorStates a run starts from, whose run
  // ends with a direction (a zero deviate also starts again).
  double acceptedStates = 0.0;
  DirectionHistogram directions;  // the accepted states, binned as the trace bins directions
  PolarMoments moments;           // of the accepted states
};

// Enumerates the draws of `table` for an incident ray with frame `frame` on a
// surface with normal `normal`, on `workers` threads.
NodeScatter EnumerateNodeScatter(const ScatterTable& table, const RayFrame& frame,
                                 const Direction& normal, int workers);

// The deviate of generator value k: k / 32767, as the library divides.
inline double DeviateOf(int value) { return value / static_cast<double>(RandomMax); }

}  // namespace korvalin::trace
