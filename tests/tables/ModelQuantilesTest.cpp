// The quantiles the builder writes for each model, against the model's
// distribution computed here independently.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "korvalin/tables/models/AnalyticModels.h"
#include "korvalin/tables/builder/QuantileBuilder.h"
#include "ReferenceDistributions.h"

namespace korvalin::tables {
namespace {

using testing::CumulativeIntegral;
using testing::InverseOfCumulative;
using testing::ReferenceCutFraction;
using testing::ReferencePolarQuantiles;

constexpr double QuantileTolerance = 0.01;  // degrees
const double FourLn2 = 4.0 * std::log(2.0);

// The table of one node; fails the test if the builder reports an error.
std::unique_ptr<ScatterTable> BuildTable(const ToolResult<BuiltModel>& made, int tableNumber,
                                         double* kept = nullptr) {
  EXPECT_TRUE(made.ok()) << made.error();
  auto table = std::make_unique<ScatterTable>();
  const ToolResult<double> build = BuildScatterTable(
      *made->model, IncidenceNodeOfNumber(tableNumber), TableEntries::Quantiles, *table);
  EXPECT_TRUE(build.ok()) << build.error();
  if (kept) *kept = build.ok() ? *build : 0.0;
  return table;
}

void ExpectPolarQuantilesNear(const ScatterTable& table, const std::vector<double>& reference) {
  for (int j = 1; j <= 99; ++j)
    EXPECT_NEAR(table.PolarQuantiles[j], reference[j - 1], QuantileTolerance) << "j = " << j;
}

void ExpectUniformAzimuthRows(const ScatterTable& table) {
  for (int i = 0; i < AzimuthRowCount; ++i)
    for (int c = 0; c < AzimuthQuantileCount; ++c)
      ASSERT_EQ(table.AzimuthQuantiles[i][c], static_cast<float>(c))
          << "row " << i << " entry " << c;
}

// tophat: the CDF of G is (1 - cos G) / (1 - cos H), so G_j = acos(1 - j/100 (1 - cos H)).
TEST(ModelQuantiles, TopHatMatchesClosedForm) {
  for (const double h : {0.5, 10.3, 45.0}) {
    SCOPED_TRACE(h);
    const auto table = BuildTable(MakeTopHatModel(h), 101);
    std::vector<double> closedForm;
    for (int j = 1; j <= 99; ++j)
      closedForm.push_back(std::acos(1.0 - j / 100.0 * (1.0 - std::cos(h * Deg))) / Deg);
    ExpectPolarQuantilesNear(*table, closedForm);
    EXPECT_EQ(table->PolarQuantiles[0], 0.0);
    EXPECT_NEAR(table->PolarQuantiles[100], h, 1e-9);  // the end of the support
    EXPECT_EQ(table->SpareValue, 1.0);
    ExpectUniformAzimuthRows(*table);
  }
}

// A cone wider than the table: the part beyond 86 degrees is cut, the rest
// renormalised, and the kept fraction stored.
TEST(ModelQuantiles, TopHatBeyondTheTableIsCutAndRenormalised) {
  const double h = 100.0;
  double kept = 0.0;
  const auto table = BuildTable(MakeTopHatModel(h), 101, &kept);
  const double limit = 1.0 - std::cos(PolarAngleLimit * Deg);
  std::vector<double> closedForm;
  for (int j = 1; j <= 99; ++j) closedForm.push_back(std::acos(1.0 - j / 100.0 * limit) / Deg);
  ExpectPolarQuantilesNear(*table, closedForm);
  const double expectedKept = limit / (1.0 - std::cos(h * Deg));
  EXPECT_NEAR(kept, expectedKept, 1e-5);
  EXPECT_EQ(table->SpareValue, kept);
  EXPECT_LT(table->PolarQuantiles[100], PolarAngleLimit);
  EXPECT_GT(table->PolarQuantiles[100], table->PolarQuantiles[99]);
}

// gaussian: against a numerical integration of I sin G, with the cut part
// beyond 86 degrees for a width that reaches it.
TEST(ModelQuantiles, GaussianMatchesNumericalIntegration) {
  for (const double fwhm : {0.3, 2.0, 20.0, 90.0}) {
    SCOPED_TRACE(fwhm);
    double kept = 0.0;
    const auto table = BuildTable(MakeGaussianModel(fwhm), 101, &kept);
    const auto density = [fwhm](double g) {
      return std::exp(-FourLn2 * (g / fwhm) * (g / fwhm)) * std::sin(g * Deg);
    };
    ExpectPolarQuantilesNear(*table, ReferencePolarQuantiles(density));
    EXPECT_NEAR(1.0 - kept, ReferenceCutFraction(density), 1e-5);
    EXPECT_LT(table->PolarQuantiles[100], PolarAngleLimit);
    EXPECT_GE(table->PolarQuantiles[100], table->PolarQuantiles[99]);
    ExpectUniformAzimuthRows(*table);
  }
}

// gaussian: the tables of all 35 nodes are the same.
TEST(ModelQuantiles, GaussianIsTheSameAtEveryNode) {
  const auto made = MakeGaussianModel(7.0);
  const TableSetBuild build = BuildScatterTableSet(*made->model, TableEntries::Quantiles);
  for (int row = 1; row < TableCount; ++row)
    EXPECT_EQ(std::memcmp(&build.tables[row], &build.tables[0], sizeof(ScatterTable)), 0) << row;
}

// A cone whose half-angle grows with the incidence and leans along the azimuth,
// with no light at all at incidence 10: tables and errors that differ by node.
class LeaningCone : public ScatterModel {
 public:
  double Intensity(const IncidenceNode& node, const ModelAngles& angles) const override {
    if (node.theta == 10.0) return 0.0;
    return angles.polar <= HalfAngle(node) ? 1.5 + angles.cosAzimuth : 0.0;
  }
  double SupportEnd(const IncidenceNode& node) const override { return HalfAngle(node); }
  double FeatureWidth(const IncidenceNode& node) const override { return HalfAngle(node); }
  bool DependsOnAzimuth() const override { return true; }
  bool SameForEveryNode() const override { return false; }

