// `korvalin tables show --compare`: the data a set was made from against the
// set, as RMS differences and a picture along one cut.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>

#include <fmt/format.h>

#include "support/CommandRun.h"
#include "support/PngProbe.h"
#include "support/TemporaryDirectory.h"
#include "ComparisonOutput.h"
#include "korvalin/tables/models/AnalyticModels.h"
#include "korvalin/tables/commands/DataComparison.h"
#include "korvalin/tables/builder/QuantileBuilder.h"

namespace korvalin::tables {
namespace {

using testing::RunKorvalinShell;

// A tophat's table against data that are constant inside its cone: the
// tables scale onto the data up to the ripple of their percentile steps (2%);
// against data that fall linearly they leave the RMS of the best constant.
TEST(DataComparison, ScaleAndRmsFollowTheData) {
  auto table = std::make_unique<ScatterTable>();
  const ToolResult<double> built = BuildScatterTable(
      *MakeTopHatModel(10.0)->model, IncidenceNodeOfNumber(101), TableEntries::Quantiles, *table);
  ASSERT_TRUE(built.ok()) << built.error();
  const ProfileCurve flat{{0, 2, 4, 6, 8}, {3, 3, 3, 3, 3}};
  const Comparison same = CompareWithTable("flat", 101, *table, ProfilePoints(flat, Cut::A));
  EXPECT_LT(same.rmsOfPeak, 0.03);
  EXPECT_GT(same.scale, 0.0);
  const ProfileCurve falling{{0, 2, 4, 6, 8}, {5, 4, 3, 2, 1}};
  // The best constant for 5, 4, 3, 2, 1 is 3: RMS sqrt(2) over the peak 5.
  EXPECT_NEAR(CompareWithTable("falling", 101, *table, ProfilePoints(falling, Cut::A)).rmsOfPeak,
              std::sqrt(2.0) / 5.0, 0.01);
}

// A lobe the tables miss, followed by a long tail where data and tables are
// both 0: over every point the tail dilutes the RMS (sqrt(10 / 40) / 5 = 10%
// of the peak), over the lobe (the points above 1% of the peak) it stays what
// the lobe shows (sqrt(2) / 5 = 28%); --max-rms judges the lobe's.
TEST(DataComparison, TheLobeRmsIsNotDilutedByATailOfZeros) {
  std::vector<double> angles = {0, 2, 4, 6, 8}, values = {5, 4, 3, 2, 1};
  for (int angle = 12; angle <= 80; angle += 2) angles.push_back(angle), values.push_back(0.0);
  auto table = std::make_unique<ScatterTable>();
  ASSERT_TRUE(BuildScatterTable(*MakeTopHatModel(10.0)->model, IncidenceNodeOfNumber(101),
                                TableEntries::Quantiles, *table)
                  .ok());
  const Comparison c =
      CompareWithTable("tail", 101, *table, ProfilePoints({angles, values}, Cut::A));
  EXPECT_EQ(c.points.size(), 40u);
  EXPECT_EQ(c.lobePoints, 5u);
  EXPECT_NEAR(c.rmsOfPeak, 0.10, 0.01);
  EXPECT_NEAR(c.lobeRmsOfPeak, std::sqrt(2.0) / 5.0, 0.01);

  testing::TemporaryDirectory directory;
  const std::string csv = directory.path() + "/tail.csv";
  std::ofstream out(csv);
  for (std::size_t k = 0; k < angles.size(); ++k) out << angles[k] << "," << values[k] << "\n";
  out.close();
  ASSERT_EQ(RunKorvalinShell(fmt::format("tables make --model tophat --half-angle 10 --tables '{}'",
                                         directory.path() + "/set"))
                .exitStatus,
            0);
  const std::string show =
      fmt::format("tables show '{}' --compare '{}'", directory.path() + "/set", csv);
  const auto failed = RunKorvalinShell(show + " --max-rms 20");
  EXPECT_EQ(failed.exitStatus, 2) << failed.Output();
  EXPECT_NE(failed.out.find("\nFAILED: " + csv + " along a, table 101: RMS over the lobe "),
            std::string::npos)
      << failed.out;
  EXPECT_NE(failed.out.find("% of the peak exceeds --max-rms 20%\n"), std::string::npos)
      << failed.out;
  const auto passed = RunKorvalinShell(show + " --max-rms 30");
  EXPECT_EQ(passed.exitStatus, 0) << passed.Output();
  EXPECT_NE(passed.out.find("\npassed: the RMS over the lobe is within --max-rms 30%"),
            std::string::npos)
      << passed.out;
}

TEST(DataComparison, PointsLieOnTheirCut) {
  const ProfileCurve twoSided{{-5, 0, 5}, {1, 2, 1}};
  for (const Cut cut : {Cut::A, Cut::B}) {
    const auto points = ProfilePoints(twoSided, cut);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(AngleAlongCut(points[0], cut), -5.0);
    EXPECT_EQ(AngleAlongCut(points[2], cut), 5.0);
    EXPECT_FALSE(AngleAlongCut(points[2], cut == Cut::A ? Cut::B : Cut::A));
  }
  // At node 501 the surface frame's phi_s = 0 plane is the plane of a: theta_s
  // 30 lies 10 degrees from the ray toward +a (alpha 180, away from the
  // normal), theta_s 10 toward -a (alpha 0); the cut counts +a positive.
  const MeasuredIncidence scan{20, 0, 2, {{10, 30}, {0}, {1, 2}}};
  const auto points = IncidencePoints(scan, DataFrame::Surface, Quantity::Intensity);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_NEAR(*AngleAlongCut(points[0], Cut::A), -10.0, 1e-9);
  EXPECT_NEAR(*AngleAlongCut(points[1], Cut::A), 10.0, 1e-9);
  const auto bsdf = IncidencePoints(scan, DataFrame::Surface, Quantity::Bsdf);
  EXPECT_NEAR(bsdf[1].value, 2.0 * std::cos(30.0 * Deg), 1e-12);
}

class ShowComparison : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream curve(path("curve.csv"));
    for (int k = 0; k <= 60; ++k)
      curve << fmt::format("{},{}\n", 0.5 * k,
                           std::exp(-4.0 * std::log(2.0) * std::pow(0.5 * k / 20.0, 2)));
    curve.close();
    ASSERT_EQ(RunKorvalinShell(fmt::format("tables make --model profile --csv-a '{}' --out '{}'",
                                           path("curve.csv"), path("set")))
                  .exitStatus,
              0);
  }
  std::string path(const std::string& name) const { return directory.path() + "/" + name; }
  testing::TemporaryDirectory directory;
};

