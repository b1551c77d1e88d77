// With a sound library the test's p-values are uniform, so that it calls a
// sound library faulty only as often as its significance says. Many seeds are
// traced on the hard cases: wide sets cut by the surface at 19 and 22.5
// degrees, and tables the library serves although they look wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <future>

#include "TraceFixtures.h"
#include "support/LibraryInstance.h"
#include "support/TemporaryDirectory.h"
#include "support/TestTableSets.h"

namespace korvalin::trace {
namespace {

constexpr int SeedsPerCase = 20;
constexpr std::uint64_t RaysPerSeed = 100000;

struct CalibrationCase {
  const char* name;
  std::function<std::vector<ScatterTable>()> tables;
  double theta, phi;
};

// The default set with table 101 changed.
std::vector<ScatterTable> DefaultSetWith(const std::function<void(ScatterTable&)>& change) {
  std::vector<ScatterTable> tables = testing::DefaultSet();
  change(tables[0]);
  return tables;
}

const CalibrationCase Cases[] = {
    {"tophat_80_at_22_5", [] { return testing::TopHatSet(80.0); }, 22.5, 0.0},
    {"tophat_80_at_19_azimuth_5", [] { return testing::TopHatSet(80.0); }, 19.0, 5.0},
    {"gaussian_120_at_19_azimuth_5", [] { return testing::GaussianSet(120.0); }, 19.0, 5.0},
    {"first_percentile_zero",
     [] { return DefaultSetWith([](ScatterTable& t) { t.PolarQuantiles[1] = 0.0; }); }, 0.0, 0.0},
    {"first_percentile_negative",
     [] {
       return DefaultSetWith([](ScatterTable& t) { t.PolarQuantiles[1] = -t.PolarQuantiles[1]; });
     },
     0.0, 0.0},
    {"rows_out_of_order",
     [] {
       return DefaultSetWith([](ScatterTable& t) {
         std::reverse(t.PolarQuantiles + 20, t.PolarQuantiles + 60);
         for (auto& row : t.AzimuthQuantiles) std::reverse(row + 100, row + 200);
       });
     },
     0.0, 0.0},
    {"azimuths_turns_outside",
     [] {
       return DefaultSetWith([](ScatterTable& t) {
         for (int i = 0; i < AzimuthRowCount; ++i)
           for (float& azimuth : t.AzimuthQuantiles[i]) azimuth += i % 2 == 0 ? 720.0f : -1080.0f;
       });
     },
     0.0, 0.0},
};

// The p-values of SeedsPerCase traces of one case.
std::vector<double> PValuesOf(const CalibrationCase& c, std::uint64_t firstSeed) {
  korvalin::testing::TemporaryDirectory directory;
  const std::vector<ScatterTable> tables = c.tables();
  korvalin::testing::WriteTableSet(directory.path(), tables);
  const korvalin::testing::LibraryInstance library;
  const ExpectedScatter expected =
      ExpectedScatterAt(tables, DirectionFromAngles(c.theta, c.phi), testing::NormalUp);
  std::vector<double> pValues;
  for (int s = 0; s < SeedsPerCase; ++s) {
    const TracedRays traced = testing::TraceAt(library.scatter(), directory.path(), c.theta, c.phi,
                                               RaysPerSeed, firstSeed + s);
    pValues.push_back(testing::FitOf(traced, expected).pValue);
  }
  return pValues;
}

// The Kolmogorov-Smirnov distance of the p-values from the uniform distribution.
double DistanceFromUniform(std::vector<double> pValues) {
  std::sort(pValues.begin(), pValues.end());
  const double n = static_cast<double>(pValues.size());
  double distance = 0.0;
  for (std::size_t i = 0; i < pValues.size(); ++i)
    distance = std::max({distance, (i + 1) / n - pValues[i], pValues[i] - i / n});
  return distance;
}

TEST(Calibration, PValuesOfASoundLibraryAreUniform) {
  // The cases are traced at once, each with its own seeds and its own instance
  // of the library.
  std::vector<std::future<std::vector<double>>> traced;
  std::uint64_t firstSeed = 1000;
  for (const CalibrationCase& c : Cases) {
    traced.push_back(std::async(std::launch::async, PValuesOf, std::cref(c), firstSeed));
    firstSeed += SeedsPerCase;
  }
  std::vector<double> pValues;
  for (std::size_t i = 0; i < traced.size(); ++i) {
    const CalibrationCase& c = Cases[i];
    const std::vector<double> ofCase = traced[i].get();
    const double smallest = *std::min_element(ofCase.begin(), ofCase.end());
    // 20 uniform p-values all stay above 0.0005 with probability 0.99.
    EXPECT_GT(smallest, 0.0005) << c.name;
    pValues.insert(pValues.end(), ofCase.begin(), ofCase.end());
  }
  // The distance a sample of n uniform values exceeds with probability 0.001: 1.95 / sqrt(n).
  const double n = static_cast<double>(pValues.size());
  EXPECT_LT(DistanceFromUniform(pValues), 1.95 / std::sqrt(n));
  // At significance 0.01 a sound library fails 1% of its traces: of 140, 6 or
  // more fail with probability below 0.001.
  const auto failed =
      std::count_if(pValues.begin(), pValues.end(), [](double p) { return p < Significance; });
  EXPECT_LT(failed, 6);
}

}  // namespace
}  // namespace korvalin::trace