 private:
  static double HalfAngle(const IncidenceNode& node) {
    return 8.0 + 0.1 * node.theta + 0.01 * node.phi;
  }
};

// The nodes built side by side give the set and the errors, in node order,
// that one thread gives.
TEST(ModelQuantiles, ASetBuiltOnSeveralThreadsIsTheSetBuiltOnOne) {
  const LeaningCone model;
  for (const TableEntries entries : {TableEntries::Quantiles, TableEntries::LeastLoss}) {
    const TableSetBuild one = BuildScatterTableSet(model, entries, 1);
    const TableSetBuild several = BuildScatterTableSet(model, entries, 5);
    for (int row = 0; row < TableCount; ++row)
      EXPECT_EQ(std::memcmp(&one.tables[row], &several.tables[row], sizeof(ScatterTable)), 0)
          << row;
    EXPECT_EQ(one.cutFractions, several.cutFractions);
    // The seven nodes of incidence 10 fail, 301 to 307 in order.
    ASSERT_EQ(several.errors.size(), 7u);
    EXPECT_EQ(several.errors, one.errors);
    EXPECT_EQ(several.errors.front().rfind("table 301:", 0), 0u) << several.errors.front();
    EXPECT_EQ(several.errors.back().rfind("table 307:", 0), 0u) << several.errors.back();
  }
}

// elliptical: the azimuth rows, against the cumulative probability of the
// ring computed here by integrating I sin G over the ring and then over alpha.
TEST(ModelQuantiles, EllipticalAzimuthRowsMatchRingIntegration) {
  const double fa = 20.0;
  const double fb = 5.0;
  const auto table = BuildTable(MakeEllipticalModel(fa, fb), 101);
  const auto intensity = [&](double g, double alpha) {
    const double x = std::cos(alpha * Deg) / fa;
    const double y = std::sin(alpha * Deg) / fb;
    return std::exp(-FourLn2 * g * g * (x * x + y * y)) * std::sin(g * Deg);
  };
  for (const int ring : {0, 3, 12}) {
    SCOPED_TRACE(ring);
    const auto ringDensity = [&](double alpha) {
      const auto f = [&](double g) { return intensity(g, alpha); };
      return CumulativeIntegral(f, ring, ring + 1.0, 64).back();
    };
    const auto cumulative = CumulativeIntegral(ringDensity, 0.0, 360.0, 36000);
    for (int c = 1; c < 360; ++c) {
      // Where the row's azimuth falls in the reference distribution, in probability.
      const double alpha = table->AzimuthQuantiles[ring][c];
      const double position = alpha / 360.0 * 36000;
      const int k = static_cast<int>(position);
      const double mass = cumulative[k] + (position - k) * (cumulative[k + 1] - cumulative[k]);
      EXPECT_NEAR(mass / cumulative.back(), c / 360.0, 2e-5) << "c = " << c << ", alpha " << alpha;
    }
    EXPECT_EQ(table->AzimuthQuantiles[ring][0], 0.0f);
    EXPECT_EQ(table->AzimuthQuantiles[ring][360], 360.0f);
  }
}

// abg at normal incidence: |beta - beta0| = sin G and cos(theta_s) = cos G,
// so I sin G = cos G A / (B + sin^g G) sin G, the same for every azimuth.
TEST(ModelQuantiles, AbgAtNormalIncidenceMatchesNumericalIntegration) {
  struct Case {
    double a, b, g;
  };
  for (const Case k : {Case{1.0, 0.01, 2.0}, Case{0.3, 0.001, 1.5}}) {
    SCOPED_TRACE(k.g);
    double kept = 0.0;
    const auto table = BuildTable(MakeAbgModel(k.a, k.b, k.g), 101, &kept);
    const auto density = [&](double g) {
      if (g > 90.0) return 0.0;
      const double s = std::sin(g * Deg);
      return std::cos(g * Deg) * k.a / (k.b + std::pow(s, k.g)) * s;
    };
    ExpectPolarQuantilesNear(*table, ReferencePolarQuantiles(density));
    EXPECT_NEAR(1.0 - kept, ReferenceCutFraction(density), 1e-5);
    for (const int ring : {0, 10, 60})
      for (int c = 0; c <= 360; c += 15)
        EXPECT_NEAR(table->AzimuthQuantiles[ring][c], c, 0.02) << "ring " << ring << " c " << c;
  }
}

// abg off the normal: nothing goes beyond the surface plane, and the tables
// of different nodes differ.
TEST(ModelQuantiles, AbgOffTheNormalStaysAboveTheSurface) {
  const auto made = MakeAbgModel(1.0, 0.01, 2.0);
  const TableSetBuild build = BuildScatterTableSet(*made->model, TableEntries::Quantiles);
  ASSERT_TRUE(build.errors.empty());
  EXPECT_NE(std::memcmp(&build.tables[0], &build.tables[TableCount - 1], sizeof(ScatterTable)), 0);
  // Node 501 leans 20 degrees toward +x; its +a axis points below the surface,
  // 70 degrees from the ray, so no azimuth near 180 (toward +a) lies beyond 70.
  const IncidenceNode node = IncidenceNodeOfNumber(501);
  const ScatterTable& table = build.tables[TableRowOfNumber(501)];
  for (int ring = 71; ring < AzimuthRowCount; ++ring)
    for (int c = 0; c <= 360; ++c) {
      const double alpha = table.AzimuthQuantiles[ring][c];
      const Direction s = ScatteredDirection(node, MakeModelAngles(ring + 0.5, alpha));
      EXPECT_GT(s.n, -0.02) << "ring " << ring << " alpha " << alpha;
    }
}

// The frame: at normal incidence alpha = 0 leans toward -x and 90 toward +y;
// at every node G is the angle from the ray and alpha = 90 leans toward +b.
TEST(ModelQuantiles, ScatteredDirectionFollowsTheRayFrame) {
  const IncidenceNode normal = IncidenceNodeOfNumber(101);
  const Direction towardMinusA = ScatteredDirection(normal, MakeModelAngles(10.0, 0.0));
  EXPECT_NEAR(towardMinusA.l, -std::sin(10.0 * Deg), 1e-15);
  EXPECT_NEAR(towardMinusA.m, 0.0, 1e-15);
  const Direction towardB = ScatteredDirection(normal, MakeModelAngles(10.0, 90.0));
  EXPECT_NEAR(towardB.l, 0.0, 1e-15);
  EXPECT_NEAR(towardB.m, std::sin(10.0 * Deg), 1e-15);
  for (const int number : {203, 407, 504}) {
    const IncidenceNode node = IncidenceNodeOfNumber(number);
    const Direction s = ScatteredDirection(node, MakeModelAngles(30.0, 90.0));
    const double cosG = s.l * node.frame.k.l + s.m * node.frame.k.m + s.n * node.frame.k.n;
    const double alongB = s.l * node.frame.b.l + s.m * node.frame.b.m + s.n * node.frame.b.n;
    EXPECT_NEAR(cosG, std::cos(30.0 * Deg), 1e-14) << number;
    EXPECT_NEAR(alongB, std::sin(30.0 * Deg), 1e-14) << number;
  }
}

}  // namespace
}  // namespace korvalin::tables
