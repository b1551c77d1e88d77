// `korvalin tables make` end to end: every set it writes reads back bit for
// bit, passes `check` and is loaded by the built library; bad options get a
// message and a non-zero exit.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "support/HostDataArray.h"
#include "support/LibraryInstance.h"
#include "support/TemporaryDirectory.h"
#include "common/TableSetCheck.h"
#include "common/TableSetRead.h"
#include "storage/TableSetFiles.h"
#include "korvalin/tables/models/ModelRegistry.h"
#include "korvalin/tables/builder/QuantileBuilder.h"
#include "support/CommandRun.h"

namespace korvalin::tables {
namespace {

using testing::RunKorvalin;
using testing::RunKorvalinShell;

// A measured CSV of every node: a gaussian-like fall in G, stronger toward alpha = 90.
std::string WriteMeasuredCsv(const std::string& path) {
  std::ofstream csv(path);
  csv << "theta_in,phi_in,polar,azimuth,value\n";
  for (int row = 0; row < TableCount; ++row)
    for (int g = 0; g <= 40; g += 2)
      for (int alpha = 0; alpha < 360; alpha += 30)
        csv << fmt::format("{},{},{},{},{}\n", PolarNodeSpacing * (row / AzimuthNodeCount),
                           AzimuthNodeSpacing * (row % AzimuthNodeCount), g, alpha,
                           std::exp(-g * g / 200.0) * (1.5 + std::sin(alpha * Deg)));
  return path;
}

// A profile CSV: a flat top that falls off between 10 and 14 degrees.
std::string WriteProfileCsv(const std::string& path) {
  std::ofstream(path) << "angle,intensity\n0,1\n10,1\n12,0.4\n14,0\n";
  return path;
}

// The model a `make` command line names, read through the registry as `make` reads it.
ModelChoice ChoiceOf(const std::string& arguments) {
  CLI::App command;
  ModelChoice choice;
  AddModelOptions(command, choice);
  command.parse(arguments, false);
  NoteGivenOptions(command, choice);
  return choice;
}

// One `make` command line: the model options, with {csv} and {profile} standing
// for the data files, and how the entries are chosen.
struct MakeCase {
  const char* name;
  const char* modelOptions;
  const char* entriesOption;
  TableEntries entries;
};

// The model options of `make` for each model, each with both ways of choosing
// entries: the default, and the exact quantiles.
std::vector<MakeCase> MakeCases() {
  const std::pair<const char*, const char*> models[] = {
      {"gaussian", "--model gaussian --fwhm 12"},
      {"elliptical", "--model elliptical --fwhm-a 20 --fwhm-b 5"},
      {"tophat", "--model tophat --half-angle 30"},
      {"abg", "--model abg --A 0.5 --B 0.002 --g 1.8"},
      {"measured", "--model measured --csv '{csv}'"},
      {"measured_bsdf_cosines",
       "--model measured --csv '{csv}' --extend direction-cosines --quantity bsdf"},
      {"profile", "--model profile --csv-a '{profile}' --csv-b '{profile}' --between elliptical"},
  };
  std::vector<MakeCase> cases;
  for (const auto& [name, options] : models) {
    cases.push_back({name, options, "", TableEntries::LeastLoss});
    cases.push_back({name, options, "--entries quantiles", TableEntries::Quantiles});
  }
  return cases;
}

// Two models may share a flag with different defaults: each reads its own
// unless the flag was given.
TEST(ModelRegistry, AnOptionNotGivenTakesTheDefaultOfItsOwnModel) {
  const auto entryWith = [](const std::string& name, const std::string& fallback) {
    return ModelEntry{name, {{"--shape", "shape", OptionKind::Text, false, fallback}}, nullptr};
  };
  const ModelEntry round = entryWith("round", "circle");
  const ModelEntry square = entryWith("square", "box");
  ModelChoice notGiven;
  EXPECT_EQ(OptionText(round, notGiven, "--shape"), "circle");
  EXPECT_EQ(OptionText(square, notGiven, "--shape"), "box");
  EXPECT_EQ(OptionText(square, notGiven, "--other"), "");
  ModelChoice given;
  given.texts["--shape"] = "star";
  given.given.insert("--shape");
  EXPECT_EQ(OptionText(round, given, "--shape"), "star");
  EXPECT_EQ(OptionText(square, given, "--shape"), "star");
}

// How a case is named in test listings.
void PrintTo(const MakeCase& c, std::ostream* out) {
  *out << c.modelOptions << ' ' << c.entriesOption;
}

class EveryModel : public ::testing::TestWithParam<MakeCase> {};

TEST_P(EveryModel, SetReadsBackPassesCheckAndLoads) {
  const MakeCase& c = GetParam();
  const testing::TemporaryDirectory directory;
  const std::string arguments =
      fmt::format(c.modelOptions, fmt::arg("csv", WriteMeasuredCsv(directory.path() + "/m.csv")),
                  fmt::arg("profile", WriteProfileCsv(directory.path() + "/profile.csv")));
  const std::string out = directory.path() + "/set";
  const auto run = RunKorvalinShell(
      fmt::format("tables make {} {} --out '{}'", arguments, c.entriesOption, out));
  ASSERT_EQ(run.exitStatus, 0) << run.err;

  // Bit for bit the tables built in this process.
  const auto made = ModelOfChoice(ChoiceOf(arguments));
  ASSERT_TRUE(made.ok()) << made.error();
  const TableSetBuild build = BuildScatterTableSet(*made->model, c.entries);
  const TableSetReading reading = ReadTableSetWithDiagnostics(out);
  EXPECT_TRUE(reading.diagnostics.empty()) << reading.diagnostics.front().message;
  for (int row = 0; row < TableCount; ++row)
    ASSERT_EQ(std::memcmp(&reading.tables[row], &build.tables[row], sizeof(ScatterTable)), 0)
        << row;

  const auto check = RunKorvalinShell(fmt::format("tables check '{}'", out));
  EXPECT_EQ(check.exitStatus, 0) << check.out;
  EXPECT_NE(check.out.find("0 errors, 0 warnings"), std::string::npos) << check.out;

  // The library loads the set and scatters with it at every polar node.
  const testing::LibraryInstance library;
  testing::HostDataArray data;
  data.SetDirectory(out);
  for (const double theta : {0.0, 7.0, 19.0}) {
    data.SetIncident(testing::DirectionFromAngles(theta, 40.0));
    EXPECT_EQ(library.Scatter(data.data()), ResultSuccess) << theta;
  }
}

INSTANTIATE_TEST_SUITE_P(MakeCommand, EveryModel, ::testing::ValuesIn(MakeCases()),
                         [](const ::testing::TestParamInfo<MakeCase>& info) {
                           return std::string(info.param.name) +
                                  (info.param.entries == TableEntries::Quantiles ? "_quantiles"
                                                                                 : "_least_loss");
                         });

// Equal widths of the elliptical model write the gaussian's files, byte for byte.
TEST(MakeCommand, EllipticalWithEqualWidthsIsGaussian) {
  const testing::TemporaryDirectory directory;
  const std::string gaussian = directory.path() + "/gaussian";
  const std::string elliptical = directory.path() + "/elliptical";
  ASSERT_EQ(
      RunKorvalinShell(fmt::format("tables make --model gaussian --fwhm 8.5 --out '{}'", gaussian))
          .exitStatus,
      0);
  ASSERT_EQ(RunKorvalinShell(
                fmt::format("tables make --model elliptical --fwhm-a 8.5 --fwhm-b 8.5 --out '{}'",
                            elliptical))
                .exitStatus,
            0);
  for (int row = 0; row < TableCount; ++row) {
    const int number = TableNumberOfRow(row);
    EXPECT_EQ(testing::FileContent(*TableFilePath(gaussian, number)),
              testing::FileContent(*TableFilePath(elliptical, number)))
        << number;
  }
}

// Probability beyond 86 degrees: a warning with the fraction cut, and the set is written.
TEST(MakeCommand, WarnsAboutTheFractionCut) {
  const testing::TemporaryDirectory directory;
  const auto run = RunKorvalinShell(
      fmt::format("tables make --model tophat --half-angle 90 --out '{}'", directory.path()));
  EXPECT_EQ(run.exitStatus, 0);
  // cos 86 degrees of the cone of half-angle 90 lies beyond 86.
  EXPECT_NE(run.err.find(fmt::format(
                "warning: every table: {:.6f} of the probability lies beyond 86 degrees",
                std::cos(86.0 * Deg))),
            std::string::npos)
      << run.err;
  const auto abg = RunKorvalinShell(fmt::format(
      "tables make --model abg --A 1 --B 0.1 --g 1 --out '{}' --replace", directory.path()));
  EXPECT_NE(abg.err.find("warning: table 101: "), std::string::npos) << abg.err;
  EXPECT_NE(abg.err.find("warning: table 507: "), std::string::npos) << abg.err;
}

TEST(MakeCommand, BadOptionsGetAMessageAndAFailure) {
  const testing::TemporaryDirectory directory;
  const std::string file = directory.path() + "/file";
  std::ofstream(file) << "not a directory";
  struct Case {
    std::string arguments;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"--model gaussian", "--model gaussian needs --fwhm"},
      {"--model gaussian --fwhm 5 --half-angle 3",
       "--half-angle does not apply to --model gaussian"},
      {"--model gaussian --fwhm -3", "--fwhm must be a positive finite number of degrees, not -3"},
      {"--model gaussian --fwhm nan",
       "--fwhm must be a positive finite number of degrees, not nan"},
      {"--model elliptical --fwhm-a 4 --fwhm-b 0", "--fwhm-b must be a positive finite number"},
      {"--model tophat --half-angle 181",
       "--half-angle must be a number of degrees above 0 and at most 180"},
      {"--model abg --A 1 --B 0 --g 2", "--B must be a positive finite number, not 0"},
      {"--model abg --A 1 --B 0.1 --g -1", "--g must be a finite number, 0 or more, not -1"},
      {"--model abg --A 1e308 --B 1e-300 --g 2",
       "table 101: the model's intensity is too large to integrate"},
      {"--model measured --csv '" + directory.path() + "/none.csv'", "none.csv: no such file"},
      {"--model cubic --fwhm 2", "--model: cubic not in"},
      {"--model gaussian --fwhm 2 --out '" + file + "'", "file: a file is in the way"},
  };
  for (const auto& c : cases) {
    std::string arguments = "tables make " + c.arguments;
    if (c.arguments.find("--out") == std::string::npos)
      arguments += " --out '" + directory.path() + "/set'";
    const auto run = RunKorvalinShell(arguments);
    EXPECT_NE(run.exitStatus, 0) << c.arguments;
    EXPECT_NE(run.err.find(c.expected), std::string::npos) << c.arguments << ": " << run.err;
  }
  EXPECT_FALSE(std::filesystem::exists(directory.path() + "/set"));
}

// A folder named QVX is the set's own folder: make would write the set one
// level down, where the library given its parent never looks. Make refuses it
// as check does, in any case and with a trailing separator, unless it holds a
// set of its own (which check accepts).
TEST(MakeCommand, RefusesTheSetFolderItselfAsCheckDoes) {
  const testing::TemporaryDirectory directory;
  const std::string copyset = directory.path() + "/copyset";
  ASSERT_EQ(RunKorvalin({"tables", "make", "--model", "gaussian", "--fwhm", "5", "--tables", copyset})
                .exitStatus,
            0);
  const std::string before = testing::FileContent(*TableFilePath(copyset, 203));
  for (const std::string& given : {copyset + "/QVX", copyset + "/QVX/", copyset + "/qvx"}) {
    SCOPED_TRACE(given);
    const auto make = RunKorvalin(
        {"tables", "make", "--model", "gaussian", "--fwhm", "9", "--tables", given, "--replace"});
    const auto check = RunKorvalin({"tables", "check", given});
    EXPECT_EQ(make.exitStatus, 1);
    EXPECT_EQ(check.exitStatus, 1);
    EXPECT_NE(make.err.find("looks like the QVX folder itself: give its parent"), std::string::npos)
        << make.err;
    if (std::filesystem::exists(given)) {  // else check finds no such folder
      EXPECT_NE(check.err.find("looks like the QVX folder itself"), std::string::npos) << check.err;
    }
    EXPECT_NE(make.err.find("the set would go to " + copyset + "/"), std::string::npos) << make.err;
  }
  EXPECT_FALSE(std::filesystem::exists(copyset + "/QVX/QVX"));
  EXPECT_EQ(testing::FileContent(*TableFilePath(copyset, 203)), before) << "the set stays as it was";

  // A folder named QVX that holds a set is a set's folder like any other.
  const std::string nested = copyset + "/QVX";
  ASSERT_TRUE(WriteScatterTableSet(nested, *ReadTableSet(copyset)).ok());
  EXPECT_EQ(RunKorvalin({"tables", "check", nested}).exitStatus, 0);
  EXPECT_EQ(RunKorvalin({"tables", "make", "--model", "gaussian", "--fwhm", "9", "--tables", nested,
                         "--replace"})
                .exitStatus,
            0);
}

}  // namespace
}  // namespace korvalin::tables
