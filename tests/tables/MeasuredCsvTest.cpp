// The measured model: its CSV reader, its bilinear intensity, and the tables
// built from it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <fmt/format.h>

#include "support/TemporaryDirectory.h"
#include "korvalin/tables/data/MeasuredCsv.h"
#include "korvalin/tables/builder/QuantileBuilder.h"
#include "support/CommandRun.h"

namespace korvalin::tables {
namespace {

using Lines = std::vector<std::string>;

// A CSV of all 35 nodes on the grid G = 0..3 by alpha = 0, 90, 180, 270, value
// `value(G, alpha)`; line 1 is the header and node 101 starts at line 2.
Lines GridCsv(const std::function<double(double, double)>& value, const std::vector<double>& polars,
              const std::vector<double>& azimuths) {
  Lines lines = {MeasuredCsvHeader};
  for (int row = 0; row < TableCount; ++row)
    for (const double g : polars)
      for (const double alpha : azimuths)
        lines.push_back(fmt::format("{},{},{},{},{}", PolarNodeSpacing * (row / AzimuthNodeCount),
                                    AzimuthNodeSpacing * (row % AzimuthNodeCount), g, alpha,
                                    value(g, alpha)));
  return lines;
}

Lines SmallCsv() {
  return GridCsv([](double g, double) { return 4.0 - g; }, {0, 1, 2, 3}, {0, 90, 180, 270});
}

MeasuredCsvReading Parse(const Lines& lines) {
  std::stringstream text;
  for (const auto& line : lines) text << line << "\n";
  return ParseMeasuredCsv(text, "in.csv");
}

// The number of the CSV line (from 1) of a sample of a node; 16 samples per node.
int LineOf(int tableNumber, int sample) { return 2 + 16 * TableRowOfNumber(tableNumber) + sample; }

TEST(MeasuredCsv, AWholeGridIsRead) {
  const auto reading = Parse(SmallCsv());
  ASSERT_TRUE(reading.errors.empty()) << reading.errors.front();
  ASSERT_EQ(reading.incidences.size(), static_cast<std::size_t>(TableCount));
  const auto& node106 = reading.incidences[5];
  EXPECT_EQ(node106.theta, 0.0);
  EXPECT_EQ(node106.phi, 75.0);
  EXPECT_EQ(node106.firstLine, LineOf(106, 0));
  EXPECT_EQ(node106.grid.polars, (std::vector<double>{0, 1, 2, 3}));
  EXPECT_EQ(node106.grid.azimuths, (std::vector<double>{0, 90, 180, 270}));
  EXPECT_EQ(node106.grid.values[2 * 4 + 1], 2.0);
}

// The problems of a CSV: those of the file, or else those of the model made
// from it with every node needing data of its own.
std::vector<std::string> Problems(const Lines& lines) {
  const auto reading = Parse(lines);
  if (!reading.errors.empty()) {
    EXPECT_TRUE(reading.incidences.empty());
    return reading.errors;
  }
  const auto made = MakeMeasuredModel(reading.incidences, {}, "in.csv");
  if (made) return {};
  return {made.error()};
}

// Each defect is named by its line or its node.
TEST(MeasuredCsv, DefectsNameTheLineOrTheNode) {
  struct Case {
    const char* name;
    std::function<void(Lines&)> damage;
    std::string expected;
  };
  const int line = LineOf(203, 6);  // node 203, G = 1, alpha = 180
  const std::vector<Case> cases = {
      {"ragged line", [&](Lines& l) { l[line - 1] = "5,30,1,180"; },
       fmt::format("in.csv line {}: 4 fields, expected 5", line)},
      {"extra field", [&](Lines& l) { l[line - 1] += ",7"; },
       fmt::format("in.csv line {}: 6 fields", line)},
      {"negative value", [&](Lines& l) { l[line - 1] = "5,30,1,180,-0.5"; },
       fmt::format("in.csv line {}: value -0.5 is negative", line)},
      {"not a number", [&](Lines& l) { l[line - 1] = "5,30,1,abc,1"; },
       fmt::format("in.csv line {}: azimuth 'abc' is not a finite number", line)},
      {"not finite", [&](Lines& l) { l[line - 1] = "5,30,1,180,inf"; },
       fmt::format("in.csv line {}: value 'inf' is not a finite number", line)},
      {"incidence off the grid", [&](Lines& l) { l.push_back("7,30,1,180,1"); },
       fmt::format(
           "in.csv line {}: incidence theta_in 7, phi_in 30 is not a node (theta_in 0, 5, 10, "
           "15, 20 by phi_in 0, 15, ... 90); --extend ray-frame or direction-cosines",
           SmallCsv().size() + 1)},
      {"grazing incidence", [&](Lines& l) { l[line - 1] = "90,30,1,180,1"; },
       fmt::format("in.csv line {}: theta_in 90 is outside [0, 90) degrees", line)},
      {"azimuth of a full turn", [&](Lines& l) { l[line - 1] = "5,30,1,360,1"; },
       fmt::format("in.csv line {}: azimuth 360 is outside [0, 360)", line)},
      {"repeated sample", [&](Lines& l) { l[line] = l[line - 1]; },
       fmt::format(
           "in.csv line {}: node 203 (theta_in 5, phi_in 30) polar 1 azimuth 180 repeats line {}",
           line + 1, line)},
      {"missing grid point", [&](Lines& l) { l.erase(l.begin() + (line - 1)); },
       "in.csv: node 203 (theta_in 5, phi_in 30) has no sample at polar 1 azimuth 180"},
      {"missing node",
       [&](Lines& l) {
         l.erase(l.begin() + (LineOf(305, 0) - 1), l.begin() + (LineOf(305, 16) - 1));
       },
       "in.csv: node 305 (theta_in 10, phi_in 60) has no samples (--extend"},
      {"no header", [&](Lines& l) { l[0] = "theta,phi,polar,azimuth,value"; },
       "in.csv line 1: the first line must be the header theta_in,phi_in,polar,azimuth,value"},
  };
  for (const auto& c : cases) {
    Lines lines = SmallCsv();
    c.damage(lines);
    const auto problems = Problems(lines);
    ASSERT_FALSE(problems.empty()) << c.name;
    EXPECT_NE(problems.front().find(c.expected), std::string::npos)
        << c.name << ": " << problems.front();
  }
}

// Blank lines, spaces around fields, Windows line ends and any line order are accepted.
TEST(MeasuredCsv, LayoutFreedoms) {
  Lines lines = SmallCsv();
  std::reverse(lines.begin() + 1, lines.end());
  lines[5] = " " + lines[5] + " \r";
  lines.insert(lines.begin() + 3, "");
  const auto reading = Parse(lines);
  ASSERT_TRUE(reading.errors.empty()) << reading.errors.front();
  EXPECT_EQ(reading.incidences.back().grid.values[0], 4.0);
}

TEST(MeasuredCsv, BilinearIntensity) {
  // Intensity G + alpha/90 at G = 0, 2 and alpha = 0, 90, 180, 270.
  MeasuredGrid grid{{0, 2}, {0, 90, 180, 270}, {0, 1, 2, 3, 2, 3, 4, 5}};
  struct Case {
    double polar, azimuth, expected;
  };
  for (const Case k : {Case{0, 0, 0}, Case{2, 270, 5}, Case{1, 45, 1.5}, Case{0.5, 135, 2},
                       Case{1, 315, 2.5},     // from 270 round to 360 = 0: halfway between 3 and 0
                       Case{2.0001, 0, 0.0},  // beyond the last polar row
                       Case{2, 359.999, 2.0 + 3.0 * 0.001 / 90.0}}) {
    EXPECT_NEAR(MeasuredIntensity(grid, k.polar, k.azimuth), k.expected, 1e-12)
        << k.polar << ", " << k.azimuth;
  }
  // Held at the first polar row toward G = 0.
  MeasuredGrid late{{5, 10}, {0}, {2, 4}};
  EXPECT_EQ(MeasuredIntensity(late, 1.0, 77.0), 2.0);
}

// A constant intensity up to G = 10 is the tophat of half-angle 10, and an
// intensity linear in alpha, 1 at 0 rising to 3 at 180, gives the azimuth at
// probability 1/4 where alpha + alpha^2/180 = 180: alpha = 90 (sqrt 5 - 1).
TEST(MeasuredCsv, TablesFollowTheSamples) {
  const auto reading = Parse(
      GridCsv([](double, double alpha) { return alpha == 0 ? 1.0 : 3.0; }, {0, 10}, {0, 180}));
  ASSERT_TRUE(reading.errors.empty()) << reading.errors.front();
  const auto made = MakeMeasuredModel(reading.incidences, {}, "in.csv");
  auto table = std::make_unique<ScatterTable>();
  const ToolResult<double> built =
      BuildScatterTable(*made->model, IncidenceNodeOfNumber(304), TableEntries::Quantiles, *table);
  ASSERT_TRUE(built.ok()) << built.error();
  for (int j = 1; j <= 99; ++j)
    EXPECT_NEAR(table->PolarQuantiles[j],
                std::acos(1.0 - j / 100.0 * (1.0 - std::cos(10.0 * Deg))) / Deg, 0.01);
  EXPECT_NEAR(table->PolarQuantiles[100], 10.0, 1e-12);
  for (const int ring : {0, 5, 9}) {
    EXPECT_NEAR(table->AzimuthQuantiles[ring][90], 90.0 * (std::sqrt(5.0) - 1.0), 0.01);
    EXPECT_NEAR(table->AzimuthQuantiles[ring][180], 180.0, 0.01);
  }
  for (int c = 0; c <= 360; ++c) ASSERT_EQ(table->AzimuthQuantiles[20][c], static_cast<float>(c));
}

TEST(MeasuredCsv, ANodeWithNoIntensityIsAnError) {
  const auto reading = Parse(GridCsv([](double, double) { return 0.0; }, {0, 2}, {0}));
  ASSERT_TRUE(reading.errors.empty());
  const auto made = MakeMeasuredModel(reading.incidences, {}, "in.csv");
  const TableSetBuild build = BuildScatterTableSet(*made->model, TableEntries::Quantiles);
  ASSERT_EQ(build.errors.size(), static_cast<std::size_t>(TableCount));
  EXPECT_EQ(build.errors.front(), "table 101: the model has no intensity below 86 degrees");
}

// The command: a bad CSV gives a message naming the line and a non-zero exit.
TEST(MeasuredCsv, MakeRefusesABadFile) {
  const testing::TemporaryDirectory directory;
  Lines lines = SmallCsv();
  lines[9] = "0,0,2,90,x";
  std::ofstream(directory.path() + "/bad.csv") << fmt::format("{}\n", fmt::join(lines, "\n"));
  const auto run = testing::RunKorvalinShell(fmt::format(
      "tables make --model measured --csv '{0}/bad.csv' --out '{0}/set'", directory.path()));
  EXPECT_NE(run.exitStatus, 0);
  EXPECT_NE(run.err.find("bad.csv line 10: value 'x' is not a finite number"), std::string::npos)
      << run.err;
  EXPECT_FALSE(std::filesystem::exists(directory.path() + "/set"));
}

}  // namespace
}  // namespace korvalin::tables