// The one RMS difference printed, in percent.
double PrintedRms(const std::string& out) {
  const auto percents = testing::PrintedRmsPercents(out);
  EXPECT_EQ(percents.size(), 1u) << out;
  return percents.empty() ? -1.0 : percents.front();
}

TEST_F(ShowComparison, TheDataOfASetLieOnItAndOtherDataDoNot) {
  const auto run =
      RunKorvalinShell(fmt::format("tables show '{}' --compare '{}' --png '{}'", path("set"),
                                   path("curve.csv"), path("compare.png")));
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_NE(run.out.find("curve.csv along a, table 101: RMS difference"), std::string::npos)
      << run.out;
  EXPECT_LT(PrintedRms(run.out), 5.0);
  EXPECT_EQ(testing::FileContent(path("compare.png")).substr(0, 8), "\x89PNG\r\n\x1a\n");

  std::ofstream(path("narrow.csv")) << "0,1\n5,0.5\n10,0\n";
  const auto other = RunKorvalinShell(
      fmt::format("tables show '{}' --compare '{}'", path("set"), path("narrow.csv")));
  ASSERT_EQ(other.exitStatus, 0) << other.err;
  EXPECT_GT(PrintedRms(other.out), 20.0);
}

// Measured data are compared node by node; incidences off the grid are named and skipped.
TEST_F(ShowComparison, MeasuredDataPerNode) {
  std::ofstream csv(path("scan.csv"));
  csv << "theta_in,phi_in,theta_s,phi_s,value\n";
  for (const double theta : {0.0, 7.0, 20.0})
    for (int k = 0; k <= 30; ++k)
      for (const int phi : {0, 90, 180, 270}) csv << fmt::format("{},0,{},{},1\n", theta, k, phi);
  csv.close();
  const auto run = RunKorvalinShell(fmt::format("tables show '{}' --compare '{}' --quantity bsdf",
                                                path("set"), path("scan.csv")));
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_NE(run.out.find("scan.csv: incidence theta_in 7, phi_in 0 is not a node; not compared"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("scan.csv node 101 (theta_in 0, phi_in 0), table 101: RMS difference"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("scan.csv node 501 (theta_in 20, phi_in 0), table 501: RMS difference"),
            std::string::npos)
      << run.out;
}

TEST_F(ShowComparison, BadDataGetAMessageAndAFailure) {
  std::ofstream(path("bad.csv")) << "0,1\n5,-1\n";
  std::ofstream(path("far.csv")) << "theta_in,phi_in,polar,azimuth,value\n7,0,0,0,1\n7,0,5,0,1\n";
  std::ofstream(path("off.csv")) << "0,1\n5,0.5\n";
  struct Case {
    std::string arguments, expected;
  };
  const std::vector<Case> cases = {
      {fmt::format("--compare '{}'", path("bad.csv")), "bad.csv line 2: intensity -1 is negative"},
      {fmt::format("--compare '{}'", path("far.csv")), "far.csv: no data at any node"},
      {fmt::format("--compare '{}'", path("none.csv")), "none.csv: no such file"},
      {fmt::format("--compare '{}' --cut c", path("off.csv")), "--cut: c not in"},
  };
  for (const auto& c : cases) {
    const auto run = RunKorvalinShell(fmt::format("tables show '{}' {}", path("set"), c.arguments));
    EXPECT_NE(run.exitStatus, 0) << c.arguments;
    EXPECT_NE(run.err.find(c.expected), std::string::npos) << c.arguments << ": " << run.err;
  }
}

// A two-sided profile whose curve a peaks at +8 degrees, made into a set and
// compared with it: the picture draws the data's peak and the tables' peak
// both toward +a, right of the plot's centre, at the same place.
TEST(ShowComparisonPicture, DrawsDataAndTablesTowardPlusAOnTheRight) {
  const testing::TemporaryDirectory directory;
  const std::string d = directory.path();
  std::ofstream curve(d + "/lobe.csv");
  for (int k = -40; k <= 40; ++k)
    curve << fmt::format("{},{:.9g}\n", 0.5 * k,
                         std::exp(-0.5 * (0.5 * k - 8.0) * (0.5 * k - 8.0) / 9.0) + 0.01);
  curve.close();
  std::ofstream(d + "/round.csv") << "0,1\n3,0.7\n6,0.2\n10,0\n";
  ASSERT_EQ(RunKorvalinShell(fmt::format("tables make --model profile --csv-a '{0}/lobe.csv' "
                                         "--csv-b '{0}/round.csv' --between separable --out '{0}/set'",
                                         d))
                .exitStatus,
            0);
  const auto run = RunKorvalinShell(fmt::format(
      "tables show '{0}/set' --compare '{0}/lobe.csv' --png '{0}/compare.png'", d));
  ASSERT_EQ(run.exitStatus, 0) << run.Output();
  // The plot: 620 x 370 pixels from (90, 70), the angles -20 to +20 across it;
  // its legend from x = 560 rightward.
  constexpr int Left = 90, Top = 70, Width = 620, Height = 370, Legend = 560;
  const double plusEight = Left + Width * (8.0 + 20.0) / 40.0;
  const std::string png = d + "/compare.png";
  const int tables = testing::TopmostColumnOfColour(png, 0.0, 0.45, 0.70, Left + 1, Top + 1,
                                                    Legend - 1, Top + Height - 1);
  const int data = testing::TopmostColumnOfColour(png, 0.85, 0.33, 0.10, Left + 1, Top + 1,
                                                  Legend - 1, Top + Height - 1);
  EXPECT_NEAR(tables, plusEight, 8.0) << "the tables' peak";
  EXPECT_NEAR(data, plusEight, 8.0) << "the data's peak";
}

}  // namespace
}  // namespace korvalin::tables
