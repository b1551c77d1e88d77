// The generator sequence, the seed conversion and the transmission clamp.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "host/CallInputs.h"
#include "sampling/UniformDeviate.h"

namespace korvalin {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Infinity = std::numeric_limits<double>::infinity();

// The expected values are the first five rand() results after srand(1) in the Microsoft C runtime.
TEST(RandomGenerator, SeedOneGivesTheWindowsRuntimeSequence) {
  RandomGenerator generator = SeedRandomGenerator(1);
  for (int expected : {41, 18467, 6334, 26500, 19169}) EXPECT_EQ(NextRandom(generator), expected);
}

// Uses the largest 32-bit seed, so the whole seed, not just its low bits, must set the state.
TEST(RandomGenerator, ReseedingRestartsTheSequence) {
  RandomGenerator first = SeedRandomGenerator(4294967295u);
  const int a = NextRandom(first);
  const int b = NextRandom(first);
  RandomGenerator again = SeedRandomGenerator(4294967295u);
  EXPECT_EQ(NextRandom(again), a);
  EXPECT_EQ(NextRandom(again), b);
}

// About a million draws must reach both 0 and RandomMax. UniformDeviate must hit exactly 0.0 and
// 1.0, so its range is closed at both ends.
TEST(RandomGenerator, ValuesCoverZeroTo32767AndDeviatesBothEnds) {
  RandomGenerator generator = SeedRandomGenerator(7);
  int lowest = RandomMax, highest = 0;
  for (int i = 0; i < 1 << 20; ++i) {
    const int value = NextRandom(generator);
    lowest = std::min(lowest, value);
    highest = std::max(highest, value);
  }
  EXPECT_EQ(lowest, 0);
  EXPECT_EQ(highest, RandomMax);
  RandomGenerator ends = SeedRandomGenerator(0);
  double low = 1.0, high = 0.0;
  for (int i = 0; i < 1 << 20; ++i) {
    const double u = UniformDeviate(ends);
    low = std::min(low, u);
    high = std::max(high, u);
  }
  EXPECT_EQ(low, 0.0);
  EXPECT_EQ(high, 1.0);
}

struct SeedCase {
  double slot;
  std::uint32_t seed;
};

// The slot is truncated toward zero, then its low 32 bits are kept. For example, -1 gives 2^32 -
// 1, and -2^33 - 3 gives 2^32 - 3. 2^63 - 1024 keeps 2^32 - 1024. Slots at or beyond 2^63,
// infinities and NaN give 0, and so does -2^63, whose low bits are zero.
TEST(SeedFromSlot, TruncatesTowardZeroAndKeepsLow32Bits) {
  const SeedCase cases[] = {
      {12345.9, 12345u},
      {-1.0, 4294967295u},
      {-0.7, 0u},
      {0.0, 0u},
      {4294967296.0 + 17.5, 17u},  // 2^32 + 17: the high bits are dropped
      {-4294967296.0 * 2.0 - 3.0, 4294967293u},
      {9223372036854774784.0, 4294966272u},  // the largest double below 2^63
      {9223372036854775808.0, 0u},           // 2^63
      {-9223372036854775808.0, 0u},          // -2^63
      {1e300, 0u},
      {Infinity, 0u},
      {-Infinity, 0u},
      {NaN, 0u},
  };
  for (const SeedCase& c : cases) EXPECT_EQ(SeedFromSlot(c.slot), c.seed) << "slot " << c.slot;
}

// A value out of (0, 1] is replaced by 1 rather than by the nearer end, so -0.5, 0, -0.0 and
// 1.0000001 all give 1. Tiny positives such as 1e-300 are kept.
TEST(ClampTransmission, KeepsValuesInZeroExclusiveToOneInclusive) {
  const std::pair<double, double> cases[] = {
      {0.25, 0.25}, {1.0, 1.0},       {1e-300, 1e-300}, {0.0, 1.0},      {-0.0, 1.0},
      {-0.5, 1.0},  {1.0000001, 1.0}, {NaN, 1.0},       {Infinity, 1.0}, {-Infinity, 1.0},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(ClampTransmission(in), out) << "T = " << in;
}

}  // namespace
}  // namespace korvalin
