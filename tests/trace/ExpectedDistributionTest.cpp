// The pieces the expected distribution is built from: the ray frame and its
// inverse, checked against the library's own directions; the node weights;
// and the draws of tables the library serves although they look wrong.
#include <gtest/gtest.h>

#include <cmath>

#include "TraceFixtures.h"
#include "support/LibraryInstance.h"
#include "support/TemporaryDirectory.h"
#include "support/TestTableSets.h"
#include "korvalin/expected/ExpectedScatter.h"
#include "common/RayFrame.h"
#include "korvalin/trace/GoodnessOfFit.h"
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
// frame whatever the quadrant: the trace bins every ray in the cell of 40,
// whose edges lie just above 39 and 40.
TEST(RayFrame, RecoversTheAzimuthTheLibraryDrew) {
  korvalin::testing::TemporaryDirectory directory;
  korvalin::testing::WriteTableSet(
      directory.path(),
      korvalin::testing::UniformTableSet(korvalin::testing::FixedAngleTable(10.0, 40.0)));
  const korvalin::testing::LibraryInstance library;
  for (const double phi : {30.0, 150.0, 210.0, 330.0}) {
    const TracedRays traced =
        testing::TraceAt(library.scatter(), directory.path(), 12.0, phi, 2000, 7);
    ASSERT_EQ(traced.tally.scattered, 2000u) << phi;
    double inCell = 0.0;
    for (int p = 0; p < PolarCellCount; ++p) inCell += traced.tally.directions.grid.at(p, 39);
    EXPECT_EQ(inCell, 2000.0) << "incidence azimuth " << phi;
  }
}

// The selection steps to the next node when a nonzero deviate k / 32767 lies
// below the fraction: 0.4 takes k = 1 .. 13106 (13107 / 32767 is above 0.4).
TEST(NodeWeights, AreTheSharesOfTheDeviatesBelowTheFractions) {
  EXPECT_EQ(StepProbability(0.4), 13106.0 / 32767.0);
  EXPECT_EQ(StepProbability(0.0), 0.0);
  EXPECT_EQ(StepProbability(1.0), 32766.0 / 32767.0);
  // Incidence 7 degrees at azimuth 40: node (2, 3) below, f_theta = 0.4, f_phi = 10/15.
  const std::vector<NodeWeight> nodes = NodeWeights(DirectionFromAngles(7.0, 40.0));
  ASSERT_EQ(nodes.size(), 4u);
  const double pTheta = StepProbability(0.4), pPhi = StepProbability(10.0 / 15.0);
  const NodeWeight expected[] = {{203, (1 - pTheta) * (1 - pPhi)},
                                 {303, pTheta * (1 - pPhi)},
                                 {204, (1 - pTheta) * pPhi},
                                 {304, pTheta * pPhi}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(nodes[i].tableNumber, expected[i].tableNumber);
    EXPECT_NEAR(nodes[i].weight, expected[i].weight, 1e-12);
  }
}

// u2 = k / 32767 for k = 1 .. 327 gives E below 1: the cap, a share of 327 / 32767.
constexpr double CapShare = 327.0 / 32767.0;
// Successive deviates are not independent (GeneratorPairs.h): the shares of
// the states differ from those of independent values by about 3e-8, while a
// value too many or too few would move them by 3e-5.
constexpr double PairLawShift = 1e-7;

ExpectedScatter NormalIncidence(const ScatterTable& table) {
  return ExpectedScatterAt(korvalin::testing::UniformTableSet(table), {0.0, 0.0, 1.0},
                           {0.0, 0.0, 1.0});
}

double FineWeightBelow(const PolarMoments& moments, double polar) {
  double weight = 0.0;
  for (int i = 0; i < FinePolarBinOf(polar); ++i) weight += moments.finePolar[i];
  return weight;
}

// P[1] = 0: the cap is a point mass along the ray, where the azimuth means nothing.
TEST(ExpectedScatter, FirstPercentileZeroIsAPointMassAlongTheRay) {
  ScatterTable table = testing::TopHatTable(12.0, 1.3);
  table.PolarQuantiles[1] = 0.0;
  const ExpectedScatter expected = NormalIncidence(table);
  EXPECT_EQ(expected.refusedFraction, 0.0);
  EXPECT_NEAR(expected.scattered.alongRay, CapShare, PairLawShift);
  EXPECT_NEAR(HistogramTotal(expected.scattered), 1.0, 1e-12);
}

// P[1] < 0: the cap still spans |P[1]| = c. With P[2] = c, G runs from -c to c
// between E = 1 and 2: the negative half (k = 328 .. 491) is redrawn, the
// other half (k = 492 .. 655) lies below c beside the cap's 327.
TEST(ExpectedScatter, NegativeFirstPercentileStillSpansItsMagnitude) {
  ScatterTable table = testing::TopHatTable(12.0, 1.3);
  const double capAngle = table.PolarQuantiles[1];
  table.PolarQuantiles[1] = -capAngle;
  table.PolarQuantiles[2] = capAngle;
  const ExpectedScatter expected = NormalIncidence(table);
  EXPECT_EQ(expected.refusedFraction, 0.0);
  EXPECT_NEAR(FineWeightBelow(expected.moments, capAngle), (327.0 + 164.0) / (32767.0 - 164.0),
              PairLawShift);
}

