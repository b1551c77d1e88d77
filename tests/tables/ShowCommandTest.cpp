// `korvalin tables show`: the figures of each table, the density its pictures
// draw, and the command end to end.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include <fmt/format.h>

#include "support/TemporaryDirectory.h"
#include "storage/TableSetFiles.h"
#include "korvalin/tables/models/AnalyticModels.h"
#include "korvalin/tables/models/ProfileModel.h"
#include "korvalin/tables/builder/QuantileBuilder.h"
#include "korvalin/tables/commands/TableDensity.h"
#include "korvalin/tables/commands/TableSummary.h"
#include "support/CommandRun.h"
#include "support/PngProbe.h"
#include "common/PlotDrawing.h"

namespace korvalin::tables {
namespace {

std::vector<ScatterTable> BuildSet(const ToolResult<BuiltModel>& made) {
  EXPECT_TRUE(made.ok()) << made.error();
  return BuildScatterTableSet(*made->model, TableEntries::Quantiles).tables;
}

// Integrals over solid angle of the density a table describes (midpoint
// rule): of the density itself, and of the squared components of the
// scattered direction along a and b.
struct TabulatedMoments {
  double total = 0.0;
  double alongA2 = 0.0;
  double alongB2 = 0.0;
};

TabulatedMoments MomentsOfTable(const ScatterTable& table) {
  const double end = table.PolarQuantiles[PolarQuantileCount - 1];
  const int polarSteps = 4000;
  const int azimuthSteps = 1440;
  const double dg = end / polarSteps;
  const double da = 360.0 / azimuthSteps;
  TabulatedMoments moments;
  for (int i = 0; i < polarSteps; ++i) {
    const double g = (i + 0.5) * dg;
    const double sinG = std::sin(g * Deg);
    for (int k = 0; k < azimuthSteps; ++k) {
      const double alpha = (k + 0.5) * da;
      const double p = DensityPerSolidAngle(table, g, alpha) * sinG * (dg * Deg) * (da * Deg);
      const double a = std::cos(alpha * Deg) * sinG;
      const double b = std::sin(alpha * Deg) * sinG;
      moments.total += p;
      moments.alongA2 += p * a * a;
      moments.alongB2 += p * b * b;
    }
  }
  return moments;
}

// The density a picture draws is a probability density over the sphere.
TEST(TableDensity, IntegratesToOneOverSolidAngle) {
  const auto elliptical = BuildSet(MakeEllipticalModel(20.0, 5.0));
  const auto abg = BuildSet(MakeAbgModel(1.0, 0.01, 2.0));
  EXPECT_NEAR(MomentsOfTable(elliptical[0]).total, 1.0, 2e-3);
  EXPECT_NEAR(MomentsOfTable(abg[TableRowOfNumber(503)]).total, 1.0, 2e-3);
}

// The spreads toward a and b are those of the tabulated distribution, and
// near those of the elliptical model itself (integrated here over G and
// alpha), which a table holds only to the resolution of its whole-degree rows.
TEST(TableSummary, SpreadsMatchTheTableAndTheModel) {
  const double fa = 12.0;
  const double fb = 3.0;
  const auto tables = BuildSet(MakeEllipticalModel(fa, fb));
  const auto summary = SummarizeScatterTable(tables[0]);
  const auto moments = MomentsOfTable(tables[0]);
  EXPECT_NEAR(summary.spreadA, std::asin(std::sqrt(moments.alongA2)) / Deg, 0.01);
  EXPECT_NEAR(summary.spreadB, std::asin(std::sqrt(moments.alongB2)) / Deg, 0.01);

  const double fourLn2 = 4.0 * std::log(2.0);
  double weight = 0.0, sumA = 0.0, sumB = 0.0;
  for (double g = 0.005; g < 86.0; g += 0.01)
    for (double alpha = 0.25; alpha < 360.0; alpha += 0.5) {
      const double c = std::cos(alpha * Deg), s = std::sin(alpha * Deg), sinG = std::sin(g * Deg);
      const double w = std::exp(-fourLn2 * g * g * (c * c / (fa * fa) + s * s / (fb * fb))) * sinG;
      weight += w;
      sumA += w * sinG * sinG * c * c;
      sumB += w * sinG * sinG * s * s;
    }
  EXPECT_NEAR(summary.spreadA, std::asin(std::sqrt(sumA / weight)) / Deg, 0.1);
  EXPECT_NEAR(summary.spreadB, std::asin(std::sqrt(sumB / weight)) / Deg, 0.1);
  EXPECT_EQ(summary.medianPolar, tables[0].PolarQuantiles[50]);
  EXPECT_EQ(summary.polar90, tables[0].PolarQuantiles[90]);

  const auto gaussian = SummarizeScatterTable(BuildSet(MakeGaussianModel(10.0))[0]);
  EXPECT_NEAR(gaussian.spreadA / gaussian.spreadB, 1.0, 1e-3);
}

class ShowCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(
        WriteScatterTableSet(directory.path(), BuildSet(MakeEllipticalModel(12.0, 3.0))).ok());
  }
  testing::TemporaryDirectory directory;
};

