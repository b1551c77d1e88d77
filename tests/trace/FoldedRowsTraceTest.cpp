// Rows whose entries fall back over a lobe: the library reads each step of a
// row as the arc between its two entries, whichever way it runs, picks one
// whole table per call and one whole row per degree of G, so such a set draws
// exactly the distribution its enumeration gives. Traced at every table of a
// set whose rows all fold (each table alone where an incidence selects it
// alone, the tables of the first polar node each beside the one above it, and
// one incidence between four), and against the same rows sorted, which a
// library that read only rising rows would draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TraceFixtures.h"
#include "common/RayFrame.h"
#include "support/LibraryInstance.h"
#include "support/TemporaryDirectory.h"
#include "support/TestTableSets.h"

namespace korvalin::trace {
namespace {

constexpr std::uint64_t Rays = 100000;
constexpr double ReproducedAbove = 0.001;

// A two-lobed folded row turned by `turn` degrees: entries rise over the first
// lobe (0 to 120) to entry 180, one step bridges the empty arc and the second
// lobe (120 to 300), and the other entries run back down over the second lobe
// to 180.
void FoldRow(float* row, double turn) {
  for (int c = 0; c <= 180; ++c) row[c] = static_cast<float>(turn + 120.0 * c / 180.0);
  for (int c = 181; c < AzimuthQuantileCount; ++c)
    row[c] = static_cast<float>(turn + 300.0 - 120.0 * (c - 181) / 179.0);
}

// The known-model set with every row folded, turned from table to table and row to row.
std::vector<ScatterTable> FoldedSet() {
  std::vector<ScatterTable> tables = testing::KnownModelSet();
  for (std::size_t k = 0; k < tables.size(); ++k)
    for (int i = 0; i < AzimuthRowCount; ++i)
      FoldRow(tables[k].AzimuthQuantiles[i], 7.0 * static_cast<double>(k) + 3.0 * i);
  return tables;
}

struct Incidence {
  double theta, phi;
};

// Every table: the nodes from 5 degrees of incidence each alone (their own
// angles), table 101 alone at normal incidence, tables 102 to 107 each mixed
// with the table above it at 2.5 degrees, and four tables mixed at 12.5 by 37.5.
std::vector<Incidence> EveryTable() {
  std::vector<Incidence> incidences = {{0.0, 0.0}, {12.5, 37.5}};
  for (int b = 1; b <= 7; ++b) {
    const double phi = AzimuthNodeSpacing * (b - 1);
    if (b > 1) incidences.push_back({0.5 * PolarNodeSpacing, phi});
    for (int a = 2; a <= 5; ++a) incidences.push_back({PolarNodeSpacing * (a - 1), phi});
  }
  return incidences;
}

TEST(FoldedRows, EveryTableDrawsWhatItsEnumerationGives) {
  korvalin::testing::TemporaryDirectory directory;
  const std::vector<ScatterTable> tables = FoldedSet();
  korvalin::testing::WriteTableSet(directory.path(), tables);
  const korvalin::testing::LibraryInstance library;
  const std::vector<Incidence> incidences = EveryTable();
  // One level for the whole set: a sound library fails it at 1% of seeds.
  const double level = PerIncidenceSignificance(static_cast<int>(incidences.size()));
  std::uint64_t seed = 21;
  for (const Incidence at : incidences) {
    const TracedRays traced =
        testing::TraceAt(library.scatter(), directory.path(), at.theta, at.phi, Rays, seed++);
    ASSERT_EQ(traced.tally.scattered, Rays);
    const ChiSquareResult fit = testing::FitOf(
        traced,
        ExpectedScatterAt(tables, DirectionFromAngles(at.theta, at.phi), testing::NormalUp));
    EXPECT_GT(fit.pValue, level) << at.theta << " by " << at.phi << ": chi-square " << fit.statistic
                                 << " on " << fit.degreesOfFreedom << " degrees of freedom";
  }
}

// The same rows sorted differ only in the bridging step, which then spans the
// arc alone (120 to 180): 1/360 of the light elsewhere, which the test sees.
TEST(FoldedRows, TheSameRowsSortedAreADifferentDistribution) {
  korvalin::testing::TemporaryDirectory directory;
  const std::vector<ScatterTable> tables = FoldedSet();
  korvalin::testing::WriteTableSet(directory.path(), tables);
  std::vector<ScatterTable> sorted = tables;
  for (ScatterTable& table : sorted)
    for (auto& row : table.AzimuthQuantiles) std::sort(row, row + AzimuthQuantileCount);
  const korvalin::testing::LibraryInstance library;
  const TracedRays traced =
      testing::TraceAt(library.scatter(), directory.path(), 0.0, 0.0, Rays, 5);
  const Direction normal = DirectionFromAngles(0.0, 0.0);
  EXPECT_GT(testing::FitOf(traced, ExpectedScatterAt(tables, normal, testing::NormalUp)).pValue,
            ReproducedAbove);
  EXPECT_LT(testing::FitOf(traced, ExpectedScatterAt(sorted, normal, testing::NormalUp)).pValue,
            Significance);
}

}  // namespace
}  // namespace korvalin::trace
