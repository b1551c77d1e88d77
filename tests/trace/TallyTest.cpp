// What the streaming trace relies on: tallies that merge to the same sums in
// any order, a digest that changes with any one bit of any ray, and one
// significance shared by the incidences of a trace.
#include <gtest/gtest.h>

#include <cmath>

#include "common/RayFrame.h"
#include "korvalin/trace/GoodnessOfFit.h"
#include "korvalin/trace/ScatterTally.h"

namespace korvalin::trace {
namespace {

const RayFrame Frame = MakeRayFrame(DirectionFromAngles(7.0, 40.0));

std::optional<Direction> OutcomeOf(std::uint64_t ray) {
  if (ray % 5 == 3) return std::nullopt;  // refused
  return DirectionInFrame(Frame, 0.5 + ray % 17, 21.0 * ray);
}

// Rays [first, last) tallied in order, the first `checked` also digested apart.
ScatterTally TallyOf(std::uint64_t first, std::uint64_t last, std::uint64_t checked) {
  ScatterTally tally;
  for (std::uint64_t ray = first; ray < last; ++ray)
    TallyRay(tally, Frame, ray, OutcomeOf(ray), 1.0, checked);
  return tally;
}

TEST(ScatterTally, ThreadsSplittingTheRaysMergeToTheSameTally) {
  const ScatterTally whole = TallyOf(0, 1000, 400);
  ScatterTally merged;
  MergeTally(merged, TallyOf(700, 1000, 400));  // in another order
  MergeTally(merged, TallyOf(0, 300, 400));
  MergeTally(merged, TallyOf(300, 700, 400));
  EXPECT_EQ(merged.rays, 1000u);
  EXPECT_EQ(merged.scattered, 800u);
  EXPECT_EQ(merged.digest, whole.digest);
  EXPECT_EQ(merged.checkedDigest, whole.checkedDigest);
  EXPECT_EQ(merged.directions.grid.cells, whole.directions.grid.cells);
  EXPECT_EQ(merged.moments.finePolar, whole.moments.finePolar);
  // The first 400 rays traced alone give the checked digest of the whole.
  EXPECT_EQ(TallyOf(0, 400, 0).digest, whole.checkedDigest);
}

TEST(ScatterTally, DigestChangesWithAnyOneRay) {
  const std::uint64_t sound = TallyOf(0, 1000, 0).digest;
  // Ray 10 one unit in the last place off in n', then refused instead.
  Direction d = *OutcomeOf(10);
  const std::uint64_t original = OutcomeDigest(10, d);
  d.n = std::nextafter(d.n, 2.0);
  EXPECT_NE(sound - original + OutcomeDigest(10, d), sound);
  EXPECT_NE(sound - original + OutcomeDigest(10, std::nullopt), sound);
  // The same outcome under another ray's number.
  EXPECT_NE(OutcomeDigest(10, *OutcomeOf(10)), OutcomeDigest(11, *OutcomeOf(10)));
}

TEST(Sidak, IncidencesShareTheSignificanceOfTheTrace) {
  EXPECT_NEAR(PerIncidenceSignificance(1), Significance, 1e-15);
  for (const int m : {2, 3, 10}) {
    const double each = PerIncidenceSignificance(m);
    EXPECT_NEAR(1.0 - std::pow(1.0 - each, m), Significance, 1e-12) << m;
  }
  EXPECT_NEAR(PerIncidenceSignificance(3), 0.003345, 1e-6);
}

}  // namespace
}  // namespace korvalin::trace
