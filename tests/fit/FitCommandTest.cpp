// `korvalin fit` end to end: a noisy scan fitted, its report, pictures and fit
// file; the fitted model made into a set and traced; and every kind of bad
// input refused with a message naming the file, line or parameter, and no files.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "SyntheticScan.h"
#include "korvalin/fit/FitPoints.h"
#include "korvalin/tables/data/FitFile.h"
#include "storage/SetFolderNames.h"
#include "storage/SetRecord.h"
#include "support/CommandRun.h"
#include "support/LibraryInstance.h"
#include "support/PngProbe.h"
#include "support/TemporaryDirectory.h"

namespace korvalin::testing {
namespace {

namespace fs = std::filesystem;

const ScanTruth AbgTruth{"abg", {0.02, 0.0004, 1.8}, 0.002};
const ScanLayout AbgLayout{{{0, 0}, {10, 0}, {20, 30}}, Steps(0, 60, 30), Steps(0, 345, 23)};

class FitCommand : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return directory_.path() + "/" + name; }
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(Path(name)) << text;
  }

  const TemporaryDirectory directory_;
};

// The width and height of a PNG file, or (0, 0) if it is none.
std::pair<int, int> PngSize(const std::string& path) {
  cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
  std::pair<int, int> size{0, 0};
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS)
    size = {cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface)};
  cairo_surface_destroy(surface);
  return size;
}

// The scan fitted, the fitted model made into a set, the set checked, held
// against the fitted model and traced through the built library: each step
// takes the last one's output as it is.
TEST_F(FitCommand, FromScanToFittedSetToTrace) {
  Write("scan.csv", ScanCsv(SyntheticScan(AbgTruth, AbgLayout, ScanNoise{}, 3)));
  const CommandRun fit =
      RunKorvalin({"fit", "--model", "abg", "--plus-floor", "--csv", Path("scan.csv"), "--out",
                   Path("fit.txt"), "--png", Path("residuals")});
  ASSERT_EQ(fit.exitStatus, 0) << fit.Output();
  for (const std::string& line :
       {"fit of abg with a floor to " + Path("scan.csv") +
            " (3 incidences), in log space, loss soft-l1",
        std::string("points: 2232 used, 0 culled"), std::string("total integrated scatter"),
        std::string("node 101 (theta_in 0, phi_in 0): data "), std::string("RMS residual: ")})
    EXPECT_NE(fit.out.find(line), std::string::npos) << line << "\n" << fit.out;
  for (const std::string incidence : {"0-0", "10-0", "20-30"})
    EXPECT_EQ(PngSize(Path("residuals-" + incidence + ".png")), std::make_pair(900, 1060))
        << incidence;

  std::ifstream file(Path("fit.txt"));
  const tables::FitFileReading reading = tables::ParseFitFile(file, "fit.txt");
  ASSERT_TRUE(reading.errors.empty()) << reading.errors.front();
  EXPECT_EQ(reading.fitted.model, "abg");
  ASSERT_EQ(reading.fitted.parameters.size(), 3u);
  for (std::size_t j = 0; j < 3; ++j)
    EXPECT_NEAR(reading.fitted.parameters[j].second / AbgTruth.shape[j], 1.0, 0.03) << j;
  EXPECT_NEAR(reading.fitted.floor / AbgTruth.floor, 1.0, 0.3);

  const CommandRun make = RunKorvalin(
      {"tables", "make", "--model", "fitted", "--from-fit", Path("fit.txt"), "--out", Path("set")});
  ASSERT_EQ(make.exitStatus, 0) << make.Output();
  const CommandRun check = RunKorvalin({"tables", "check", Path("set")});
  EXPECT_NE(check.out.find("0 errors, 0 warnings"), std::string::npos) << check.out;
  // What the set makes the library draw lies as close to the fitted model as
  // the format allows an abg set to lie (the exact figures at normal incidence).
  const CommandRun fidelity = RunKorvalin(
      {"tables", "fidelity", Path("set"), "--model", "fitted", "--from-fit", Path("fit.txt"),
       "--node", "101", "--max-tv", "0.01", "--max-ks", "0.002", "--max-w1", "0.02"});
  EXPECT_EQ(fidelity.exitStatus, 0) << fidelity.Output();
  const CommandRun trace =
      RunKorvalin({"trace", "--lib", BuiltModulePath(), "--tables", Path("set"), "--incidence",
                   "10", "--incidence", "17,40", "--rays", "200000"});
  EXPECT_EQ(trace.exitStatus, 0) << trace.Output();
  EXPECT_NE(trace.out.find("passed: every incidence tested fits its tables"), std::string::npos)
      << trace.out;
}

