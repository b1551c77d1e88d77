// The profile model: its CSV reader, its reading of one and two curves, and
// tables from curves sampled off the built-in models against the models' own.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include <fmt/format.h>

#include "support/CommandRun.h"
#include "support/HostDataArray.h"
#include "support/LibraryInstance.h"
#include "support/TemporaryDirectory.h"
#include "common/TableSetCheck.h"
#include "korvalin/tables/models/AnalyticModels.h"
#include "korvalin/tables/models/ProfileModel.h"
#include "common/FrameAxes.h"
#include "common/RayFrame.h"
#include "korvalin/tables/builder/QuantileBuilder.h"
#include "TableDistance.h"

namespace korvalin::tables {
namespace {

using testing::RunKorvalinShell;

const double FourLn2 = 4.0 * std::log(2.0);

ProfileReading Parse(const std::string& text) {
  std::istringstream input(text);
  return ParseProfileCsv(input, "curve.csv");
}

// A curve from `from` to `to` in steps of `step` degrees.
ProfileCurve SampledCurve(const std::function<double(double)>& intensity, double from, double to,
                          double step) {
  ProfileCurve curve;
  const int steps = static_cast<int>(std::lround((to - from) / step));
  for (int k = 0; k <= steps; ++k) {
    const double angle = from + (to - from) * k / steps;
    curve.angles.push_back(angle);
    curve.intensities.push_back(intensity(angle));
  }
  return curve;
}

std::function<double(double)> Gaussian(double fwhm) {
  return [fwhm](double x) { return std::exp(-FourLn2 * (x / fwhm) * (x / fwhm)); };
}

std::unique_ptr<ScatterTable> TableOf(const ToolResult<BuiltModel>& made) {
  EXPECT_TRUE(made.ok()) << made.error();
  auto table = std::make_unique<ScatterTable>();
  const ToolResult<double> built =
      BuildScatterTable(*made->model, IncidenceNodeOfNumber(101), TableEntries::Quantiles, *table);
  EXPECT_TRUE(built.ok()) << built.error();
  return table;
}

TEST(ProfileCsv, ReadsWithOrWithoutHeader) {
  const auto plain = Parse("0,1\n 5 , 0.5\r\n\n10,0\n");
  ASSERT_TRUE(plain.errors.empty()) << plain.errors.front();
  EXPECT_EQ(plain.curve.angles, (std::vector<double>{0, 5, 10}));
  EXPECT_EQ(plain.curve.intensities, (std::vector<double>{1, 0.5, 0}));
  EXPECT_FALSE(IsTwoSided(plain.curve));
  const auto headed = Parse("angle,intensity\n-10,0\n0,1\n10,0\n");
  ASSERT_TRUE(headed.errors.empty()) << headed.errors.front();
  EXPECT_TRUE(IsTwoSided(headed.curve));
}

// Each defect is named by the file and its line, and leaves no curve.
TEST(ProfileCsv, DefectsNameTheFileAndLine) {
  struct Case {
    const char* text;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"0,1\n5,-0.2\n", "curve.csv line 2: intensity -0.2 is negative"},
      {"0,1\n5,nan\n", "curve.csv line 2: intensity 'nan' is not a finite number"},
      {"0,1\n5,inf\n", "curve.csv line 2: intensity 'inf' is not a finite number"},
      {"0,1\nfive,1\n", "curve.csv line 2: angle 'five' is not a finite number"},
      {"0,1\n190,1\n", "curve.csv line 2: angle 190 is outside [-180, 180] degrees"},
      {"0,1\n5,1\n5,0\n", "curve.csv line 3: angle 5 does not increase from 5 on line 2"},
      {"0,1\n6,1\n\n4,0\n", "curve.csv line 4: angle 4 does not increase from 6 on line 2"},
      {"0,1\n5\n", "curve.csv line 2: only one field; each line needs the angle and the intensity"},
      {"0,1\n5,1,2\n", "curve.csv line 2: 3 fields, expected 2"},
      {"angle,value\n0,1\n", "curve.csv line 1: angle 'angle' is not a finite number"},
      {"", "curve.csv: 0 samples; a profile needs at least two"},
      {"angle,intensity\n0,1\n", "curve.csv: 1 samples; a profile needs at least two"},
      {"0,0\n5,0\n", "curve.csv: every intensity is 0"},
      {"-10,1\n-5,1\n",
       "curve.csv: the curve starts at -10 degrees (two-sided) but never reaches a positive angle"},
  };
  for (const auto& c : cases) {
    const auto reading = Parse(c.text);
    ASSERT_FALSE(reading.errors.empty()) << c.text;
    EXPECT_EQ(reading.errors.front().substr(0, c.expected.size()), c.expected)
        << reading.errors.front();
    EXPECT_TRUE(reading.curve.angles.empty()) << c.text;
  }
}

TEST(ProfileModel, OneAndTwoSidedCurvesAreReadAsStated) {
  const ProfileCurve oneSided{{2, 4, 8}, {3, 1, 2}};
  const ProfileCurve twoSided{{-4, 0, 8}, {1, 3, 2}};
  struct Case {
    const ProfileCurve* curve;
    double angle, expected;
  };
  for (const Case k :
       {Case{&oneSided, 0.0, 3.0},  // held at the first sample toward the axis
        Case{&oneSided, 3.0, 2.0}, Case{&oneSided, -3.0, 2.0}, Case{&oneSided, -6.0, 1.5},
        Case{&oneSided, 8.0, 2.0}, Case{&oneSided, -8.5, 0.0}, Case{&twoSided, -2.0, 2.0},
        Case{&twoSided, 2.0, 2.75},  // kept as measured
        Case{&twoSided, -4.5, 0.0}, Case{&twoSided, 8.5, 0.0}}) {
    EXPECT_DOUBLE_EQ(ProfileIntensity(*k.curve, k.angle), k.expected) << k.angle;
  }
  // Half widths: where the curve falls to half its peak, outermost; the end where it never does.
  EXPECT_NEAR(HalfWidthOfCurve(SampledCurve(Gaussian(12.0), 0, 30, 0.01)), 6.0, 1e-4);
  EXPECT_NEAR(HalfWidthOfCurve(SampledCurve(Gaussian(12.0), -30, 30, 0.01)), 6.0, 1e-4);
  EXPECT_DOUBLE_EQ(HalfWidthOfCurve(ProfileCurve{{0, 10}, {1, 1}}), 10.0);
  EXPECT_DOUBLE_EQ(HalfWidthOfCurve(ProfileCurve{{-4, 2, 6}, {1, 1, 0}}), 0.5 * (4.0 + 4.0));
}

// Curves sampled every 0.5 degrees off the elliptical model (widths 20 and 5)
// give, by either rule, tables within 0.003 of the model's own in cumulative
// probability (measured: 0.0009 polar, 0.0023 azimuth); curves sampled off the
// tophat model give the tophat's tables to rounding (measured: 4e-10).
constexpr double EllipticalProfileTolerance = 0.003;
constexpr double TopHatProfileTolerance = 1e-6;

TEST(ProfileModel, CurvesOfTheEllipticalModelGiveItsTables) {
  const auto reference = TableOf(MakeEllipticalModel(20.0, 5.0));
  const ProfileCurve a = SampledCurve(Gaussian(20.0), 0, 40, 0.5);
  const ProfileCurve b = SampledCurve(Gaussian(5.0), -10, 10, 0.5);
  for (const Between between : {Between::Separable, Between::Elliptical}) {
    const auto made = MakeProfileModel(a, b, between);
    EXPECT_TRUE(made->warnings.empty()) << made->warnings.front();
    const auto distance = testing::DistanceBetweenTables(*TableOf(made), *reference);
    EXPECT_LT(distance.polar, EllipticalProfileTolerance) << static_cast<int>(between);
    EXPECT_LT(distance.azimuth, EllipticalProfileTolerance) << static_cast<int>(between);
  }
}

TEST(ProfileModel, CurvesOfTheTopHatGiveItsTables) {
  const auto reference = TableOf(MakeTopHatModel(12.0));
  const auto one = [](double) { return 1.0; };
  const std::vector<ToolResult<BuiltModel>> profiles = [&] {
    std::vector<ToolResult<BuiltModel>> made;
    made.push_back(MakeProfileModel(SampledCurve(one, 0, 12, 1)));
    made.push_back(MakeProfileModel(SampledCurve(one, -12, 12, 1)));
    made.push_back(MakeProfileModel(SampledCurve(one, 0, 12, 1), SampledCurve(one, -12, 12, 3),
                                    Between::Elliptical));
    return made;
  }();
  for (std::size_t p = 0; p < profiles.size(); ++p) {
    const auto table = TableOf(profiles[p]);
    const auto distance = testing::DistanceBetweenTables(*table, *reference);
    EXPECT_LT(distance.polar, TopHatProfileTolerance) << p;
    EXPECT_LT(distance.azimuth, TopHatProfileTolerance) << p;
    EXPECT_DOUBLE_EQ(table->PolarQuantiles[100], 12.0) << p;
  }
}

// The elliptical rule warns when the curves are not one shape up to scale.
TEST(ProfileModel, EllipticalRuleWarnsAboutDifferentShapes) {
  const ProfileCurve gaussian = SampledCurve(Gaussian(10.0), 0, 20, 0.5);
  const ProfileCurve flat = SampledCurve([](double) { return 1.0; }, 0, 5, 0.5);
  const auto made = MakeProfileModel(gaussian, flat, Between::Elliptical);
  ASSERT_TRUE(made.ok());
  ASSERT_EQ(made->warnings.size(), 1u);
  EXPECT_NE(made->warnings[0].find("the two curves differ in shape by up to"), std::string::npos)
      << made->warnings[0];
  EXPECT_TRUE(MakeProfileModel(gaussian, flat, Between::Separable)->warnings.empty());
  EXPECT_TRUE(
      MakeProfileModel(gaussian, SampledCurve(Gaussian(4.0), 0, 8, 0.2), Between::Elliptical)
          ->warnings.empty());
}

// A curve's positive angles lie toward +a (frame azimuth 180, where the
// library leans a direction at -cos(alpha) sin G along a) and toward +b
// (azimuth 90): a lobe at +8 degrees on curve A is brighter toward +a than
// toward -a, by either rule between the curves; the rule of older sets,
// kept behind --positive-a toward-minus-a, mirrors it.
TEST(ProfileModel, PositiveAnglesLieTowardPlusAAndPlusB) {
  const ProfileCurve lobe =
      SampledCurve([](double x) { return std::exp(-0.5 * (x - 8.0) * (x - 8.0) / 9.0); }, -20,
                   20, 0.5);
  const ProfileCurve round = SampledCurve(Gaussian(6.0), 0, 20, 0.5);
  const IncidenceNode node = IncidenceNodeOfNumber(101);
  struct Case {
    const char* name;
    const ProfileCurve& a;
    const ProfileCurve& b;
    Between between;
    CurveASide side;
    double brightAzimuth;  // where the lobe lies at G = 8
    double darkAzimuth;
  };
  for (const Case& c :
       {Case{"separable, A", lobe, round, Between::Separable, CurveASide::TowardPlusA, 180, 0},
        Case{"elliptical, A", lobe, round, Between::Elliptical, CurveASide::TowardPlusA, 180, 0},
        Case{"separable, B", round, lobe, Between::Separable, CurveASide::TowardPlusA, 90, 270},
        Case{"elliptical, B", round, lobe, Between::Elliptical, CurveASide::TowardPlusA, 90, 270},
        Case{"older sets' rule", lobe, round, Between::Separable, CurveASide::TowardMinusA, 0,
             180}}) {
    const auto made = MakeProfileModel(c.a, c.b, c.between, c.side);
    ASSERT_TRUE(made.ok()) << c.name;
    const double bright = made->model->Intensity(node, MakeModelAngles(8.0, c.brightAzimuth));
    const double dark = made->model->Intensity(node, MakeModelAngles(8.0, c.darkAzimuth));
    EXPECT_GT(bright, 100.0 * dark) << c.name << ": " << bright << " against " << dark;
    // The side the frame itself leans the bright direction toward.
    const Direction leaning = DirectionInFrame(node.frame, 8.0, c.brightAzimuth);
    const Direction a = DirectionInFrame(node.frame, 90.0, PlusAAzimuth);
    const Direction b = DirectionInFrame(node.frame, 90.0, PlusBAzimuth);
    const double alongA = leaning.l * a.l + leaning.m * a.m + leaning.n * a.n;
    const double alongB = leaning.l * b.l + leaning.m * b.m + leaning.n * b.n;
    const bool onA = c.brightAzimuth == 0 || c.brightAzimuth == 180;
    EXPECT_GT(std::fabs(onA ? alongA : alongB), 0.1) << c.name;
    if (c.side == CurveASide::TowardPlusA) {
      EXPECT_GT(onA ? alongA : alongB, 0.0) << c.name;
    }
  }
}

// One two-sided curve alone is averaged into a ring, with a warning that says
// how far its sides differ; a one-sided or symmetric curve needs none.
TEST(ProfileModel, OneTwoSidedCurveInARingIsWarnedOfWithItsAsymmetry) {
  const ProfileCurve lopsided{{-10, 0, 10}, {0, 1, 0.5}};
  // The sides differ by 0.05 t at t from 0 to 10: an RMS of 0.05 sqrt(100 / 3).
  EXPECT_NEAR(SideAsymmetry(lopsided), 0.05 * std::sqrt(100.0 / 3.0), 1e-3);
  const auto made = MakeProfileModel(lopsided);
  ASSERT_TRUE(made.ok());
  ASSERT_EQ(made->warnings.size(), 1u);
  EXPECT_NE(made->warnings[0].find("averaged into a ring; they differ by an RMS 28.9% of the peak"),
            std::string::npos)
      << made->warnings[0];
  EXPECT_TRUE(MakeProfileModel(SampledCurve(Gaussian(6.0), 0, 20, 0.5))->warnings.empty());
  const auto symmetric = MakeProfileModel(SampledCurve(Gaussian(6.0), -20, 20, 0.5));
  ASSERT_EQ(symmetric->warnings.size(), 1u);
  EXPECT_NE(symmetric->warnings[0].find("RMS 0.0% of the peak"), std::string::npos)
      << symmetric->warnings[0];
}

// A curve as digitised from a datasheet plot: uneven steps, a few percent of
// noise, a falling edge that does not quite reach 0.
void WriteDatasheetCurve(const std::string& path, double fwhm, unsigned seed) {
  std::ofstream csv(path);
  csv << "angle,intensity\n";
  double angle = 0.0;
  for (unsigned k = 0; angle < 2.2 * fwhm; ++k) {
    const double wobble = 0.03 * std::sin(1.7 * k + seed);
    csv << fmt::format(
        "{:.2f},{:.4f}\n", angle,
        std::max(0.0, Gaussian(fwhm)(angle) + wobble * Gaussian(fwhm)(angle) + 0.004));
    angle += 0.4 + 0.35 * (1.0 + std::sin(2.3 * k + seed));
  }
}

TEST(ProfileCommand, ADatasheetCurveGivesASoundSet) {
  const testing::TemporaryDirectory directory;
  const std::string a = directory.path() + "/a.csv";
  const std::string b = directory.path() + "/b.csv";
  WriteDatasheetCurve(a, 30.0, 1);
  WriteDatasheetCurve(b, 8.0, 2);
  for (const std::string& arguments :
       {fmt::format("--csv-a '{}'", a),
        fmt::format("--csv-a '{}' --csv-b '{}' --between separable", a, b),
        fmt::format("--csv-a '{}' --csv-b '{}' --between elliptical", a, b)}) {
    SCOPED_TRACE(arguments);
    const std::string out = directory.path() + "/set";
    const auto run =
        RunKorvalinShell(fmt::format("tables make --model profile {} --out '{}'", arguments, out));
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err.find("warning"), std::string::npos) << run.err;
    const auto check = RunKorvalinShell(fmt::format("tables check '{}'", out));
    EXPECT_NE(check.out.find("0 errors, 0 warnings"), std::string::npos) << check.out;

    const testing::LibraryInstance library;
    testing::HostDataArray data;
    data.SetDirectory(out);
    for (const double theta : {0.0, 12.0, 19.0}) {
      data.SetIncident(testing::DirectionFromAngles(theta, 70.0));
      EXPECT_EQ(library.Scatter(data.data()), ResultSuccess) << theta;
    }
    std::filesystem::remove_all(out);
  }
}

