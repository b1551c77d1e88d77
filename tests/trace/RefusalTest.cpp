// The fraction of calls the library refuses, traced and as the tables predict:
// beyond the grid, half beyond it, and with a normal no direction can leave by.
#include <gtest/gtest.h>

#include "TraceFixtures.h"
#include "support/LibraryInstance.h"
#include "support/TemporaryDirectory.h"
#include "support/TestTableSets.h"
#include "korvalin/expected/ExpectedScatter.h"
#include "korvalin/trace/GoodnessOfFit.h"
#include "korvalin/trace/TraceRun.h"

namespace korvalin::trace {
namespace {

struct RefusalCase {
  const char* name;
  double theta;
  Direction normal;
  std::uint64_t rays;
  double refused;    // the fraction the tables predict
  double tolerance;  // of the traced fraction
};

class Refusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, TracedFractionIsWhatTheTablesPredict) {
  const RefusalCase& c = GetParam();
  korvalin::testing::TemporaryDirectory directory;
  const std::vector<ScatterTable> tables = testing::KnownModelSet();
  korvalin::testing::WriteTableSet(directory.path(), tables);
  const korvalin::testing::LibraryInstance library;

  const Direction incident = DirectionFromAngles(c.theta, 0.0);
  const TraceRequest request{
      library.scatter(), {directory.path(), 1.0, c.normal}, incident, 0, c.rays, 5, 2};
  const TracedRays traced = TraceRays(request, nullptr);
  EXPECT_NEAR(RefusedFraction(traced.tally), c.refused, c.tolerance);
  EXPECT_NEAR(ExpectedScatterAt(tables, incident, c.normal).refusedFraction, c.refused, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Refusal,
    ::testing::Values(
        RefusalCase{"beyond_the_grid_at_30", 30.0, {0, 0, 1}, 20000, 1.0, 0.0},
        // The calls whose deviate r = k / 32767 lies below 0.5 (k up to 16383)
        // step up to the missing 25-degree node; 4 standard deviations.
        RefusalCase{"half_beyond_at_22_5", 22.5, {0, 0, 1}, 20000, 16383.0 / 32767.0, 0.015},
        // Normal -z and a ray toward +z: every direction is rejected, and each
        // call ends refused after its bounded runs of draws instead of hanging.
        RefusalCase{"normal_minus_z_ray_toward_plus_z", 0.0, {0, 0, -1}, 2000, 1.0, 0.0}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// A library that refuses, besides what the sound one refuses, every call whose
// seed is a multiple of `refuseEvery` (none when 0).
UserScatterDefinitionFunction soundScatter = nullptr;
std::uint64_t refuseEvery = 0;

std::int32_t OverRefusingScatter(double* data) {
  if (refuseEvery > 0 && static_cast<std::uint64_t>(data[SeedSlot]) % refuseEvery == 0)
    return ResultRefused;
  return soundScatter(data);
}

struct RefusalFitCase {
  const char* name;
  double theta;
  std::uint64_t refuseEvery;
  bool fits;
};

class RefusalFit : public ::testing::TestWithParam<RefusalFitCase> {};

// Refused calls are part of the test: a library that refuses calls its tables
// serve fails it, whether the tables refuse none or half.
TEST_P(RefusalFit, CallsRefusedBeyondTheTablesShareFailTheTest) {
  const RefusalFitCase& c = GetParam();
  korvalin::testing::TemporaryDirectory directory;
  const std::vector<ScatterTable> tables = testing::KnownModelSet();
  korvalin::testing::WriteTableSet(directory.path(), tables);
  const korvalin::testing::LibraryInstance library;
  soundScatter = library.scatter();
  refuseEvery = c.refuseEvery;

  const TracedRays traced =
      testing::TraceAt(OverRefusingScatter, directory.path(), c.theta, 0.0, 20000, 7);
  const ExpectedScatter expected =
      ExpectedScatterAt(tables, DirectionFromAngles(c.theta, 0.0), testing::NormalUp);
  const ChiSquareResult fit = TestGoodnessOfFit(
      traced.tally.directions, expected.scattered,
      {static_cast<double>(traced.tally.rays - traced.tally.scattered), expected.refusedFraction});
  EXPECT_EQ(FitAccepted(fit, Significance), c.fits)
      << "p = " << fit.pValue << ", chi-square " << fit.statistic;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusalFit,
    ::testing::Values(RefusalFitCase{"sound_half_beyond_the_grid", 22.5, 0, true},
                      RefusalFitCase{"one_in_a_hundred_refused_within_the_grid", 5.0, 100, false},
                      // 5% of the calls the tables serve also refused: 55% in place of 50%.
                      RefusalFitCase{"a_tenth_more_refused_half_beyond_the_grid", 22.5, 10, false}),
    [](const ::testing::TestParamInfo<RefusalFitCase>& info) { return info.param.name; });

}  // namespace
}  // namespace korvalin::trace
