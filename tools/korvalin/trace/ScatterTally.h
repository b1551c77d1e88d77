// What a trace keeps of its rays, accumulated as they come: each thread fills
// its own tally and the tallies are merged, so memory grows with the bins,
// never with the rays.
#pragma once

#include <cstdint>
#include <optional>

#include "common/ProjectedGrid.h"
#include "common/RayFrame.h"
#include "korvalin/expected/AngleGrid.h"
#include "korvalin/expected/ScatterSummary.h"
#include "korvalin/trace/TraceHistograms.h"

namespace korvalin::trace {

// The smallest and largest transmission handed back over the calls.
struct TransmissionRange {
  double lowest;
  double highest;
};

struct ScatterTally {
  std::uint64_t rays = 0;
  std::uint64_t scattered = 0;
  DirectionHistogram directions;  // scattered rays by (G, alpha) in the ray frame
  PolarMoments moments;           // of the scattered rays
  CosineHistogram cosines;        // scattered rays by (l', m')
  ProjectedCells projected;       // scattered rays by projected cell, when asked for; else empty
  TransmissionRange transmission;
  // Order-independent digests of every ray's number and outcome (refused, or
  // the bits of l', m', n'): of all rays, and of the rays numbered below the
  // trace's checked share.
  std::uint64_t digest = 0;
  std::uint64_t checkedDigest = 0;

  // A tally that also counts rays by projected cell when `byProjectedCell`.
  explicit ScatterTally(bool byProjectedCell = false);
};

// The digest of one ray: a 64-bit mix of its number and its outcome's bits.
std::uint64_t OutcomeDigest(std::uint64_t ray, const std::optional<Direction>& outcome);

// Counts ray number `ray` (of the trace's sequence, from 0) with its outcome
// and the transmission handed back; rays below `checkedRays` also enter the
// checked digest.
void TallyRay(ScatterTally& tally, const RayFrame& frame, std::uint64_t ray,
              const std::optional<Direction>& outcome, double transmission,
              std::uint64_t checkedRays);

// Adds `part` to `sum`.
void MergeTally(ScatterTally& sum, const ScatterTally& part);

// The share of rays refused; NaN without rays.
double RefusedFraction(const ScatterTally& tally);

}  // namespace korvalin::trace
