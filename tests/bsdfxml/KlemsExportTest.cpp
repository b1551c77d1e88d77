// `korvalin export klems` end to end: the exported columns against the
// library's own draws binned into the 145 patches, the round trip set ->
// Klems -> set, and bad requests refused with nothing written.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>

#include <fmt/format.h>

#include "KlemsTestFiles.h"
#include "storage/SetFolderNames.h"
#include "storage/SetRecord.h"
#include "support/CommandRun.h"
#include "support/HostDataArray.h"
#include "support/LibraryInstance.h"
#include "support/TemporaryDirectory.h"

namespace korvalin::testing {
namespace {

constexpr int Patches = 145;
// Klems Full patches 0 to 24 lie below 25 degrees, within the table grid.
constexpr int PatchesWithinGrid = 25;

// Column i of a Klems file's Columns data as shares: B[o][i] Lambda_o / T.
std::vector<double> ColumnShares(const std::vector<double>& values, int i, double t) {
  std::vector<double> shares(Patches);
  for (int o = 0; o < Patches; ++o)
    shares[o] = values[static_cast<std::size_t>(o) * Patches + i] * TestPatchLambda(FullBands(), o) / t;
  return shares;
}

double Sum(const std::vector<double>& v) {
  double sum = 0.0;
  for (double x : v) sum += x;
  return sum;
}

// Half the L1 distance between two distributions, each normalised.
double TotalVariation(const std::vector<double>& p, const std::vector<double>& q) {
  const double sp = Sum(p);
  const double sq = Sum(q);
  double distance = 0.0;
  for (std::size_t k = 0; k < p.size(); ++k) distance += std::fabs(p[k] / sp - q[k] / sq);
  return 0.5 * distance;
}

// The patches of the draws the library makes at the centre of patch i, as shares.
std::vector<double> LibraryShares(const std::string& set, int i, int draws) {
  const LibraryInstance library;
  HostDataArray data;
  data.SetDirectory(set);
  const double theta = TestPatchTheta(FullBands(), i);
  const double phi = TestPatchPhi(FullBands(), i);
  std::vector<double> shares(Patches, 0.0);
  for (int k = 0; k < draws; ++k) {
    data.SetIncident(DirectionFromAngles(theta, phi));
    data.SetSeed(static_cast<double>((static_cast<std::uint64_t>(k) * 2654435761u) % 4294967296u));
    EXPECT_EQ(library.Scatter(data.data()), ResultSuccess);
    const Direction d = data.Incident();
    shares[TestPatchOfDirection(FullBands(), d.l, d.m, d.n)] += 1.0 / draws;
  }
  return shares;
}

CommandRun Export(const std::string& source, double t, const std::string& out) {
  return RunKorvalinShell(
      fmt::format("export klems {} --transmission {} --out '{}'", source, t, out));
}

// An elliptical pattern (wider along a than b) at T = 0.7: each column within
// the grid holds the library's draws at the patch's centre, as the library
// itself makes them, to a total variation of 0.02 over 200000 draws, and sends
// out T; the columns beyond the grid hold 0.
TEST(KlemsExport, ColumnsHoldTheLibrarysOwnDrawsAndTheTransmission) {
  const TemporaryDirectory directory;
  const std::string set = directory.path() + "/set";
  ASSERT_EQ(RunKorvalinShell(fmt::format(
                "tables make --model elliptical --fwhm-a 24 --fwhm-b 10 --tables '{}'", set))
                .exitStatus,
            0);
  const std::string xml = directory.path() + "/out.xml";
  const double t = 0.7;
  const CommandRun run = Export(fmt::format("--tables '{}'", set), t, xml);
  ASSERT_EQ(run.exitStatus, 0) << run.Output();
  const std::vector<double> values = ScatteringValues(FileContent(xml));
  ASSERT_EQ(values.size(), static_cast<std::size_t>(Patches * Patches));
  // The pole, a patch of the 10 degree band off the axes' nodes, two of the
  // 20 degree band in other quadrants (the library mirrors their tables).
  for (const int i : {0, 2, 12, 20}) {
    const std::vector<double> exported = ColumnShares(values, i, t);
    EXPECT_NEAR(Sum(exported), 1.0, 0.01) << "patch " << i;
    EXPECT_LE(TotalVariation(exported, LibraryShares(set, i, 200000)), 0.02) << "patch " << i;
  }
  for (int i = PatchesWithinGrid; i < Patches; ++i) EXPECT_EQ(Sum(ColumnShares(values, i, t)), 0.0);
}

// --beyond-grid extend: a column beyond the grid holds the draws at 20 degrees
// and its patch's azimuth, so the patches at azimuth 0 of every band from 25
// degrees out repeat the column of the 20 degree band's patch at azimuth 0,
// and every column sends out T.
TEST(KlemsExport, ExtendedColumnsRepeatTheDrawsAtTwentyDegrees) {
  const TemporaryDirectory directory;
  const std::string set = directory.path() + "/set";
  ASSERT_EQ(RunKorvalinShell(fmt::format(
                "tables make --model elliptical --fwhm-a 16 --fwhm-b 6 --tables '{}'", set))
                .exitStatus,
            0);
  const std::string xml = directory.path() + "/out.xml";
  const double t = 0.6;
  const CommandRun run = Export(fmt::format("--tables '{}' --beyond-grid extend", set), t, xml);
  ASSERT_EQ(run.exitStatus, 0) << run.Output();
  const std::string text = FileContent(xml);
  EXPECT_NE(text.find("extended: their columns hold the draws at 20 degrees"), std::string::npos);
  const std::vector<double> values = ScatteringValues(text);
  ASSERT_EQ(values.size(), static_cast<std::size_t>(Patches * Patches));
  for (int i = 0; i < Patches; ++i) EXPECT_NEAR(Sum(ColumnShares(values, i, t)), 1.0, 0.01) << i;
  const int twentyDegreesAzimuthZero = 9;  // the first patch of the 15-25 degree band
  const std::vector<double> reference = ColumnShares(values, twentyDegreesAzimuthZero, t);
  for (int i = PatchesWithinGrid; i < Patches; ++i) {
    if (TestPatchPhi(FullBands(), i) != 0.0) continue;
    const std::vector<double> column = ColumnShares(values, i, t);
    for (int o = 0; o < Patches; ++o) EXPECT_NEAR(column[o], reference[o], 1e-6) << i << " " << o;
  }
}

// A Gaussian set exported, made again from the file and exported again: the
// set made from the file sends out T at every node, and its columns hold the
// first file's to within the Klems resolution (a node takes the column of the
// patch around it, up to half a patch away: 0.08 in total variation here).
TEST(KlemsExport, RoundTripSetToKlemsToSetKeepsTransmittanceAndDistribution) {
  const TemporaryDirectory directory;
  const std::string first = directory.path() + "/first";
  ASSERT_EQ(RunKorvalinShell(fmt::format("tables make --model gaussian --fwhm 20 --tables '{}'", first))
                .exitStatus,
            0);
  const double t = 0.8;
  const std::string xml1 = directory.path() + "/first.xml";
  ASSERT_EQ(Export(fmt::format("--tables '{}'", first), t, xml1).exitStatus, 0);
  const std::string second = directory.path() + "/second";
  const CommandRun made = RunKorvalinShell(
      fmt::format("tables make --model bsdf-xml --xml '{}' --tables '{}'", xml1, second));
  ASSERT_EQ(made.exitStatus, 0) << made.Output();
  const auto record = RecordOf(second);
  for (int row = 0; row < TableCount; ++row)
    EXPECT_NEAR(std::stod(record.at(fmt::format("transmittance {}", TableNumberOfRow(row)))), t,
                1e-3);
  const std::string xml2 = directory.path() + "/second.xml";
  ASSERT_EQ(Export(fmt::format("--tables '{}'", second), t, xml2).exitStatus, 0);
  const std::vector<double> values1 = ScatteringValues(FileContent(xml1));
  const std::vector<double> values2 = ScatteringValues(FileContent(xml2));
  for (int i = 0; i < PatchesWithinGrid; ++i)
    EXPECT_LE(TotalVariation(ColumnShares(values1, i, t), ColumnShares(values2, i, t)), 0.08)
        << "patch " << i;
}

struct BadExport {
  const char* name;
  const char* options;
  const char* message;
};

void PrintTo(const BadExport& c, std::ostream* out) { *out << c.name; }

class BadExportRequest : public ::testing::TestWithParam<BadExport> {};

TEST_P(BadExportRequest, IsRefusedAndNothingIsWritten) {
  const TemporaryDirectory directory;
  const std::string xml = directory.path() + "/out.xml";
  const CommandRun run = RunKorvalinShell(fmt::format(
      "export klems {} --out '{}'",
      fmt::format(fmt::runtime(GetParam().options), fmt::arg("dir", directory.path())), xml));
  EXPECT_EQ(run.exitStatus, 1) << run.Output();
  EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(xml));
}

// A file at --out is kept, whole, unless --replace is given.
TEST(KlemsExport, AFileThereIsKeptWithoutReplace) {
  const TemporaryDirectory directory;
  const std::string xml = directory.path() + "/out.xml";
  WriteText(xml, "a user's file");
  const CommandRun kept = Export("--model gaussian --fwhm 5", 0.5, xml);
  EXPECT_EQ(kept.exitStatus, 1) << kept.Output();
  EXPECT_NE(kept.err.find("give --replace"), std::string::npos) << kept.err;
  EXPECT_EQ(FileContent(xml), "a user's file");
  const CommandRun replaced = Export("--model gaussian --fwhm 5 --replace", 0.5, xml);
  EXPECT_EQ(replaced.exitStatus, 0) << replaced.Output();
  EXPECT_EQ(ScatteringValues(FileContent(xml)).size(), static_cast<std::size_t>(Patches * Patches));
}

INSTANTIATE_TEST_SUITE_P(
    Refused, BadExportRequest,
    ::testing::Values(
        BadExport{"no_source", "--transmission 0.5", "give the set to export"},
        BadExport{"two_sources", "--tables '{dir}' --model gaussian --fwhm 5 --transmission 0.5",
                  "not both"},
        BadExport{"transmission_above_one", "--model gaussian --fwhm 5 --transmission 1.2",
                  "--transmission must be above 0 and at most 1"},
        BadExport{"no_set_there", "--tables '{dir}/none' --transmission 0.5", "none"},
        BadExport{"bad_model_option", "--model gaussian --fwhm -3 --transmission 0.5", "--fwhm"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvalin::testing
