// Conditioning a scan: each step removes or fills what it says, reports it,
// and refuses a symmetry the data contradict, with the size of the contradiction.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <random>

#include <fmt/format.h>

#include "korvalin/tables/data/ScanConditioning.h"
#include "support/CommandRun.h"
#include "support/TemporaryDirectory.h"

namespace korvalin::tables {
namespace {

using Pattern = std::function<double(double polar, double azimuth)>;

// One incidence on a ray-frame grid of G = 0, 2, ... 80 by alpha = 0, 15, ... 345,
// the pattern times lognormal noise of 5% (none when `noise` is 0).
ConditionedScan Scan(double theta, const Pattern& pattern, double noise = 0.05, unsigned seed = 1) {
  std::mt19937 random(seed);
  std::normal_distribution<double> normal(0.0, noise > 0.0 ? noise : 1.0);
  MeasuredIncidence incidence{theta, 0.0, 2, {}};
  for (int p = 0; p <= 40; ++p) incidence.grid.polars.push_back(2.0 * p);
  for (int q = 0; q < 24; ++q) incidence.grid.azimuths.push_back(15.0 * q);
  for (const double g : incidence.grid.polars)
    for (const double a : incidence.grid.azimuths)
      incidence.grid.values.push_back(pattern(g, a) *
                                      (noise > 0.0 ? std::exp(normal(random)) : 1.0));
  const std::size_t cells = incidence.grid.values.size();
  return ConditionedScan{{std::move(incidence)}, {std::vector<bool>(cells, true)}};
}

// A pattern falling with G and, unless `round`, larger toward alpha 0 than 180.
Pattern Smooth(bool round) {
  return [round](double g, double a) {
    return std::exp(-g / 20.0) * (round ? 1.0 : 1.0 + 0.8 * std::cos(a * Deg));
  };
}

std::size_t Removed(const ConditionedScan& scan) {
  return static_cast<std::size_t>(
      std::count(scan.present[0].begin(), scan.present[0].end(), false));
}

// Conditioning with only the given steps.
ConditioningOptions Only(std::optional<double> maxPolar, double cone = 0.0,
                         ConeCentre around = ConeCentre::Beam,
                         std::optional<double> outliers = std::nullopt) {
  ConditioningOptions options;
  options.maxPolar = maxPolar;
  options.excludeCone = cone;
  options.around = around;
  options.outliers = outliers;
  return options;
}

// The cells the steps remove, counted independently from their directions.
TEST(ScanConditioning, EachStepRemovesWhatItSays) {
  const RayFrame frame = MakeRayFrame(DirectionFromAngles(20.0, 0.0));
  const auto count = [&](const std::function<bool(const Direction&)>& removed) {
    std::size_t n = 0;
    for (int p = 0; p <= 40; ++p)
      for (int q = 0; q < 24; ++q) n += removed(DirectionInFrame(frame, 2.0 * p, 15.0 * q));
    return n;
  };
  const auto angle = [](const Direction& d, const Direction& e) {
    return std::acos(std::clamp(d.l * e.l + d.m * e.m + d.n * e.n, -1.0, 1.0)) / Deg;
  };
  const Direction beam = frame.k;
  const Direction specular{beam.l, beam.m, -beam.n};
  struct Case {
    const char* name;
    ConditioningOptions options;
    std::size_t expected;
    std::string report;
  };
  const std::vector<Case> cases = {
      {"max polar", Only(70.0),
       count([](const Direction& d) { return std::acos(d.n) / Deg > 70.0; }),
       "max polar 70: removed {} of 984 points"},
      {"cone round the beam", Only(std::nullopt, 5.0),
       count([&](const Direction& d) { return angle(d, beam) < 5.0; }),
       "exclude cone: removed {} of 984 points (7.32%) within 5 degrees of the incident beam"},
      {"cone round the specular direction", Only(std::nullopt, 70.0, ConeCentre::Specular),
       count([&](const Direction& d) { return angle(d, specular) < 70.0; }),
       "exclude cone: removed {} of 984 points"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConditionedScan scan = Scan(20.0, Smooth(false));
    ASSERT_TRUE(ConditionScan(scan, DataFrame::Ray, c.options, "in.csv").empty());
    EXPECT_GT(c.expected, 0u);
    EXPECT_EQ(Removed(scan), c.expected);
    ASSERT_EQ(scan.report.size(), 1u);
    EXPECT_NE(scan.report[0].find(fmt::format(fmt::runtime(c.report), c.expected)),
              std::string::npos)
        << scan.report[0];
  }
}

// Spikes and dips planted in noisy data are the points removed, and only they.
TEST(ScanConditioning, OutliersAreThePlantedOnes) {
  ConditionedScan scan = Scan(10.0, Smooth(false));
  auto& values = scan.incidences[0].grid.values;
  const std::vector<std::size_t> planted = {5, 300, 301 + 24, 777};
  for (std::size_t k = 0; k < planted.size(); ++k) values[planted[k]] *= k % 2 ? 0.1 : 8.0;
  ASSERT_TRUE(
      ConditionScan(scan, DataFrame::Ray, Only(std::nullopt, 0.0, ConeCentre::Beam, 5.0), "in.csv")
          .empty());
  std::vector<std::size_t> removed;
  for (std::size_t cell = 0; cell < values.size(); ++cell)
    if (!scan.present[0][cell]) removed.push_back(cell);
  EXPECT_EQ(removed, planted);
  EXPECT_NE(scan.report[0].find("outliers: removed 4 of 984 points"), std::string::npos)
      << scan.report[0];
}

// A symmetry the data hold is averaged over; one they do not is refused with its size.
TEST(ScanConditioning, SymmetryIsAveragedOrRefused) {
  struct Case {
    const char* name;
    Symmetry symmetry;
    bool round;
    DataFrame frame;
    std::string problem;  // empty: accepted
  };
  const std::vector<Case> cases = {
      {"round, isotropic", Symmetry::Isotropic, true, DataFrame::Ray, ""},
      {"bilateral pattern, bilateral", Symmetry::Bilateral, false, DataFrame::Ray, ""},
      {"bilateral pattern, quadrilateral", Symmetry::Quadrilateral, false, DataFrame::Ray,
       "in.csv: the data contradict --symmetry quadrilateral: the points depart from the mean of "
       "their images by"},
      {"bilateral pattern, isotropic", Symmetry::Isotropic, false, DataFrame::Ray,
       "in.csv: the data contradict --symmetry isotropic"},
      {"surface frame", Symmetry::Isotropic, true, DataFrame::Surface,
       "in.csv: --symmetry isotropic applies to a grid in the ray frame"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConditionedScan scan = Scan(0.0, Smooth(c.round));
    ConditioningOptions options;
    options.symmetry = c.symmetry;
    const auto problems = ConditionScan(scan, c.frame, options, "in.csv");
    if (!c.problem.empty()) {
      ASSERT_EQ(problems.size(), 1u);
      EXPECT_EQ(problems[0].substr(0, c.problem.size()), c.problem) << problems[0];
      continue;
    }
    ASSERT_TRUE(problems.empty()) << problems[0];
    EXPECT_NE(scan.report[0].find("984 points averaged with their images"), std::string::npos)
        << scan.report[0];
    // Averaged: the point at alpha 15 equals its image at 345 (bilateral) or every point of its
    // row.
    const auto& v = scan.incidences[0].grid.values;
    EXPECT_DOUBLE_EQ(v[10 * 24 + 1], v[10 * 24 + 23]);
    if (c.symmetry == Symmetry::Isotropic) {
      EXPECT_DOUBLE_EQ(v[10 * 24 + 1], v[10 * 24 + 12]);
    }
  }
  ConditionedScan uneven = Scan(0.0, Smooth(true));
  uneven.incidences[0].grid.azimuths[1] = 20.0;
  ConditioningOptions bilateral;
  bilateral.symmetry = Symmetry::Bilateral;
  const auto problems = ConditionScan(uneven, DataFrame::Ray, bilateral, "in.csv");
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0],
            "in.csv: --symmetry bilateral at node 101 (theta_in 0, phi_in 0): azimuth 20 has no "
            "image 340 on the grid");
}

// Holes are interpolated in azimuth along their row, whole rows in polar angle
// along their column (held beyond the last row with data); the share is reported.
TEST(ScanConditioning, FillInterpolatesInTheGrid) {
  ConditionedScan scan = Scan(
      0.0, [](double g, double a) { return 100.0 - g + a / 15.0; }, 0.0);
  auto& present = scan.present[0];
  present[3 * 24 + 5] = false;                                // a hole: G 6, alpha 75
  for (int q = 0; q < 24; ++q) present[7 * 24 + q] = false;   // a row: G 14
  for (int q = 0; q < 24; ++q) present[40 * 24 + q] = false;  // the last row: G 80
  present[0 * 24 + 23] = false;                               // alpha 345, next to the turn
  ASSERT_TRUE(FillEmptyCells(scan, "in.csv").empty());
  const auto& v = scan.incidences[0].grid.values;
  EXPECT_DOUBLE_EQ(v[3 * 24 + 5], 100.0 - 6.0 + 5.0);
  EXPECT_DOUBLE_EQ(v[7 * 24 + 9], 100.0 - 14.0 + 9.0);
  EXPECT_DOUBLE_EQ(v[40 * 24 + 9], 100.0 - 78.0 + 9.0);
  EXPECT_DOUBLE_EQ(v[0 * 24 + 23],
                   100.0 + 0.5 * (22.0 + 0.0));  // between alpha 330 and 0 round the turn
  EXPECT_EQ(scan.report.back(),
            "fill: 50 of 984 cells (5.08%) had no data and were interpolated in the grid");

  ConditionedScan empty = Scan(0.0, Smooth(true));
  empty.present[0].assign(empty.present[0].size(), false);
  const auto problems = FillEmptyCells(empty, "in.csv");
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(
      problems[0],
      "in.csv: node 101 (theta_in 0, phi_in 0) has no point with data left to fill its grid from");
}

// `tables make --model measured` conditions, fills and reports; without
// --missing fill a point without a sample is still refused.
TEST(ScanConditioning, MakeConditionsAndFills) {
  const testing::TemporaryDirectory directory;
  std::string csv = "theta_in,phi_in,polar,azimuth,value\n";
  for (const int theta : {0, 20})
    for (int g = 0; g <= 40; g += 2)
      for (int a = 0; a < 360; a += 30)
        if (!(theta == 20 && g == 10 && a == 90))
          csv += fmt::format("{},0,{},{},{}\n", theta, g, a, std::exp(-g / 10.0));
  std::ofstream(directory.path() + "/scan.csv") << csv;
  const std::string make = fmt::format(
      "tables make --model measured --csv '{0}/scan.csv' --extend ray-frame", directory.path());
  const auto refused =
      testing::RunKorvalinShell(fmt::format("{} --out '{}/a'", make, directory.path()));
  EXPECT_NE(refused.exitStatus, 0);
  EXPECT_NE(refused.err.find("has no sample at polar 10 azimuth 90"), std::string::npos)
      << refused.err;
  const auto made = testing::RunKorvalinShell(
      fmt::format("{} --missing fill --exclude-cone 3 --out '{}/b'", make, directory.path()));
  ASSERT_EQ(made.exitStatus, 0) << made.err;
  EXPECT_NE(made.err.find("note: conditioning: exclude cone: removed 48 of 503 points"),
            std::string::npos)
      << made.err;
  EXPECT_NE(made.err.find("note: conditioning: fill: 49 of 504 cells (9.72%)"), std::string::npos)
      << made.err;
}

}  // namespace
}  // namespace korvalin::tables
