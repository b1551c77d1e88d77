// Angles in radians: a file whose angles all lie where radians do is refused
// by every reader unless --angles-in says which unit they are, and
// --angles-in radians reads it as the same file in degrees, wherever the
// readers are used (make, fit, show --compare).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <fmt/format.h>

#include "base/ScatterConstants.h"
#include "korvalin/tables/data/MeasuredCsv.h"
#include "korvalin/tables/data/ProfileCsv.h"
#include "support/CommandRun.h"
#include "support/TemporaryDirectory.h"

namespace korvalin::tables {
namespace {

// An angle in degrees as a file in `unit` writes it, to every digit.
std::string Written(double degrees, AngleUnit unit) {
  return fmt::format("{:.17g}", unit == AngleUnit::Radians ? degrees * Deg : degrees);
}

// A profile near a Gaussian of 10 degrees' width, every 2 degrees out to 40.
std::string ProfileText(AngleUnit unit) {
  std::string text = "angle,intensity\n";
  for (int a = 0; a <= 40; a += 2)
    text += fmt::format("{},{:.17g}\n", Written(a, unit),
                        std::exp(-0.5 * (a / 10.0) * (a / 10.0)) * (1.0 + 0.1 * std::cos(a * Deg * 20)));
  return text;
}

// A scan at incidences theta_in 0 and 10, polar 0 ... 30 every `step` by azimuth 0, 30, ... 330.
std::string ScanText(AngleUnit unit, int step) {
  std::string text = "theta_in,phi_in,polar,azimuth,value\n";
  for (const int theta : {0, 10})
    for (int g = 0; g <= 30; g += step)
      for (int alpha = 0; alpha < 360; alpha += 30)
        text += fmt::format("{},0,{},{},{:.17g}\n", Written(theta, unit), Written(g, unit),
                            Written(alpha, unit),
                            std::exp(-0.5 * (g / 8.0) * (g / 8.0)) *
                                (1.0 + 0.2 * std::cos(alpha * Deg)));
  return text;
}

// The scan every 2 degrees: 0.035 radians apart, more than the snapping tolerance.
std::string ScanText(AngleUnit unit) { return ScanText(unit, 2); }

// A reader's warnings and the angles it read, in degrees.
struct Reading {
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
  std::vector<double> angles;
};

Reading ReadProfile(const std::string& text, SaidAngleUnit unit) {
  std::istringstream input(text);
  const ProfileReading reading = ParseProfileCsv(input, "in.csv", unit);
  return {reading.errors, reading.warnings, reading.curve.angles};
}

Reading ReadScan(const std::string& text, SaidAngleUnit unit) {
  std::istringstream input(text);
  MeasuredCsvOptions options;
  options.angles = unit;
  const MeasuredCsvReading reading = ParseMeasuredCsv(input, "in.csv", options);
  Reading read{reading.errors, reading.warnings, {}};
  for (const auto& incidence : reading.incidences) {
    read.angles.insert(read.angles.end(), {incidence.theta, incidence.phi});
    read.angles.insert(read.angles.end(), incidence.grid.polars.begin(),
                       incidence.grid.polars.end());
    read.angles.insert(read.angles.end(), incidence.grid.azimuths.begin(),
                       incidence.grid.azimuths.end());
  }
  return read;
}

// The text without a set record at its start: the "record:" line and the indented lines after it.
std::string WithoutRecord(const std::string& text) {
  std::istringstream lines(text);
  std::string kept;
  bool inRecord = false;
  for (std::string line; std::getline(lines, line);) {
    if (kept.empty() && line.rfind("record:", 0) == 0) inRecord = true;
    else if (!(inRecord && line.rfind("  ", 0) == 0)) {
      inRecord = false;
      kept += line + "\n";
    }
  }
  return kept;
}

TEST(AngleUnits, ReadersRefuseRadiansUnlessTheUnitIsSaid) {
  struct Case {
    const char* name;
    Reading (*read)(const std::string&, SaidAngleUnit);
    std::string (*text)(AngleUnit);
  };
  for (const Case c : {Case{"profile", ReadProfile, ProfileText}, Case{"scan", ReadScan, ScanText}}) {
    SCOPED_TRACE(c.name);
    const Reading degrees = c.read(c.text(AngleUnit::Degrees), std::nullopt);
    const Reading refused = c.read(c.text(AngleUnit::Radians), std::nullopt);
    const Reading converted = c.read(c.text(AngleUnit::Radians), AngleUnit::Radians);
    const Reading saidDegrees = c.read(c.text(AngleUnit::Radians), AngleUnit::Degrees);
    for (const Reading* read : {&degrees, &converted, &saidDegrees}) {
      EXPECT_TRUE(read->errors.empty());
      EXPECT_TRUE(read->warnings.empty());
    }
    ASSERT_EQ(refused.errors.size(), 1u);
    EXPECT_TRUE(refused.angles.empty());
    EXPECT_NE(refused.errors.front().find("in.csv: "), std::string::npos);
    EXPECT_NE(refused.errors.front().find("give --angles-in radians if they are radians, or "
                                          "--angles-in degrees if they are degrees"),
              std::string::npos)
        << refused.errors.front();
    ASSERT_EQ(converted.angles.size(), degrees.angles.size());
    for (std::size_t i = 0; i < degrees.angles.size(); ++i)
      EXPECT_NEAR(converted.angles[i], degrees.angles[i], 1e-12) << i;
    // Said to be degrees, the small angles are read as they stand.
    ASSERT_FALSE(saidDegrees.angles.empty());
    EXPECT_LT(*std::max_element(saidDegrees.angles.begin(), saidDegrees.angles.end()), 6.3);
  }
  // The incidence converted from radians lies on node 301 itself, not 1e-15 beside it.
  const Reading scan = ReadScan(ScanText(AngleUnit::Radians), AngleUnit::Radians);
  EXPECT_TRUE(NodeRowOf(scan.angles[scan.angles.size() / 2], 0.0).has_value());
  // Every degree in radians is finer than the snapping can tell apart: unsaid, the
  // refusal names radians; said to be degrees, the snapping refuses it.
  const Reading fine = ReadScan(ScanText(AngleUnit::Radians, 1), std::nullopt);
  ASSERT_EQ(fine.errors.size(), 1u);
  EXPECT_NE(fine.errors.front().find("give --angles-in radians"), std::string::npos);
  const Reading fineInDegrees = ReadScan(ScanText(AngleUnit::Radians, 1), AngleUnit::Degrees);
  ASSERT_FALSE(fineInDegrees.errors.empty());
  EXPECT_NE(fineInDegrees.errors.front().find("give a smaller --snap"), std::string::npos);
}

// The edge of the refusal: a profile reaching 1.6 is refused, one reaching 1.7 is not;
// a scan with polar angles within 1.6 is not when its azimuths go beyond a turn in radians.
TEST(AngleUnits, TheRefusalStopsWhereRadiansCannotReach) {
  struct Case {
    const char* name;
    Reading (*read)(const std::string&, SaidAngleUnit);
    std::string text;
    bool warned;
  };
  const std::string header = "theta_in,phi_in,polar,azimuth,value\n";
  const std::vector<Case> cases = {
      {"profile to 1.6", ReadProfile, "-1.6,0\n0,1\n1.6,0\n", true},
      {"profile to 1.7", ReadProfile, "-1.7,0\n0,1\n1.6,0\n", false},
      {"scan, azimuths within a turn", ReadScan, header + "0,0,0,0,1\n0,0,1.6,0,1\n0,0,0,6.28,1\n"
                                                          "0,0,1.6,6.28,1\n", true},
      {"scan, polar angles to 1.7", ReadScan, header + "0,0,0,0,1\n0,0,1.7,0,1\n", false},
      {"scan, azimuths beyond a turn", ReadScan,
       header + "0,0,0,0,1\n0,0,1.5,0,1\n0,0,0,90,1\n0,0,1.5,90,1\n", false},
  };
  for (const auto& c : cases) {
    const Reading read = c.read(c.text, std::nullopt);
    EXPECT_EQ(read.errors.size(), c.warned ? 1u : 0u) << c.name;
    EXPECT_TRUE(read.warnings.empty()) << c.name;
  }
}

// Each command that reads these files: the file in radians, read with
// --angles-in radians, gives what the file in degrees gives; read without it,
// it is refused with a message that names both ways to read it.
TEST(AngleUnits, EveryCommandReadsRadiansAsDegrees) {
  const testing::TemporaryDirectory directory;
  const std::string d = directory.path();
  for (const auto unit : {AngleUnit::Degrees, AngleUnit::Radians}) {
    const std::string suffix = unit == AngleUnit::Radians ? "rad" : "deg";
    std::ofstream(fmt::format("{}/profile-{}.csv", d, suffix)) << ProfileText(unit);
    std::ofstream(fmt::format("{}/scan-{}.csv", d, suffix)) << ScanText(unit);
  }
  struct Case {
    const char* name;
    std::string command;  // {0}: the folder, {1}: deg or rad
    std::string after;    // a command whose figures are compared instead, or empty
  };
  ASSERT_EQ(testing::RunKorvalinShell(fmt::format(
                "tables make --model measured --csv '{0}/scan-deg.csv' --extend ray-frame "
                "--out '{0}/scan-set'", d)).exitStatus, 0);
  ASSERT_EQ(testing::RunKorvalinShell(fmt::format(
                "tables make --model profile --csv-a '{0}/profile-deg.csv' --out '{0}/profile-set'",
                d)).exitStatus, 0);
  const std::vector<Case> cases = {
      {"make profile", "tables make --model profile --csv-a '{0}/profile-{1}.csv' --out '{0}/p-{1}'",
       "tables show '{0}/p-{1}'"},
      {"make measured",
       "tables make --model measured --csv '{0}/scan-{1}.csv' --extend ray-frame --out '{0}/s-{1}'",
       "tables show '{0}/s-{1}'"},
      {"fit profile", "fit --model gaussian --csv-a '{0}/profile-{1}.csv'", ""},
      {"fit scan", "fit --model gaussian --csv '{0}/scan-{1}.csv'", ""},
      {"show --compare profile", "tables show '{0}/profile-set' --compare '{0}/profile-{1}.csv'",
       ""},
      {"show --compare scan", "tables show '{0}/scan-set' --compare '{0}/scan-{1}.csv'", ""},
  };
  // The output without the set's record (which names the options and the input's hash), the
  // folder and the file's own name taken out.
  // A fit's closing "WARNED:" line prints the ratio of the residuals to a noise
  // of 1e-10 (the synthetic scan has none) to every digit, which the last bits
  // of a conversion from radians move; its outcome is held by the exit status.
  const auto plain = [&](std::string text, const std::string& unit) {
    text = WithoutRecord(text);
    for (const std::string& word : {d + "/", "-" + unit})
      for (auto at = text.find(word); at != std::string::npos; at = text.find(word))
        text.erase(at, word.size());
    if (const auto warned = text.find("\nWARNED: "); warned != std::string::npos)
      text.erase(warned + 1);
    return text;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string outputs[2];
    int statuses[2] = {};
    const std::pair<const char*, const char*> runs[3] = {
        {"deg", ""}, {"rad", " --angles-in radians"}, {"rad", ""}};
    for (int r = 0; r < 3; ++r) {
      const std::string unit = runs[r].first;
      const std::string command = fmt::format(c.command, d, unit) + runs[r].second;
      std::filesystem::remove_all(fmt::format("{}/p-{}", d, unit));
      std::filesystem::remove_all(fmt::format("{}/s-{}", d, unit));
      const auto run = testing::RunKorvalinShell(command);
      const bool refused = run.err.find("as angles in radians would; give --angles-in radians") !=
                           std::string::npos;
      EXPECT_EQ(refused, r == 2) << command << "\n" << run.err;
      if (r == 2) {
        EXPECT_EQ(run.exitStatus, 1) << command << "\n" << run.err;
        EXPECT_FALSE(std::filesystem::exists(fmt::format("{}/p-{}", d, unit)));
        EXPECT_FALSE(std::filesystem::exists(fmt::format("{}/s-{}", d, unit)));
        continue;
      }
      // Success, or for a fit its verdict on the model (2), never a refusal of the file.
      ASSERT_NE(run.exitStatus, 1) << command << "\n" << run.err;
      statuses[r] = run.exitStatus;
      outputs[r] = plain(run.out, unit);
      if (!c.after.empty())
        outputs[r] = plain(testing::RunKorvalinShell(fmt::format(c.after, d, unit)).out, unit);
    }
    EXPECT_EQ(outputs[1], outputs[0]);
    EXPECT_EQ(statuses[1], statuses[0]);
  }
}

}  // namespace
}  // namespace korvalin::tables
