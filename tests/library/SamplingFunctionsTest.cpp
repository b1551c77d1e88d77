// The pieces of one draw: the polar angle from its quantiles and cap, the
// azimuth from its row, and the folding of the incidence into one quadrant.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sampling/SampleScatterDirection.h"
#include "sampling/SelectScatterTable.h"

namespace korvalin {
namespace {

// Polar quantiles rising from 2 degrees at j = 1 to 80 degrees at j = 100.
struct RisingPolarQuantiles {
  double p[PolarQuantileCount];
  RisingPolarQuantiles() {
    p[0] = 0.0;
    // p[1] = 2 and p[100] = 2 + 99 * 78 / 99 = 80; p[0] is only set to zero.
    for (int j = 1; j < PolarQuantileCount; ++j) p[j] = 2.0 + (j - 1) * (78.0 / 99.0);
  }
  // Sine of half the first quantile's angle, converted from degrees by Deg, which the cap sampling
  // takes as its bound.
  double CapSine() const { return std::sin(Deg * p[1] * 0.5); }
};

TEST(PolarAngleAt, EndsOfTheQuantilesAreReachedExactly) {
  const RisingPolarQuantiles q;
  EXPECT_EQ(PolarAngleAt(100.0, q.p, q.CapSine()), q.p[100]);  // generator value 32767
  EXPECT_EQ(PolarAngleAt(1.0, q.p, q.CapSine()), q.p[1]);
  // E = 50.25 lies a quarter of the way from p[50] to p[51], so the result is linear interpolation
  // between them.
  EXPECT_DOUBLE_EQ(PolarAngleAt(50.25, q.p, q.CapSine()), 0.75 * q.p[50] + 0.25 * q.p[51]);
}

TEST(PolarAngleAt, CapBelowFirstPercentileRisesFromZeroToP1) {
  const RisingPolarQuantiles q;
  double previous = 0.0;
  for (int value = 1; value <= 327; ++value) {  // the generator values that give E < 1
    // E = 100 * value / 32767: value 327 gives about 0.998 and value 328 about 1.001.
    const double e = 100.0 * (value / 32767.0);
    ASSERT_LT(e, 1.0);
    const double g = PolarAngleAt(e, q.p, q.CapSine());
    // Inside the cap the angle must rise strictly with E and stay below P1.
    EXPECT_GT(g, previous) << "value " << value;
    EXPECT_LT(g, q.p[1]) << "value " << value;
    previous = g;
  }
  // Continuous at E = 1, and uniform in solid angle: half the cap's solid
  // angle, 1 - cos G = (1 - cos P1) / 2, is reached at E = 1/2.
  EXPECT_NEAR(PolarAngleAt(std::nextafter(1.0, 0.0), q.p, q.CapSine()), q.p[1], 1e-9);
  const double half = PolarAngleAt(0.5, q.p, q.CapSine()) * Deg;
  EXPECT_NEAR(1.0 - std::cos(half), (1.0 - std::cos(q.p[1] * Deg)) / 2.0, 1e-15);
}

TEST(AzimuthAt, InterpolatesWithinTheRowAndReachesBothEnds) {
  float row[AzimuthQuantileCount];
  // Squares make the row nonlinear, so an interpolation between the wrong entries would not match;
  // row[360] is 360.
  for (int c = 0; c < AzimuthQuantileCount; ++c) row[c] = static_cast<float>(c * c) / 360.0f;
  EXPECT_EQ(AzimuthAt(360.0, row), static_cast<double>(row[360]));  // generator value 32767
  EXPECT_EQ(AzimuthAt(12.0, row), static_cast<double>(row[12]));
  EXPECT_DOUBLE_EQ(AzimuthAt(12.25, row), 0.75 * row[12] + 0.25 * row[13]);
  // The smallest nonzero E, about 0.011, falls between row[0] = 0 and row[1] = 1/360.
  EXPECT_NEAR(AzimuthAt(360.0 / 32767.0, row), row[0] + (row[1] - row[0]) * (360.0 / 32767.0),
              1e-12);
}

// Input components l, m, n, and the expected polar angle, azimuth in degrees and mirror signs.
struct FoldCase {
  const char* what;
  double l, m, n;
  double theta, phi, sx, sy;
};

TEST(FoldIncidenceAngles, FoldsAzimuthIntoFirstQuadrantWithMirrorSigns) {
  // Makes (0.3, 0.2, n3) unit length, since 0.09 + 0.04 = 0.13.
  const double n3 = std::sqrt(1.0 - 0.13);
  const double phi = std::atan2(0.2, 0.3) / Deg;
  const double theta3 = std::acos(n3) / Deg;
  // acos of this gives 0.0005 degrees; the case expects the fold to report theta and phi as 0 with
  // positive signs even though l and m are negative.
  const double tiny = std::cos(0.0005 * Deg);
  const FoldCase cases[] = {
      {"first quadrant", 0.3, 0.2, n3, theta3, phi, 1, 1},
      {"l < 0", -0.3, 0.2, n3, theta3, phi, -1, 1},
      {"m < 0", 0.3, -0.2, n3, theta3, phi, 1, -1},
      {"both < 0", -0.3, -0.2, n3, theta3, phi, -1, -1},
      {"l = -0 counts as not negative", -0.0, 0.5, std::sqrt(0.75), 30.0, 90.0, 1, 1},
      {"signed zeros off unit length", -0.0, -0.0, 0.9999, std::acos(0.9999) / Deg, 0.0, 1, 1},
      {"below 0.001 deg: no signs", -tiny * 1e-5, -tiny * 1e-5, tiny, 0.0, 0.0, 1, 1},
      {"n one ulp above 1", 0.0, 0.0, std::nextafter(1.0, 2.0), 0.0, 0.0, 1, 1},
      {"toward -z", 0.0, 0.0, -1.0, 180.0, 0.0, 1, 1},
  };
  for (const FoldCase& c : cases) {
    const IncidenceAngles angles = FoldIncidenceAngles(c.l, c.m, c.n);
    EXPECT_NEAR(angles.theta, c.theta, 1e-9) << c.what;
    EXPECT_NEAR(angles.phi, c.phi, 1e-9) << c.what;
    EXPECT_EQ(angles.signs.sx, c.sx) << c.what;
    EXPECT_EQ(angles.signs.sy, c.sy) << c.what;
  }
}

TEST(ChooseNeighbourNode, NormalIncidenceUsesTable101AndDrawsTwoValues) {
  for (std::uint32_t seed : {0u, 1u, 99u, 4294967295u}) {
    RandomGenerator generator = SeedRandomGenerator(seed);
    // Normal incidence sits on polar node 1, azimuth node 1, so table 101 comes out whatever the
    // draws.
    EXPECT_EQ(ChooseNeighbourNode(FoldIncidenceAngles(0.0, 0.0, 1.0), generator), 101);
    RandomGenerator reference = SeedRandomGenerator(seed);
    int drawn = 0;
    while (drawn < 2) drawn += NextRandom(reference) != 0;
    EXPECT_EQ(generator.state, reference.state) << "seed " << seed;
  }
}

TEST(ChooseNeighbourNode, AzimuthNinetyNeverStepsPastTheLastAzimuthNode) {
  for (double theta : {1.0, 7.0, 12.5, 19.9}) {
    const double n = std::cos(theta * Deg);
    // l = 0 gives an azimuth of exactly 90 degrees, checked on the next line.
    const IncidenceAngles angles = FoldIncidenceAngles(0.0, std::sqrt(1.0 - n * n), n);
    ASSERT_EQ(angles.phi, 90.0);
    for (std::uint32_t seed = 0; seed < 2000; ++seed) {
      RandomGenerator generator = SeedRandomGenerator(seed);
      // The last two digits are the azimuth node; at 90 degrees it must stay at node 7 for every
      // seed, never stepping to a node past it.
      EXPECT_EQ(ChooseNeighbourNode(angles, generator) % 100, 7) << theta << " seed " << seed;
    }
  }
}

}  // namespace
}  // namespace korvalin
