// Scans as instruments log them: angles with encoder jitter are snapped onto
// the grid they were meant to lie on, within a stated tolerance; grids already
// exact stay exactly as they are; what the snapping cannot make a grid of is
// refused by incidence before any grid is allocated; and a jittered scan of
// 90,000 points makes, in bounded memory, the set its exact grid makes.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <fmt/format.h>

#include "base/ScatterConstants.h"
#include "korvalin/tables/data/MeasuredCsv.h"
#include "korvalin/tables/data/ScanGrid.h"
#include "support/CommandRun.h"
#include "support/TemporaryDirectory.h"
#include "tables/ScatterTable.h"

namespace korvalin::tables {
namespace {

TEST(ScanGrid, EachRunOfCloseValuesIsOneLineAtTheirMean) {
  struct Case {
    const char* name;
    std::vector<double> values;
    double tolerance;
    double period;
    std::vector<double> lines;
    std::vector<std::size_t> lineOfEach;  // the line of each value, in the order given
  };
  const std::vector<Case> cases = {
      {"an exact grid stays where it is", {3, 0, 2, 1, 2}, 0.025, 0, {0, 1, 2, 3}, {3, 0, 2, 1, 2}},
      {"jitter within the tolerance",
       {0.99, 2.0, 1.01, 1.996, 1.005},
       0.025,
       0,
       {(0.99 + 1.005 + 1.01) / 3, (1.996 + 2.0) / 2},
       {0, 1, 0, 1, 0}},
      {"neighbours just beyond the tolerance", {1.0, 1.03}, 0.025, 0, {1.0, 1.03}, {0, 1}},
      {"tolerance 0: only equal values share a line", {1.0, 1.001, 1.0}, 0, 0, {1.0, 1.001},
       {0, 1, 0}},
      {"a run closing round the turn",
       {359.995, 180.0, 0.004, 180.01},
       0.025,
       360,
       {180.005, 360.0 + (359.995 - 360.0 + 0.004) / 2},
       {1, 0, 1, 0}},
      {"no closing without a period", {0.004, 359.995}, 0.025, 0, {0.004, 359.995}, {0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SnappedAxis axis = SnapAxis(c.values, c.tolerance, c.period);
    ASSERT_EQ(axis.lines.size(), c.lines.size());
    for (std::size_t k = 0; k < c.lines.size(); ++k) EXPECT_NEAR(axis.lines[k], c.lines[k], 1e-12);
    for (std::size_t i = 0; i < c.values.size(); ++i)
      EXPECT_EQ(axis.LineOf(c.values[i]), c.lineOfEach[i]) << c.values[i];
  }
  // An exact grid is kept bit for bit.
  const std::vector<double> exact = {0.1, 0.7, 1.3};
  EXPECT_EQ(SnapAxis(exact, DefaultSnapTolerance).lines, exact);
}

// A CSV of one incidence (theta_in 0) with a sample at each (polar, azimuth).
std::string OneIncidence(const std::vector<std::pair<double, double>>& points) {
  std::string text = "theta_in,phi_in,polar,azimuth,value\n";
  for (const auto& [polar, azimuth] : points) text += fmt::format("0,0,{},{},1\n", polar, azimuth);
  return text;
}

MeasuredCsvReading Parse(const std::string& text, double snap = DefaultSnapTolerance) {
  std::istringstream input(text);
  MeasuredCsvOptions options;
  options.snap = snap;
  return ParseMeasuredCsv(input, "in.csv", options);
}

// What the snapping cannot make a grid of is refused, naming the incidence.
TEST(ScanGrid, WhatIsNoGridIsRefusedByIncidence) {
  std::vector<std::pair<double, double>> fine;  // polar every 0.02 degrees
  for (int i = 0; i <= 10; ++i) fine.emplace_back(10.0 + 0.02 * i, 0.0);
  std::vector<std::pair<double, double>> scattered;  // every sample its own polar and azimuth
  for (int i = 0; i < 1100; ++i) scattered.emplace_back(0.1 * i, 0.3 * i);
  struct Case {
    const char* name;
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"a raster finer than the tolerance", OneIncidence(fine),
       "in.csv line 2: node 101 (theta_in 0, phi_in 0): polar values from 10 to 10.2 run together, "
       "each less than 0.025 degrees from the next"},
      {"samples on no shared grid", OneIncidence(scattered),
       "in.csv line 2: node 101 (theta_in 0, phi_in 0): its 1100 samples lie on 1100 polar by 1100 "
       "azimuth values, a grid of 1210000 cells, more than 4 per sample"},
      {"two samples snapped onto one point",
       OneIncidence({{0, 0}, {0, 90}, {1, 0}, {1.01, 0.01}, {1, 90}}),
       "in.csv line 5: node 101 (theta_in 0, phi_in 0) polar 1.01 azimuth 0.01 falls on the grid "
       "point polar 1.005 azimuth 0.005 of line 4"},
      {"a point missing from a snapped grid", OneIncidence({{0, 0}, {0, 90.01}, {5.01, 0}}),
       "in.csv: node 101 (theta_in 0, phi_in 0) has no sample at polar 5.01 azimuth 90.01"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const MeasuredCsvReading reading = Parse(c.text);
    ASSERT_FALSE(reading.errors.empty());
    EXPECT_EQ(reading.errors.front().substr(0, c.message.size()), c.message)
        << reading.errors.front();
    EXPECT_TRUE(reading.incidences.empty());
  }
  // With the snapping off, the fine raster is a grid of its own.
  EXPECT_TRUE(Parse(OneIncidence(fine), 0.0).errors.empty());
}

// Jittered incidence angles join their incidence, placed on its node, and the
// note says how far the angles were moved.
TEST(ScanGrid, IncidencesAndMovesAreReported) {
  const MeasuredCsvReading reading = Parse(
      "theta_in,phi_in,polar,azimuth,value\n"
      "9.996,0.004,0,0,1\n10.004,359.998,1,0,1\n10,0,0,180.008,1\n9.998,0,1,179.996,1\n");
  ASSERT_TRUE(reading.errors.empty()) << reading.errors.front();
  ASSERT_EQ(reading.incidences.size(), 1u);
  EXPECT_EQ(reading.incidences[0].theta, 10.0);
  EXPECT_EQ(reading.incidences[0].phi, 0.0);
  EXPECT_EQ(reading.incidences[0].grid.polars, (std::vector<double>{0, 1}));
  ASSERT_EQ(reading.notes.size(), 1u);
  EXPECT_EQ(reading.notes[0],
            "in.csv: angles less than 0.025 degrees apart taken as one grid line (--snap): 4 of 4 "
            "samples moved, by at most 0.006 degrees");
}

// A scan of three incidences, polar 0 ... 29.8 every 0.2 by azimuth every 1.8
// degrees (90,000 points), its angles on the grid or with up to `jitter`
// degrees of uniform jitter, each value that of a smooth lobe where the sample lies.
std::string LobeScan(double jitter) {
  std::mt19937 random(20261215);
  std::uniform_real_distribution<double> shake(-jitter, jitter);
  std::string text = "theta_in,phi_in,polar,azimuth,value\n";
  for (const int theta : {0, 10, 20})
    for (int p = 0; p < 150; ++p)
      for (int q = 0; q < 200; ++q) {
        const double polar = std::max(0.0, 0.2 * p + shake(random));
        double azimuth = std::fmod(1.8 * q + shake(random) + 360.0, 360.0);
        if (std::stod(fmt::format("{:.4f}", azimuth)) >= 360.0) azimuth = 0.0;
        const double value = std::exp(-0.5 * (polar / 6.0) * (polar / 6.0)) *
                             (1.0 + 0.3 * std::cos(azimuth * Deg));
        text += fmt::format("{},0,{:.4f},{:.4f},{:.6g}\n", theta, polar, azimuth, value);
      }
  return text;
}

ScatterTable TableOf(const std::string& path) {
  ScatterTable table{};
  std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(&table), sizeof table);
  return table;
}

// The memory the jittered scan may take: at most this many times what the
// same scan on its grid takes (the samples, their grids and the tables), and
// never this much, even under the sanitizers; the grid of every distinct polar
// by every distinct azimuth would take gigabytes.
constexpr double JitteredScanMemoryRatio = 1.5;
constexpr long JitteredScanPeakKilobytes = 1024 * 1024;

TEST(ScanGrid, AJitteredScanMakesTheSetOfItsGridInBoundedMemory) {
  const testing::TemporaryDirectory directory;
  const std::string d = directory.path();
  std::ofstream(d + "/grid.csv") << LobeScan(0.0);
  std::ofstream(d + "/jittered.csv") << LobeScan(0.01);
  const auto make = [&](const std::string& name) {
    return testing::RunKorvalinMeasuringMemory({"tables", "make", "--model", "measured", "--csv",
                                                d + "/" + name + ".csv", "--extend", "ray-frame",
                                                "--out", d + "/" + name});
  };
  const auto grid = make("grid");
  const auto jittered = make("jittered");
  ASSERT_EQ(grid.exitStatus, 0) << grid.err;
  ASSERT_EQ(jittered.exitStatus, 0) << jittered.err;
  EXPECT_EQ(grid.err.find("--snap"), std::string::npos) << grid.err;
  EXPECT_NE(jittered.err.find("note: " + d +
                              "/jittered.csv: angles less than 0.025 degrees apart taken as one "
                              "grid line (--snap): "),
            std::string::npos)
      << jittered.err;
  EXPECT_GT(grid.peakKilobytes, 0);
  EXPECT_LT(jittered.peakKilobytes, JitteredScanMemoryRatio * grid.peakKilobytes)
      << grid.peakKilobytes;
  EXPECT_LT(jittered.peakKilobytes, JitteredScanPeakKilobytes);

  constexpr double QuantileTolerance = 0.15;  // degrees
  for (int row = 0; row < TableCount; ++row) {
    const std::string file = fmt::format("/QVX/Korvalin_48207{}.bin", TableNumberOfRow(row));
    const ScatterTable exact = TableOf(d + "/grid" + file);
    const ScatterTable shaken = TableOf(d + "/jittered" + file);
    double polar = 0.0;
    double azimuth = 0.0;
    for (int j = 0; j < PolarQuantileCount; ++j)
      polar = std::max(polar, std::fabs(exact.PolarQuantiles[j] - shaken.PolarQuantiles[j]));
    for (int r = 0; r < AzimuthRowCount; ++r)
      for (int c = 0; c < AzimuthQuantileCount; ++c)
        azimuth = std::max(azimuth, static_cast<double>(std::fabs(exact.AzimuthQuantiles[r][c] -
                                                                  shaken.AzimuthQuantiles[r][c])));
    EXPECT_LT(polar, QuantileTolerance) << file;
    EXPECT_LT(azimuth, QuantileTolerance) << file;
  }
}

}  // namespace
}  // namespace korvalin::tables
