/*
 * Accumulates a trace's rays into a ScatterTally and merges tallies. TallyRay records every ray's
 * transmission and digest. For a scattered ray it also records the cosines, the moments, an
 * optional projected cell and one direction bin: along the ray, outside the polar cells, or a grid
 * cell. Digests add modulo 2^64, so merging in any order matches tallying every ray in one place.
 */
#include "korvalin/trace/ScatterTally.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "common/HostCall.h"

namespace korvalin::trace {
namespace {

std::uint64_t BitsOf(double value) {
  std::uint64_t bits = 0;
  // memcpy reads the bit pattern without breaking aliasing rules, so 0.0 and -0.0 digest
  // differently.
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Stands for a refused call among outcomes: the bits of no double direction.
constexpr std::uint64_t RefusedMark = 0x5245465553454421ull;

}  // namespace

// Starting at +inf and -inf lets the first ray's value set both ends and leaves a merge with an
// empty tally unchanged. An empty projected container is what TallyRay and MergeTally read as no
// cell counting.
ScatterTally::ScatterTally(bool byProjectedCell)
    : projected(byProjectedCell ? EmptyProjectedCells() : ProjectedCells{}),
      transmission{std::numeric_limits<double>::infinity(),
                   -std::numeric_limits<double>::infinity()} {}

std::uint64_t OutcomeDigest(std::uint64_t ray, const std::optional<Direction>& outcome) {
  // Mixing the ray number in first makes the same outcome on different rays add different digests.
  std::uint64_t h = MixBits(ray);
  if (!outcome) return MixBits(h ^ RefusedMark);
  for (const double component : {outcome->l, outcome->m, outcome->n})
    h = MixBits(h ^ BitsOf(component));
  return h;
}

void TallyRay(ScatterTally& tally, const RayFrame& frame, std::uint64_t ray,
              const std::optional<Direction>& outcome, double transmission,
              std::uint64_t checkedRays) {
  ++tally.rays;
  tally.transmission = {std::min(tally.transmission.lowest, transmission),
                        std::max(tally.transmission.highest, transmission)};
  const std::uint64_t digest = OutcomeDigest(ray, outcome);
  tally.digest += digest;
  if (ray < checkedRays) tally.checkedDigest += digest;
  if (!outcome) return;

  ++tally.scattered;
  AddToCosines(tally.cosines, *outcome);
  const FrameAngles angles = AnglesInFrame(frame, *outcome);
  const double x = Dot(*outcome, frame.a), y = Dot(*outcome, frame.b);
  AddToMoments(tally.moments, angles.polar, 1.0, x * x, y * y);
  if (!tally.projected.empty() && angles.polar < ProjectedExtent) {
    const double towardA = -angles.polar * std::cos(angles.azimuth * Deg);
    const double towardB = angles.polar * std::sin(angles.azimuth * Deg);
    tally.projected[ProjectedCellOf(ClampedProjectedIndexOf(towardA),
                                    ClampedProjectedIndexOf(towardB))] += 1.0;
  }
  // Checked before the cell lookup, so a near-ray direction counts in alongRay whatever polar cell
  // it would fall in.
  if (IsAlongRay(angles.polar)) {
    tally.directions.alongRay += 1.0;
    return;
  }
  const int polarCell = PolarCellOf(angles.polar);
  if (polarCell < 0) {
    tally.directions.outside += 1.0;
    return;
  }
  tally.directions.grid.at(polarCell, AzimuthCellOf(angles.azimuth)) += 1.0;
}

void MergeTally(ScatterTally& sum, const ScatterTally& part) {
  sum.rays += part.rays;
  sum.scattered += part.scattered;
  AddWeighted(sum.directions, part.directions, 1.0);
  AddWeighted(sum.moments, part.moments, 1.0);
  for (std::size_t i = 0; i < sum.cosines.counts.size(); ++i)
    sum.cosines.counts[i] += part.cosines.counts[i];
  // Runs over the cells both tallies have, so a part without projected cells adds none.
  for (std::size_t i = 0; i < sum.projected.size() && i < part.projected.size(); ++i)
    sum.projected[i] += part.projected[i];
  sum.transmission = {std::min(sum.transmission.lowest, part.transmission.lowest),
                      std::max(sum.transmission.highest, part.transmission.highest)};
  sum.digest += part.digest;
  sum.checkedDigest += part.checkedDigest;
}

double RefusedFraction(const ScatterTally& tally) {
  return static_cast<double>(tally.rays - tally.scattered) / static_cast<double>(tally.rays);
}

}  // namespace korvalin::trace