TEST(ProfileCommand, BadCurvesGetAMessageAndNoFiles) {
  const testing::TemporaryDirectory directory;
  const std::string good = directory.path() + "/good.csv";
  std::ofstream(good) << "0,1\n10,0.5\n20,0\n";
  std::ofstream(directory.path() + "/negative.csv") << "0,1\n10,-0.5\n20,0\n";
  std::ofstream(directory.path() + "/empty.csv") << "angle,intensity\n";
  struct Case {
    std::string arguments, expected;
  };
  const std::vector<Case> cases = {
      {"--csv-a '{0}/negative.csv'", "negative.csv line 2: intensity -0.5 is negative"},
      {"--csv-a '{0}/good.csv' --csv-b '{0}/empty.csv' --between separable",
       "empty.csv: 0 samples"},
      {"--csv-a '{0}/good.csv' --csv-b '{0}/good.csv'",
       "--csv-b needs --between separable or --between elliptical"},
      {"--csv-a '{0}/good.csv' --between separable", "--between needs --csv-b"},
      {"--csv-b '{0}/good.csv' --between separable", "--model profile needs --csv-a"},
      {"--csv-a '{0}/none.csv'", "none.csv: no such file"},
      {"--csv-a '{0}/good.csv' --fwhm 3", "--fwhm does not apply to --model profile"},
  };
  for (const auto& c : cases) {
    const auto run = RunKorvalinShell(fmt::format(
        "tables make --model profile " + c.arguments + " --out '{0}/set'", directory.path()));
    EXPECT_NE(run.exitStatus, 0) << c.arguments;
    EXPECT_NE(run.err.find(c.expected), std::string::npos) << c.arguments << ": " << run.err;
  }
  EXPECT_FALSE(std::filesystem::exists(directory.path() + "/set"));
}

}  // namespace
}  // namespace korvalin::tables
