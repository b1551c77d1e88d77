// A trace of a table set made from a known model reproduces the distribution
// the tables define, at normal incidence and at oblique incidences that mix
// four different nodes; and the test keeps its power: libraries with one
// fault each fail it at a million rays.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "CallDataArray.h"
#include "TraceFixtures.h"
#include "common/RayFrame.h"
#include "common/HostCall.h"
#include "support/LibraryInstance.h"
#include "support/TemporaryDirectory.h"
#include "support/TestTableSets.h"

namespace korvalin::trace {
namespace {

constexpr std::uint64_t Rays = 200000;
constexpr double ReproducedAbove = 0.001;

struct Incidence {
  double theta, phi;
};

class KnownModel : public ::testing::TestWithParam<Incidence> {};

TEST_P(KnownModel, TraceFitsTheTablesAndNotASlightlyWiderSet) {
  korvalin::testing::TemporaryDirectory directory;
  const std::vector<ScatterTable> tables = testing::KnownModelSet();
  korvalin::testing::WriteTableSet(directory.path(), tables);
  const korvalin::testing::LibraryInstance library;

  const Incidence at = GetParam();
  const TracedRays traced =
      testing::TraceAt(library.scatter(), directory.path(), at.theta, at.phi, Rays, 11);
  ASSERT_EQ(traced.tally.scattered, Rays);
  const Direction incident = DirectionFromAngles(at.theta, at.phi);

  const ChiSquareResult right =
      testing::FitOf(traced, ExpectedScatterAt(tables, incident, testing::NormalUp));
  EXPECT_GT(right.pValue, ReproducedAbove) << "chi-square " << right.statistic << " on "
                                           << right.degreesOfFreedom << " degrees of freedom";
  EXPECT_GT(right.degreesOfFreedom, 100);

  // Every cone 2% wider than the one the library drew from.
  const ChiSquareResult wrong = testing::FitOf(
      traced, ExpectedScatterAt(testing::KnownModelSet(1.02), incident, testing::NormalUp));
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

// The sets `make` writes, with the least-loss entries (rows from the edge of a
// lobe, entries below 0 and past 360) and with the exact quantiles: the
// library draws exactly what the trace derives from either.
TEST(BuiltSets, BothKindsOfEntriesFitTheirTables) {
  for (const bool exactQuantiles : {false, true}) {
    SCOPED_TRACE(exactQuantiles ? "quantiles" : "least loss");
    korvalin::testing::TemporaryDirectory directory;
    const std::vector<ScatterTable> tables = testing::DefaultSet(exactQuantiles);
    korvalin::testing::WriteTableSet(directory.path(), tables);
    const korvalin::testing::LibraryInstance library;
    for (const Incidence at : {Incidence{0, 0}, Incidence{10, 30}}) {
      const TracedRays traced =
          testing::TraceAt(library.scatter(), directory.path(), at.theta, at.phi, Rays, 5);
      const ChiSquareResult fit = testing::FitOf(
          traced,
          ExpectedScatterAt(tables, DirectionFromAngles(at.theta, at.phi), testing::NormalUp));
      EXPECT_GT(fit.pValue, ReproducedAbove) << at.theta << ": chi-square " << fit.statistic;
    }
  }
}

// ---- Faulty libraries ------------------------------------------------------

// A faulty library built around the sound one: the sound call, then its
// direction altered at the same polar angle G and azimuth alpha in the ray's
// frame, as a library with one slip in its sampling would scatter it.
UserScatterDefinitionFunction soundScatter = nullptr;
std::function<FrameAngles(FrameAngles)> fault;

std::int32_t FaultyScatter(double* data) {
  const Direction incident = ReadScatteredDirection(data);  // slots 4 to 6 before the call
  const std::int32_t result = soundScatter(data);
  if (result != ResultSuccess) return result;
  const RayFrame frame = MakeRayFrame(incident);
  const FrameAngles altered = fault(AnglesInFrame(frame, ReadScatteredDirection(data)));
  const Direction d = DirectionInFrame(frame, altered.polar, altered.azimuth);
  WriteDirectionSlots(data, DirectionSlot, d);
  return result;
}

struct FaultCase {
  const char* name;
  Incidence incidence;
  std::function<FrameAngles(FrameAngles)> fault;            // or nothing, for a sound library
  std::function<void(std::vector<ScatterTable>&)> misread;  // the library's tables, or nothing
};

class FaultyLibrary : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultyLibrary, FailsTheTestAtAMillionRays) {
  const FaultCase& c = GetParam();
  const std::vector<ScatterTable> tables = testing::KnownModelSet();
  std::vector<ScatterTable> served = tables;
  if (c.misread) c.misread(served);
  korvalin::testing::TemporaryDirectory directory;
  korvalin::testing::WriteTableSet(directory.path(), served);
  const korvalin::testing::LibraryInstance library;
  soundScatter = library.scatter();
  fault = c.fault;

  const TracedRays traced =
      testing::TraceAt(c.fault ? FaultyScatter : library.scatter(), directory.path(),
                       c.incidence.theta, c.incidence.phi, 1000000, 3);
  const Direction incident = DirectionFromAngles(c.incidence.theta, c.incidence.phi);
  const ChiSquareResult fit =
      testing::FitOf(traced, ExpectedScatterAt(tables, incident, testing::NormalUp));
  EXPECT_LT(fit.pValue, Significance)
      << "chi-square " << fit.statistic << " on " << fit.degreesOfFreedom << " degrees of freedom";
}

// The first percentile of table 101 as a linear cone, G = E P[1], in place of
// the cone spread evenly over its solid angle, G = 2 asin(sqrt(E) s):
// E = (sin(G / 2) / s)^2 of the sound draw gives the faulty G.
FrameAngles LinearCap(FrameAngles angles) {
  static const double capAngle = testing::KnownModelSet()[0].PolarQuantiles[1];
  if (angles.polar >= capAngle) return angles;
  const double ratio = std::sin(angles.polar * Deg * 0.5) / std::sin(capAngle * Deg * 0.5);
  return {capAngle * ratio * ratio, angles.azimuth};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FaultyLibrary,
    ::testing::Values(FaultCase{"azimuth_mirrored",
                                {7, 40},
                                [](FrameAngles a) {
                                  return FrameAngles{a.polar, FullTurn - a.azimuth};
                                },
                                nullptr},
                      FaultCase{"cap_formula_changed", {0, 0}, LinearCap, nullptr},
                      FaultCase{
                          "tables_two_percent_wider",
                          {7, 40},
                          nullptr,
                          [](std::vector<ScatterTable>& t) { t = testing::KnownModelSet(1.02); }},
                      FaultCase{"node_swapped_with_its_azimuth_neighbour",
                                {7, 40},
                                nullptr,
                                [](std::vector<ScatterTable>& t) {
                                  std::swap(t[TableRowOfNumber(203)], t[TableRowOfNumber(204)]);
                                }},
                      FaultCase{"node_swapped_with_its_polar_neighbour",
                                {7, 40},
                                nullptr,
                                [](std::vector<ScatterTable>& t) {
                                  std::swap(t[TableRowOfNumber(204)], t[TableRowOfNumber(304)]);
                                }}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

}  // namespace
}  // namespace korvalin::trace
