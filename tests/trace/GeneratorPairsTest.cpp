// The expected distribution against every state of the library's generator:
// successive deviates are not independent, and the model must count each
// pair of draws by the states that produce it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include "TraceFixtures.h"
#include "korvalin/expected/AngleGrid.h"
#include "korvalin/expected/ExpectedScatter.h"
#include "sampling/SampleScatterDirection.h"
#include "sampling/UniformDeviate.h"
#include "support/TestTableSets.h"

namespace korvalin::trace {
namespace {

constexpr int NoRow = -2;     // G outside [0, 86): the run starts again
constexpr int AlongRay = -1;  // G within AlongRayLimit of the ray
constexpr int AlongRayBin = PolarCellCount * AzimuthCellCount;

// Per value k2 of u2: the polar cell of G (or NoRow or AlongRay) and G's row.
struct PolarOfValue {
  int cell;
  int row;
};

std::vector<PolarOfValue> PolarOfEveryValue(const ScatterTable& table) {
  std::vector<PolarOfValue> values(RandomMax + 1, {NoRow, 0});
  const double capSine = CapSineOf(table);
  for (int k = 1; k <= RandomMax; ++k) {
    const double polar =
        PolarAngleAt(100.0 * k / static_cast<double>(RandomMax), table.PolarQuantiles, capSine);
    if (!(polar >= 0.0 && polar < PolarAngleLimit)) continue;
    values[k] = {IsAlongRay(polar) ? AlongRay : PolarCellOf(polar),
                 static_cast<int>(std::floor(polar))};
  }
  return values;
}

// Per value k1 of u1 and row: the azimuth cell of alpha.
std::vector<std::uint16_t> AzimuthCellOfEveryValue(const ScatterTable& table) {
  std::vector<std::uint16_t> cells((RandomMax + 1) * AzimuthRowCount, 0);
  for (int k = 1; k <= RandomMax; ++k)
    for (int row = 0; row < AzimuthRowCount; ++row)
      cells[k * AzimuthRowCount + row] = static_cast<std::uint16_t>(AzimuthCellOf(
          AzimuthAt(360.0 * k / static_cast<double>(RandomMax), table.AzimuthQuantiles[row])));
  return cells;
}

// The inverse of the generator's multiplier mod 2^32 (Newton's iteration).
std::uint32_t InverseMultiplier() {
  std::uint32_t inverse = RandomMultiplier;  // right in 3 bits, doubling each step
  for (int i = 0; i < 5; ++i) inverse *= 2u - RandomMultiplier * inverse;
  return inverse;
}

// How many of the 2^32 states a run starts from end in each cell at normal
// incidence, where every direction with a row leaves above the surface; the
// last bin is along the ray. Each state goes through the library's generator,
// visited in the order of the state after u1, so that k1 changes slowly.
std::vector<std::uint64_t> CountEveryState(const ScatterTable& table) {
  const std::vector<PolarOfValue> polar = PolarOfEveryValue(table);
  const std::vector<std::uint16_t> azimuth = AzimuthCellOfEveryValue(table);
  const std::uint32_t inverse = InverseMultiplier();
  constexpr int Slices = 8;
  constexpr std::uint64_t StatesPerSlice = (std::uint64_t{1} << 32) / Slices;
  std::vector<std::vector<std::uint32_t>> counts(Slices,
                                                 std::vector<std::uint32_t>(AlongRayBin + 1, 0));
  std::vector<std::thread> threads;
  for (int slice = 0; slice < Slices; ++slice)
    threads.emplace_back([&, slice] {
      for (std::uint64_t after = slice * StatesPerSlice; after < (slice + 1) * StatesPerSlice;
           ++after) {
        const std::uint32_t before =
            (static_cast<std::uint32_t>(after) - RandomIncrement) * inverse;
        RandomGenerator generator = SeedRandomGenerator(before);
        const int first = NextRandom(generator);
        const int second = NextRandom(generator);
        const PolarOfValue& p = polar[second];
        if (first == 0 || p.cell == NoRow) continue;
        ++counts[slice][p.cell == AlongRay
                            ? AlongRayBin
                            : p.cell * AzimuthCellCount + azimuth[first * AzimuthRowCount + p.row]];
      }
    });
  for (std::thread& thread : threads) thread.join();
  std::vector<std::uint64_t> total(AlongRayBin + 1, 0);
  for (const std::vector<std::uint32_t>& slice : counts)
    for (int bin = 0; bin <= AlongRayBin; ++bin) total[bin] += slice[bin];
  return total;
}

// A wide cone whose azimuth rows differ: most cells hold a few u1 values of a
// few u2 values, where the states per pair (0 to 10, 4 on average) weigh most.
TEST(GeneratorPairs, ExpectedCellsCountEveryGeneratorState) {
  const ScatterTable table = testing::TopHatTable(80.0, 1.3);
  const std::vector<std::uint64_t> states = CountEveryState(table);
  std::uint64_t accepted = 0;
  for (const std::uint64_t count : states) accepted += count;
  const ExpectedScatter expected = ExpectedScatterAt(korvalin::testing::UniformTableSet(table),
                                                     testing::NormalUp, testing::NormalUp);
  ASSERT_EQ(expected.refusedFraction, 0.0);

  // Probabilities times the states that give a direction: the states per cell, exactly.
  const auto statesOf = [&](double probability) { return std::llround(probability * accepted); };
  int wrongCells = 0;
  for (int p = 0; p < PolarCellCount; ++p)
    for (int q = 0; q < AzimuthCellCount; ++q) {
      const std::uint64_t counted = states[p * AzimuthCellCount + q];
      if (statesOf(expected.scattered.grid.at(p, q)) != static_cast<long long>(counted)) {
        if (++wrongCells <= 5)
          ADD_FAILURE() << "cell (" << p << ", " << q << "): " << counted << " states, model "
                        << expected.scattered.grid.at(p, q) * accepted;
      }
    }
  EXPECT_EQ(wrongCells, 0);
  EXPECT_EQ(statesOf(expected.scattered.alongRay), static_cast<long long>(states[AlongRayBin]));
}

}  // namespace
}  // namespace korvalin::trace