// The worked example of docs/fit.md: the fit recovers the parameters its
// generator (examples/fit/noisy-scan.py) used, within three standard errors.
TEST_F(FitCommand, TheWorkedExampleRecoversItsGenerator) {
  const std::string scan = std::string(KORVALIN_EXAMPLES_DIR) + "/fit/noisy-scan.csv";
  const CommandRun fit =
      RunKorvalin({"fit", "--model", "abg", "--plus-floor", "--csv", scan, "--quantity", "bsdf",
                   "--exclude-cone", "1.5", "--outliers", "5", "--out", Path("fit.txt")});
  ASSERT_EQ(fit.exitStatus, 0) << fit.Output();
  const std::vector<std::pair<std::string, double>> truth = {
      {"A", 0.02}, {"B", 0.0004}, {"g", 1.8}, {"floor", 0.002}};
  for (const auto& [name, value] : truth) {
    double fitted = 0.0;
    double error = 0.0;
    const std::size_t line = fit.out.find("\n" + name + " ");
    ASSERT_NE(line, std::string::npos) << name << "\n" << fit.out;
    std::istringstream(fit.out.substr(line + name.size() + 2)) >> fitted >> error;
    EXPECT_LE(std::fabs(fitted - value), 3.0 * error) << name << " " << fitted << " ± " << error;
  }
}