// Negative entries give negative angles: those draws start again, and the rest
// are renormalised. Entries 1 to 10 at -5 lose every u2 up to E = 10.
TEST(ExpectedScatter, NegativeAnglesAreRedrawn) {
  ScatterTable table = testing::TopHatTable(12.0, 1.3);
  for (int j = 1; j <= 10; ++j) table.PolarQuantiles[j] = -5.0;
  const ExpectedScatter expected = NormalIncidence(table);
  EXPECT_EQ(expected.refusedFraction, 0.0);
  EXPECT_NEAR(HistogramTotal(expected.scattered), 1.0, 1e-12);
  EXPECT_EQ(FineWeightBelow(expected.moments, table.PolarQuantiles[10] - 1e-6), 0.0);
}

// Non-monotone entries are interpolated as they stand: a polar table running
// down and up again, an azimuth row in reverse, both drawn as the library draws.
TEST(ExpectedScatter, NonMonotoneEntriesAreDrawnAsTheyStand) {
  ScatterTable table = testing::TopHatTable(12.0, 1.0);
  for (int j = 1; j <= 50; ++j) table.PolarQuantiles[j] = 20.0 - 0.2 * j;  // 19.8 down to 10
  for (int j = 51; j <= 100; ++j) table.PolarQuantiles[j] = 10.0 + 0.1 * (j - 50);  // and up to 15
  for (int i = 0; i < AzimuthRowCount; ++i)
    for (int c = 0; c < AzimuthQuantileCount; ++c) table.AzimuthQuantiles[i][c] = 360.0f - c;
  const ExpectedScatter expected = NormalIncidence(table);
  // Only the cap, which spans P[1] = 19.8, reaches below 10.
  const double belowTen = FineWeightBelow(expected.moments, 10.0 - 1e-6);
  EXPECT_GT(belowTen, 0.0);
  EXPECT_LT(belowTen, CapShare);
  EXPECT_NEAR(FineWeightBelow(expected.moments, 19.81), 1.0, 1e-12);
  // Each u1 gives alpha = 360 - D: uniform, so each of the 24 azimuth bins about 1/24.
  const FitBins bins = FitBinsFor(expected.scattered);
  const std::vector<double> totals = FitBinTotals(bins, expected.scattered);
  for (int q = 0; q < FitAzimuthBins; ++q) {
    double azimuthBin = 0.0;
    for (std::size_t p = 0; p + 1 < bins.polarCellEdges.size(); ++p)
      azimuthBin += totals[p * FitAzimuthBins + q];
    EXPECT_NEAR(azimuthBin, 1.0 / FitAzimuthBins, 2e-4) << q;
  }
}

// Azimuth entries any number of turns outside [0, 360] give the directions
// their sine and cosine give: the same distribution as the entries wrapped.
TEST(ExpectedScatter, AzimuthEntriesWrapByWholeTurns) {
  const ScatterTable table = testing::TopHatTable(30.0, 1.7);
  ScatterTable turned = table;
  for (int i = 0; i < AzimuthRowCount; ++i)
    for (int c = 0; c < AzimuthQuantileCount; ++c)
      turned.AzimuthQuantiles[i][c] += (i % 2 == 0 ? 720.0f : -1080.0f);
  const ExpectedScatter expected = NormalIncidence(table);
  const ExpectedScatter wrapped = NormalIncidence(turned);
  double largest = 0.0;
  for (std::size_t i = 0; i < expected.scattered.grid.cells.size(); ++i)
    largest = std::max(
        largest, std::fabs(expected.scattered.grid.cells[i] - wrapped.scattered.grid.cells[i]));
  // Float entries near 1000 are rounded to 1/16000 of a degree: a few draws change cells.
  EXPECT_LT(largest, 1e-5);
}

// The cut at the surface: at 22.5 degrees with a cone of 80 degrees, the draws
// that leave below the surface start again; what is left never points below it,
// and the node's share of calls refused is (1 - a)^1000, nothing for a wide a.
TEST(ExpectedScatter, SurfaceCutLeavesOnlyDirectionsAboveIt) {
  const std::vector<ScatterTable> tables = testing::TopHatSet(80.0);
  const Direction incident = DirectionFromAngles(22.5, 0.0);
  const ExpectedScatter expected = ExpectedScatterAt(tables, incident, {0.0, 0.0, 1.0});
  EXPECT_NEAR(expected.refusedFraction, 0.5, 1e-4);
  const RayFrame frame = MakeRayFrame(incident);
  for (int p = 0; p < PolarCellCount; ++p)
    for (int q = 0; q < AzimuthCellCount; ++q) {
      if (expected.scattered.grid.at(p, q) == 0.0) continue;
      // Some corner of a cell that holds draws lies above the surface.
      double highest = -1.0;
      for (const double polar : {PolarCellStart(p), PolarCellStart(p + 1)})
        for (const double azimuth : {q + EdgeOffset, q + 1 + EdgeOffset})
          highest = std::max(highest, DirectionInFrame(frame, polar, azimuth).n);
      ASSERT_GE(highest, 0.0) << p << ", " << q;
    }
  // Azimuth 0 tilts the ray toward -a, up from the surface; azimuth 180 tilts
  // it down, and at G = 70 through the surface.
  EXPECT_GT(expected.scattered.grid.at(PolarCellOf(70.1), AzimuthCellOf(0.5)), 1e-6);
  EXPECT_EQ(expected.scattered.grid.at(PolarCellOf(70.1), AzimuthCellOf(180.5)), 0.0);
}

}  // namespace
}  // namespace korvalin::trace