TEST_F(ShowCommand, PrintsOneLinePerTable) {
  const auto all = testing::RunKorvalinShell(fmt::format("tables show '{}'", directory.path()));
  ASSERT_EQ(all.exitStatus, 0) << all.err;
  // The record's line (this set has none), the legend, the header and the tables.
  EXPECT_EQ(std::count(all.out.begin(), all.out.end(), '\n'), 3 + TableCount);
  const auto one =
      testing::RunKorvalinShell(fmt::format("tables show '{}' --node 203", directory.path()));
  ASSERT_EQ(one.exitStatus, 0) << one.err;
  EXPECT_NE(one.out.find("\n  203        5     30 "), std::string::npos) << one.out;
  EXPECT_EQ(std::count(one.out.begin(), one.out.end(), '\n'), 4);
}

TEST_F(ShowCommand, WritesPicturesOfANodeAndOfTheGrid) {
  for (const std::string node : {"--node 101", ""}) {
    const std::string png = directory.path() + "/picture.png";
    const auto run = testing::RunKorvalinShell(
        fmt::format("tables show '{}' {} --png '{}'", directory.path(), node, png));
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(testing::FileContent(png).substr(0, 8), "\x89PNG\r\n\x1a\n");
    std::filesystem::remove(png);
  }
}

// A profile whose curve A peaks at +8 degrees is drawn with its peak toward
// +a, right of the centre of the one-node picture; made by the rule of older
// sets, left of it.
TEST(ShowPicture, APeakTowardPlusAIsDrawnRightOfTheCentre) {
  ProfileCurve lobe;
  for (int k = -40; k <= 40; ++k) {
    lobe.angles.push_back(0.5 * k);
    lobe.intensities.push_back(std::exp(-0.5 * (0.5 * k - 8.0) * (0.5 * k - 8.0) / 9.0));
  }
  const ProfileCurve round{{0, 3, 6, 10}, {1, 0.7, 0.2, 0}};
  // The plot of the one-node picture: 440 pixels square from (80, 50).
  constexpr int PlotLeft = 80, PlotTop = 50, PlotSize = 440;
  for (const CurveASide side : {CurveASide::TowardPlusA, CurveASide::TowardMinusA}) {
    testing::TemporaryDirectory directory;
    ASSERT_TRUE(WriteScatterTableSet(
                    directory.path(), BuildSet(MakeProfileModel(lobe, round, Between::Separable, side)))
                    .ok());
    const std::string png = directory.path() + "/node.png";
    const auto run = testing::RunKorvalinShell(
        fmt::format("tables show '{}' --node 101 --png '{}'", directory.path(), png));
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const int peak = testing::YellowestColumn(png, PlotTop + PlotSize / 2, PlotLeft, PlotLeft + PlotSize);
    const int centre = PlotLeft + PlotSize / 2;
    if (side == CurveASide::TowardPlusA)
      EXPECT_GT(peak, centre + 10);
    else
      EXPECT_LT(peak, centre - 10);
  }
}

// Where a table puts no light the picture is white, and light a million
// times fainter than the peak still has a colour of its own.
TEST(ShowPicture, NoLightIsWhiteAndFaintLightIsNot) {
  EXPECT_EQ(LogScaleColour(0.0, 1.0).red, Paper.red);
  EXPECT_EQ(LogScaleColour(0.0, 1.0).blue, Paper.blue);
  const Colour faint = LogScaleColour(1.01e-6, 1.0);
  const Colour fainter = LogScaleColour(1e-9, 1.0);
  const Colour dim = LogScaleColour(1e-3, 1.0);
  EXPECT_NE(faint.red + faint.green + faint.blue, 3.0);
  EXPECT_NE(faint.green, dim.green);
  EXPECT_EQ(fainter.green, LogScaleColour(1e-6, 1.0).green);  // the floor's colour below it
  const std::vector<ScaleMark> marks = LogScaleMarks();
  ASSERT_EQ(marks.size(), 7u);
  EXPECT_EQ(marks.front().text, "1");
  EXPECT_EQ(marks.back().text, "≤1e-6");

  // A cone of 5 degrees drawn on a plot 10 degrees wide: the corners are paper.
  testing::TemporaryDirectory directory;
  ASSERT_TRUE(WriteScatterTableSet(directory.path(), BuildSet(MakeTopHatModel(5.0))).ok());
  const std::string png = directory.path() + "/node.png";
  const auto run = testing::RunKorvalinShell(
      fmt::format("tables show '{}' --node 101 --png '{}'", directory.path(), png));
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  cairo_surface_t* image = cairo_image_surface_create_from_png(png.c_str());
  const unsigned char* corner = cairo_image_surface_get_data(image) +
                                60 * cairo_image_surface_get_stride(image) + 4 * 90;
  EXPECT_EQ(corner[0] + corner[1] + corner[2], 3 * 255) << "the plot's top left corner";
  cairo_surface_destroy(image);
}

TEST_F(ShowCommand, BadInputGetsAMessageAndAFailure) {
  struct Case {
    std::string arguments;
    std::string expected;
  };
  const std::string dir = "'" + directory.path() + "'";
  const std::vector<Case> cases = {
      {dir + " --node 108", "--node 108 is not a table number"},
      {dir + " --png '" + directory.path() + "/none/picture.png'",
       "picture.png: no such folder " + directory.path() + "/none"},
      {"'" + directory.path() + "/none'", directory.path() + "/none: no such folder"},
  };
  for (const auto& c : cases) {
    const auto run = testing::RunKorvalinShell("tables show " + c.arguments);
    EXPECT_NE(run.exitStatus, 0) << c.arguments;
    EXPECT_NE(run.err.find(c.expected), std::string::npos) << c.arguments << ": " << run.err;
  }
}

}  // namespace
}  // namespace korvalin::tables