// Conditioning at its edges, on the scans users have: the outlier limit never
// falls below a factor 1.25, so a noiseless scan loses no point however
// small its spread between neighbours; and a symmetry is judged by departures
// scaled to one point's noise, so the worked example, whose pattern is
// bilateral but not quadrilateral (1.49 times the noise against a limit of
// 1.3), is refused the one and granted the other.
TEST_F(FitCommand, ConditioningKeepsGoodPointsAndRefusesAFalseSymmetry) {
  Write("clean.csv", ScanCsv(SyntheticScan(AbgTruth, AbgLayout, ScanNoise{0.0, 0.0}, 3)));
  const std::string example = std::string(KORVALIN_EXAMPLES_DIR) + "/fit/noisy-scan.csv";
  struct Case {
    std::string name;
    std::vector<std::string> arguments;
    int exitStatus;
    std::string said;
  };
  const std::vector<Case> cases = {
      {"a noiseless scan, outliers 5",
       {"--csv", Path("clean.csv"), "--outliers", "5"},
       0,
       "outliers: removed 0 of 2232 points"},
      {"a noiseless scan, outliers 1",
       {"--csv", Path("clean.csv"), "--outliers", "1"},
       0,
       "outliers: removed 0 of 2232 points"},
      {"the worked example, quadrilateral",
       {"--csv", example, "--quantity", "bsdf", "--symmetry", "quadrilateral"},
       1,
       "noisy-scan.csv: the data contradict --symmetry quadrilateral"},
      {"the worked example, bilateral",
       {"--csv", example, "--quantity", "bsdf", "--symmetry", "bilateral"},
       0,
       "symmetry bilateral: 2805 points averaged with their images"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> arguments = {"fit",   "--model",       "abg",    "--plus-floor",
                                          "--out", Path("fit.txt"), "--force"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const CommandRun run = RunKorvalin(arguments);
    EXPECT_EQ(run.exitStatus, c.exitStatus) << run.Output();
    EXPECT_NE(run.Output().find(c.said), std::string::npos) << run.Output();
  }
}

// A round diffuser's datasheet curve: a gaussian at normal incidence.
TEST_F(FitCommand, FitsAProfile) {
  std::string curve = "angle,intensity\n";
  for (int angle = -30; angle <= 30; angle += 2)
    curve += fmt::format("{},{:.9g}\n", angle,
                         3.0 * std::exp(-4.0 * std::log(2.0) * angle * angle / 144.0));
  Write("curve.csv", curve);
  const CommandRun fit = RunKorvalin({"fit", "--model", "gaussian", "--csv-a", Path("curve.csv"),
                                      "--loss", "none", "--out", Path("fit.txt")});
  ASSERT_EQ(fit.exitStatus, 0) << fit.Output();
  EXPECT_NE(fit.out.find("total integrated scatter: none for profiles"), std::string::npos)
      << fit.out;
  std::ifstream file(Path("fit.txt"));
  const tables::FitFileReading reading = tables::ParseFitFile(file, "fit.txt");
  ASSERT_EQ(reading.fitted.parameters.size(), 1u);
  EXPECT_NEAR(reading.fitted.parameters[0].second, 12.0, 1e-6);
  EXPECT_TRUE(reading.warnings.empty());
  // A fit without a warning makes a set without one.
  const CommandRun make = RunKorvalin(
      {"tables", "make", "--model", "fitted", "--from-fit", Path("fit.txt"), "--tables", Path("set")});
  EXPECT_EQ(make.exitStatus, 0) << make.Output();
  EXPECT_EQ(make.err.find("warning"), std::string::npos) << make.err;
  EXPECT_EQ(FileContent(RecordFilePath(Path("set"))).find("\nwarning"), std::string::npos);
}

// A two-sided profile whose curve a peaks at +8 degrees: the fit's residual
// picture draws its data toward +a, right of the centre of the cut's plot
// (700 pixels wide from x = 90, the angles -22 to +22 across it; its legend
// from x = 590 rightward).
TEST_F(FitCommand, DrawsAProfilesPositiveAnglesTowardPlusA) {
  std::string curve = "angle,intensity\n";
  for (int k = -40; k <= 40; ++k)
    curve += fmt::format("{},{:.9g}\n", 0.5 * k,
                         std::exp(-0.5 * (0.5 * k - 8.0) * (0.5 * k - 8.0) / 9.0) + 0.01);
  Write("lobe.csv", curve);
  const CommandRun fit = RunKorvalin(
      {"fit", "--model", "gaussian", "--csv-a", Path("lobe.csv"), "--png", Path("lobe")});
  ASSERT_TRUE(fs::exists(Path("lobe-0-0.png"))) << fit.Output();
  constexpr int Left = 90, Top = 450, Width = 700, Height = 330, Legend = 590;
  const int peak = TopmostColumnOfColour(Path("lobe-0-0.png"), 0.85, 0.33, 0.10, Left + 1, Top + 1,
                                         Legend - 1, Top + Height - 1);
  const double centre = Left + Width / 2.0;
  EXPECT_GT(peak, centre + 0.25 * Width / 2.0) << "the data's peak, centre at " << centre;
}

// The points of a profile lie where the frame's rule puts them: curve a's
// positive angles toward +a, its negative ones toward -a, curve b's toward
// +b and -b, each on its own axis.
TEST(ProfilePoints, LieTowardTheAxesTheirSignsName) {
  const tables::ProfileCurve a{{-10, -2, 0, 3, 12}, {1, 1, 1, 1, 1}};
  const tables::ProfileCurve b{{-6, 4}, {1, 1}};
  const fit::FitData data = fit::PointsOfProfiles(a, &b, "curves");
  const RayFrame& frame = data.incidences[0].frame;
  ASSERT_EQ(data.points.size(), 7u);
  const double angles[] = {-10, -2, 0, 3, 12, -6, 4};
  for (std::size_t i = 0; i < data.points.size(); ++i) {
    SCOPED_TRACE(i);
    const Direction& s = data.points[i].s;
    const bool onA = i < 5;
    const double along = Dot(s, onA ? frame.a : frame.b);
    const double across = Dot(s, onA ? frame.b : frame.a);
    EXPECT_NEAR(along, std::sin(angles[i] * std::acos(-1.0) / 180.0), 1e-12);
    EXPECT_NEAR(across, 0.0, 1e-12);
  }
}

// Fits that do not fit, or whose parameters the data do not determine: the
// warning names the figure on standard error and in the fit file's comments,
// the file and pictures are still written, and the exit status is 2.
TEST_F(FitCommand, AFitThatDoesNotFitIsWrittenWithItsWarning) {
  const std::string examples = KORVALIN_EXAMPLES_DIR;
  // A gaussian 60 degrees wide seen only out to G = 3 degrees.
  const ScanTruth wide{"gaussian", {60.0}, 0.0, {1.0}};
  const ScanLayout near{{{0, 0}}, Steps(0, 3, 6), Steps(0, 330, 11)};
  const std::string shallow = ScanCsv(SyntheticScan(wide, near, ScanNoise{0.05, 0.0}, 1));
  Write("shallow.csv", shallow);
  // The same at another seed, where the solve runs F to the end of its range.
  Write("to-the-end.csv", ScanCsv(SyntheticScan(wide, near, ScanNoise{0.05, 0.0}, 4)));
  // Flat data: no width at all.
  std::string flat = "theta_in,phi_in,polar,azimuth,value\n";
  for (int polar = 0; polar <= 20; polar += 2)
    flat += fmt::format("0,0,{},0,1\n0,0,{},180,1\n", polar, polar);
  Write("flat.csv", flat);
  struct Case {
    std::vector<std::string> arguments;
    std::string warning;
  };
  const std::vector<Case> cases = {
      {{"--model", "elliptical", "--csv-a", examples + "/datasheet/line-diffuser-a.csv", "--csv-b",
        examples + "/datasheet/line-diffuser-b.csv"},
       "warning: lack of fit: reduced chi-square"},
      {{"--model", "abg", "--csv", examples + "/fit/noisy-scan.csv", "--quantity", "bsdf"},
       "warning: lack of fit: the median residuals of the polar rows"},
      {{"--model", "gaussian", "--csv", Path("shallow.csv")},
       "warning: parameter F is "},
      {{"--model", "gaussian", "--csv", Path("to-the-end.csv")},
       "warning: parameter F is not determined: the fit ran to the upper end of its range (0.01 "
       "to 180) and holds it there; the data give only F above 32.52 (one-sided 95%)"},
      {{"--model", "gaussian", "--csv", Path("flat.csv")},
       "warning: parameter F is not determined: the fit ran to the upper end of its range (0.01 "
       "to 180) and holds it there; the data give only F above 171.9 (one-sided 95%)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[1]);
    std::vector<std::string> arguments = {"fit"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    for (const std::string& more :
         std::vector<std::string>{"--out", Path("fit.txt"), "--force", "--png", Path("pic")})
      arguments.push_back(more);
    const CommandRun fit = RunKorvalin(arguments);
    EXPECT_EQ(fit.exitStatus, 2) << fit.Output();
    EXPECT_NE(fit.err.find(c.warning), std::string::npos) << fit.err;
    EXPECT_NE(fit.out.find("reduced chi-square: "), std::string::npos) << fit.out;
    EXPECT_NE(FileContent(Path("fit.txt")).find("# " + c.warning), std::string::npos)
        << FileContent(Path("fit.txt"));
    EXPECT_TRUE(fs::exists(Path("pic-0-0.png")));

    // The warning travels: make from the fit file says it, exits 2, and the set's record keeps it.
    fs::remove_all(Path("set"));
    const CommandRun make = RunKorvalin(
        {"tables", "make", "--model", "fitted", "--from-fit", Path("fit.txt"), "--tables", Path("set")});
    const std::string carried = "warning: " + Path("fit.txt") + ": the fit warned: " +
                                c.warning.substr(std::string("warning: ").size());
    EXPECT_EQ(make.exitStatus, 2) << make.Output();
    EXPECT_NE(make.err.find(carried), std::string::npos) << make.err;
    const RecordReading record = ReadRecordText(FileContent(RecordFilePath(Path("set"))));
    const std::string kept = carried.substr(std::string("warning: ").size());
    EXPECT_TRUE(std::any_of(record.entries.begin(), record.entries.end(),
                            [&](const RecordEntry& entry) {
                              return entry.key == "warning" && entry.value.rfind(kept, 0) == 0;
                            }))
        << FileContent(RecordFilePath(Path("set")));
    EXPECT_EQ(RunKorvalin({"tables", "check", Path("set")}).exitStatus, 0) << "the set is made whole";
  }
}

TEST_F(FitCommand, BadInputIsNamedAndWritesNothing) {
  const std::string header = "theta_in,phi_in,polar,azimuth,value\n";
  std::string flat = header;
  for (int polar = 0; polar <= 20; polar += 2)
    flat += fmt::format("0,0,{},0,1\n0,0,{},180,1\n", polar, polar);
  Write("flat.csv", flat);
  Write("two.csv", header + "0,0,0,0,1\n0,0,2,0,0.5\n");
  Write("zeros.csv", header + "0,0,0,0,0\n0,0,1,0,0\n0,0,2,0,0\n0,0,3,0,0\n");
  Write("negative.csv", header + "0,0,0,0,1\n0,0,1,0,-0.5\n");
  Write("nan.csv", header + "0,0,0,0,1\n0,0,1,0,nan\n");
  Write("scan.csv", ScanCsv(SyntheticScan(AbgTruth, AbgLayout, ScanNoise{}, 3)));
  Write("curve.csv", "0,1\n5,0.5\n10,0.0625\n15,0.0039\n");
  Write("kept.txt", "model gaussian\nfwhm 3\n");
  std::string huge = header;
  for (int polar = 0; polar <= 20; polar += 2)
    for (int azimuth = 0; azimuth < 360; azimuth += 90)
      huge += fmt::format("0,0,{},{},{:.9g}\n", polar, azimuth,
                          1.5e308 * std::exp(-4.0 * std::log(2.0) * polar * polar / 400.0));
  Write("huge.csv", huge);
  struct Case {
    std::string arguments;
    std::string message;
  };
  const std::string d = directory_.path();
  const std::vector<Case> cases = {
      {"--model gaussian --csv '{0}/two.csv'",
       "two.csv: 2 points left (0 culled); the gaussian model has 2 parameters and needs at least "
       "3 points"},
      {"--model gaussian --csv '{0}/zeros.csv'",
       "zeros.csv: every one of the 4 points was culled (4 with value 0"},
      {"--model abg --plus-floor --csv '{0}/scan.csv' --max-evaluations 2",
       "scan.csv: the fit did not converge: the solver stopped after 2 evaluations without "
       "converging"},
      {"--model elliptical --csv-a '{0}/curve.csv'",
       "curve.csv: the data hardly depend on parameter FB"},
      {"--model gaussian --csv '{0}/negative.csv'", "negative.csv line 3: value -0.5 is negative"},
      {"--model gaussian --csv '{0}/nan.csv'",
       "nan.csv line 3: value 'nan' is not a finite number"},
      {"--model gaussian --csv '{0}/flat.csv' --csv-a '{0}/curve.csv'",
       "give either --csv (a measured scan) or --csv-a"},
      {"--model gaussian --csv-a '{0}/curve.csv' --frame surface",
       "--frame and --quantity apply to --csv"},
      {"--model gaussian --csv-a '{0}/curve.csv' --out '{0}/kept.txt'",
       "kept.txt exists; give --replace to replace it"},
      {"--model abg --plus-floor --csv '{0}/scan.csv' --symmetry isotropic",
       "scan.csv: the data contradict --symmetry isotropic: the points depart from the mean of "
       "their images by"},
      {"--model gaussian --csv-a '{0}/curve.csv' --outliers 5",
       "--outliers and --symmetry apply to --csv"},
      {"--model gaussian --csv '{0}/flat.csv' --exclude-around specular",
       "--exclude-around needs --exclude-cone"},
      {"--model gaussian --csv '{0}/huge.csv'",
       "huge.csv: values from 9.375e+306 to 1.5e+308 overflow a double in the fit: the range of "
       "parameter peak 1 reaches beyond the largest double"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const std::string out =
        c.arguments.find("--out") == std::string::npos ? " --out '{0}/fit.txt'" : "";
    const CommandRun run = RunKorvalinShell(
        fmt::format(fmt::runtime("fit " + c.arguments + out + " --png '{0}/pic'"), d));
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(Path("fit.txt")));
    EXPECT_EQ(FileContent(Path("kept.txt")), "model gaussian\nfwhm 3\n");
    for (const auto& entry : fs::directory_iterator(d))
      EXPECT_NE(entry.path().extension(), ".png") << entry.path();
  }
}

// A fit whose last file cannot be written removes the pictures it made, and
// never a picture the user had under one of their names. The fit file's name
// is longer than a file system takes, so its folder passes the check before
// the run and only the write fails.
TEST_F(FitCommand, AFailedWriteRemovesOnlyThePicturesItMade) {
  Write("scan.csv", ScanCsv(SyntheticScan(AbgTruth, AbgLayout, ScanNoise{}, 3)));
  Write("pic-0-0.png", "the user's own picture");
  const std::string tooLongName = std::string(300, 'f') + ".txt";
  const CommandRun run = RunKorvalinShell(fmt::format(
      "fit --model abg --plus-floor --csv '{0}/scan.csv' --out '{0}/{1}' --png '{0}/pic'",
      directory_.path(), tooLongName));
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.err.find(tooLongName + ": cannot write"), std::string::npos) << run.err;
  EXPECT_TRUE(fs::exists(Path("pic-0-0.png")));
  EXPECT_FALSE(fs::exists(Path("pic-10-0.png")));
  EXPECT_FALSE(fs::exists(Path("pic-20-30.png")));
}

}  // namespace
}  // namespace korvalin::testing
