// The pieces the expected distribution is built from: the ray frame and its
// inverse, checked against the library's own directions; the inverse of a
// table's draws; and the bilinear weights of the nodes.
#include <gtest/gtest.h>

#include <cmath>

#include "TraceFixtures.h"
#include "support/LibraryInstance.h"
#include "support/TemporaryDirectory.h"
#include "support/TestTableSets.h"
#include "korvalin/trace/ExpectedScatter.h"
#include "common/RayFrame.h"
#include "korvalin/trace/ScatterSummary.h"
#include "korvalin/trace/TableDistribution.h"
#include "korvalin/trace/TraceRun.h"

namespace korvalin::trace {
namespace {

struct FrameCase {
  double theta, phi;  // incidence
  double polar, azimuth;
};

class FrameRoundTrip : public ::testing::TestWithParam<FrameCase> {};

TEST_P(FrameRoundTrip, AnglesInFrameUndoDirectionInFrame) {
  const FrameCase& c = GetParam();
  const RayFrame frame = MakeRayFrame(DirectionFromAngles(c.theta, c.phi));
  const FrameAngles angles = AnglesInFrame(frame, DirectionInFrame(frame, c.polar, c.azimuth));
  EXPECT_NEAR(angles.polar, c.polar, 1e-9);
  EXPECT_NEAR(angles.azimuth, c.azimuth, 1e-9);
}

// Every quadrant of incidence (mirror signs -1 and +1), normal incidence, and
// azimuths on both sides of a whole turn.
INSTANTIATE_TEST_SUITE_P(Cases, FrameRoundTrip,
                         ::testing::Values(FrameCase{0, 0, 10, 0}, FrameCase{0, 0, 0.01, 359.5},
                                           FrameCase{7, 40, 30, 123}, FrameCase{7, 140, 30, 123},
                                           FrameCase{7, 220, 85, 300}, FrameCase{7, 320, 3, 1},
                                           FrameCase{24.9, 90, 45, 90}),
                         [](const ::testing::TestParamInfo<FrameCase>& info) {
                           return "case_" + std::to_string(info.index);
                         });

// At normal incidence azimuth 0 tilts the ray toward -x and azimuth 90 toward +y.
TEST(RayFrame, NormalIncidenceAxesAreThoseOfTheLibrary) {
  const RayFrame frame = MakeRayFrame({0.0, 0.0, 1.0});
  const double s = std::sin(10.0 * Deg), c = std::cos(10.0 * Deg);
  const Direction towardMinusX = DirectionInFrame(frame, 10.0, 0.0);
  const Direction towardPlusY = DirectionInFrame(frame, 10.0, 90.0);
  EXPECT_NEAR(towardMinusX.l, -s, 1e-15);
  EXPECT_NEAR(towardMinusX.m, 0.0, 1e-15);
  EXPECT_NEAR(towardMinusX.n, c, 1e-15);
  EXPECT_NEAR(towardPlusY.l, 0.0, 1e-15);
  EXPECT_NEAR(towardPlusY.m, s, 1e-15);
  EXPECT_NEAR(towardPlusY.n, c, 1e-15);
}

// With every azimuth entry 40, the library scatters at azimuth 40 in its
// frame whatever the quadrant: the frame's inverse recovers it from each ray.
TEST(RayFrame, RecoversTheAzimuthTheLibraryDrew) {
  korvalin::testing::TemporaryDirectory directory;
  korvalin::testing::WriteTableSet(directory.path(), korvalin::testing::UniformTableSet(
                                                         korvalin::testing::FixedAngleTable(10.0, 40.0)));
  const korvalin::testing::LibraryInstance library;
  for (const double phi : {30.0, 150.0, 210.0, 330.0}) {
    const Direction incident = DirectionFromAngles(12.0, phi);
    const TraceRequest request{library.scatter(), {directory.path(), 1.0, {0.0, 0.0, 1.0}},
                               incident,          0, 2000, 7, 1};
    const TracedRays traced = TraceRays(request, nullptr);
    const std::vector<FrameAngles> angles = ScatteredAngles(traced.outcomes, MakeRayFrame(incident));
    ASSERT_EQ(angles.size(), traced.outcomes.size()) << phi;
    for (const FrameAngles& a : angles) {
      ASSERT_NEAR(a.azimuth, 40.0, 1e-6) << "incidence azimuth " << phi;
      ASSERT_LE(a.polar, 10.0 + 1e-9);
    }
  }
}

// The probability below each quantile entry is its cumulative probability.
TEST(TableDistribution, ProbabilityBelowEachQuantileIsItsLevel) {
  const ScatterTable table = testing::TopHatTable(12.0, 1.7);
  for (int j = 1; j < PolarQuantileCount; ++j)
    EXPECT_NEAR(PolarProbabilityBelow(table, table.PolarQuantiles[j]), j / 100.0, 1e-12) << j;
  // Below entry 1 the cap spreads directions evenly over the cone's solid angle.
  const double half = table.PolarQuantiles[1] / 2.0;
  EXPECT_NEAR(PolarProbabilityBelow(table, half),
              0.01 * (1.0 - std::cos(half * Deg)) / (1.0 - std::cos(table.PolarQuantiles[1] * Deg)),
              1e-12);
  const float* row = table.AzimuthQuantiles[5];
  for (int c = 1; c < AzimuthQuantileCount; ++c)
    EXPECT_NEAR(AzimuthProbabilityBelow(row, row[c]), c / 360.0, 1e-12) << c;
  EXPECT_NEAR(GridTotal(TableCellProbabilities(table)), 1.0, 1e-12);
}

// Incidence 7 degrees at azimuth 40: node (2, 3) below, f_theta = 0.4, f_phi = 10/15.
TEST(NodeWeights, AreTheBilinearWeightsOfTheFourNeighbours) {
  const std::vector<NodeWeight> nodes = NodeWeights(DirectionFromAngles(7.0, 40.0));
  ASSERT_EQ(nodes.size(), 4u);
  const NodeWeight expected[] = {{203, 0.6 / 3.0}, {303, 0.4 / 3.0}, {204, 1.2 / 3.0}, {304, 0.8 / 3.0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(nodes[i].tableNumber, expected[i].tableNumber);
    EXPECT_NEAR(nodes[i].weight, expected[i].weight, 1e-12);
  }
}

}  // namespace
}  // namespace korvalin::trace
