// A trace of a table set made from a known model reproduces the distribution
// the tables define, at normal incidence and at oblique incidences that mix
// four different nodes; the same trace fails against a slightly wrong set.
#include <gtest/gtest.h>

#include "TraceFixtures.h"
#include "support/LibraryInstance.h"
#include "support/TemporaryDirectory.h"
#include "support/TestTableSets.h"
#include "korvalin/trace/ExpectedScatter.h"
#include "korvalin/trace/GoodnessOfFit.h"
#include "korvalin/trace/ScatterSummary.h"
#include "korvalin/trace/TraceRun.h"

namespace korvalin::trace {
namespace {

constexpr std::uint64_t Rays = 200000;
constexpr double ReproducedAbove = 0.001;
const Direction NormalUp{0.0, 0.0, 1.0};

struct Incidence {
  double theta, phi;
};

class KnownModel : public ::testing::TestWithParam<Incidence> {};

TEST_P(KnownModel, TraceFitsTheTablesAndNotASlightlyWiderSet) {
  korvalin::testing::TemporaryDirectory directory;
  const std::vector<ScatterTable> tables = testing::KnownModelSet();
  korvalin::testing::WriteTableSet(directory.path(), tables);
  const korvalin::testing::LibraryInstance library;

  const Direction incident = DirectionFromAngles(GetParam().theta, GetParam().phi);
  const TraceRequest request{library.scatter(), {directory.path(), 1.0, NormalUp}, incident, 0,
                             Rays,              11,                                  2};
  const TracedRays traced = TraceRays(request, nullptr);
  const std::vector<FrameAngles> angles = ScatteredAngles(traced.outcomes, MakeRayFrame(incident));
  ASSERT_EQ(angles.size(), Rays);

  const ChiSquareResult right =
      TestGoodnessOfFit(angles, ExpectedScatterAt(tables, incident, NormalUp).scattered);
  EXPECT_GT(right.pValue, ReproducedAbove) << "chi-square " << right.statistic << " on "
                                           << right.degreesOfFreedom << " degrees of freedom";
  EXPECT_GT(right.degreesOfFreedom, 100);

  // Every cone 2% wider than the one the library drew from.
  const ChiSquareResult wrong = TestGoodnessOfFit(
      angles, ExpectedScatterAt(testing::KnownModelSet(1.02), incident, NormalUp).scattered);
  EXPECT_LT(wrong.pValue, Significance);
}

// Normal incidence (table 101 alone), 7 degrees at 40 (tables 203, 303, 204 and
// 304 mixed) and the same incidence mirrored into the third quadrant.
INSTANTIATE_TEST_SUITE_P(Incidences, KnownModel,
                         ::testing::Values(Incidence{0, 0}, Incidence{7, 40}, Incidence{7, 220}),
                         [](const ::testing::TestParamInfo<Incidence>& info) {
                           return "theta_" + std::to_string(static_cast<int>(info.param.theta)) +
                                  "_phi_" + std::to_string(static_cast<int>(info.param.phi));
                         });

}  // namespace
}  // namespace korvalin::trace
