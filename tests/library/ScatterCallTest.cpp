// Whole scattering calls through the built module, as the host makes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <vector>

#include "CallDataArray.h"
#include "support/HostDataArray.h"
#include "support/LibraryInstance.h"
#include "support/TemporaryDirectory.h"
#include "support/TestTableSets.h"

namespace korvalin {
namespace {

using testing::AngleBetweenDegrees;
using testing::DirectionFromAngles;
using testing::HostDataArray;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Infinity = std::numeric_limits<double>::infinity();

// Seeds spread over the whole 32-bit range.
double SpreadSeed(int i) { return static_cast<double>((i * 2654435761u) & 0xFFFFFFFFu); }

// A table set written once per suite, each table named by its polar angle.
class ScatterCall : public ::testing::Test {
 protected:
  // Runs once before the suite's first test; all tests share this directory through the static
  // pointer.
  static void SetUpTestSuite() {
    distinct_ = std::make_unique<testing::TemporaryDirectory>();
    testing::WriteTableSet(distinct_->path(), testing::DistinctTableSet());
  }
  // Releases the shared directory after the suite's last test.
  static void TearDownTestSuite() { distinct_.reset(); }

  // A data array for the distinct set with the given incidence and seed.
  static HostDataArray Call(const Direction& incident, double seed) {
    // Normal and transmission slots keep the HostDataArray defaults.
    HostDataArray array;
    array.SetDirectory(distinct_->path());
    array.SetIncident(incident);
    array.SetSeed(seed);
    return array;
  }

  // The table number whose polar angle the scattered ray shows, or 0 for a
  // draw from below the first percentile, which lands between table angles.
  static int TableOfScatter(const Direction& incident, const Direction& scattered) {
    // In the distinct set each table has its own polar angle, so the angle between incident and
    // scattered rays identifies the table that served.
    const double angle = AngleBetweenDegrees(incident, scattered);
    for (int row = 0; row < TableCount; ++row) {
      // Tolerance of 1e-6 degrees: a cap draw from below the first percentile lies between table
      // angles and matches no row.
      if (std::fabs(angle - testing::DistinctPolarAngle(row)) < 1e-6) return TableNumberOfRow(row);
    }
    return 0;
  }

  // A fixture member, so each test gets its own library instance while the table directory is
  // shared.
  testing::LibraryInstance library_;
  static std::unique_ptr<testing::TemporaryDirectory> distinct_;
};

std::unique_ptr<testing::TemporaryDirectory> ScatterCall::distinct_;

struct SlotCase {
  const char* what;
  Direction incident;
  Direction normal;
  // When false the directory slot names a subdirectory that does not exist.
  bool validDirectory;
  int result;
};

TEST_F(ScatterCall, WritesOnlyDirectionTransmissionAndUnitSlots) {
  const Direction oblique = DirectionFromAngles(7.0, 40.0);
  // Each refusal case breaks one input: a normal tilted just past the accepted z, a non-finite
  // component, an incidence beyond the grid, or a missing directory.
  const SlotCase cases[] = {
      {"success", oblique, {0, 0, 1}, true, 0},
      {"normal z below 0.9999999", oblique, {0, 0.00047, 0.99999989}, true, -1},
      {"normal z not a number", oblique, {0, 0, NaN}, true, -1},
      {"normal x infinite", oblique, {Infinity, 0, 1}, true, -1},
      {"incidence 30 deg", DirectionFromAngles(30.0, 10.0), {0, 0, 1}, true, -1},
      {"incident l not a number", {NaN, 0, 1}, {0, 0, 1}, true, -1},
      {"incident n infinite", {0, 0, Infinity}, {0, 0, 1}, true, -1},
      {"table directory missing", oblique, {0, 0, 1}, false, -1},
  };
  for (const SlotCase& c : cases) {
    // A fresh instance per case, so nothing loaded for an earlier case can serve this one.
    const testing::LibraryInstance library;
    HostDataArray array;
    // Distinct values -1000, -1000.5, -1001, ... so any slot the call writes differs from its copy
    // in before.
    for (std::size_t i = 0; i < array.slots.size(); ++i) array.slots[i] = -1000.0 - i * 0.5;
    // Fills the directory bytes with 'x' first, so the bytes the path does not cover hold a known
    // value.
    std::memset(DirectoryTextBytes(array.data()), 'x', TableDirectoryBytes);
    array.SetDirectory(c.validDirectory ? distinct_->path() : distinct_->path() + "/absent");
    array.SetIncident(c.incident);
    array.SetNormal(c.normal);
    array.SetSeed(42.0);
    array.SetTransmission(0.25);
    const HostDataArray before = array;

    EXPECT_EQ(library.Scatter(array.data()), c.result) << c.what;
    for (std::size_t i = 0; i < array.slots.size(); ++i) {
      // Slots 4 to 6 take the scattered direction in place of the incident one; slots 10 and 12
      // are the transmission and unit outputs. Every other slot must keep its exact bits.
      const bool output = (i >= 4 && i <= 6) || i == 10 || i == 12;
      if (output) continue;
      EXPECT_EQ(std::memcmp(&array.slots[i], &before.slots[i], sizeof(double)), 0)
          << c.what << ": slot " << i;
    }
    // Both are written on refusal as well as on success.
    EXPECT_EQ(array.slots[UnitOutputSlot], 1.0) << c.what;
    EXPECT_EQ(array.slots[TransmissionOutputSlot], 0.25) << c.what;
    if (c.result != 0) {
      // A refused call leaves the incident direction as it was.
      EXPECT_EQ(std::memcmp(&array.slots[4], &before.slots[4], 3 * sizeof(double)), 0) << c.what;
    } else {
      const Direction d = array.Incident();
      // A served direction must be unit length.
      EXPECT_NEAR(d.l * d.l + d.m * d.m + d.n * d.n, 1.0, 1e-12) << c.what;
    }
  }
}

TEST_F(ScatterCall, EveryNodeReadsItsOwnTable) {
  for (int row = 0; row < TableCount; ++row) {
    // Row to node: for example row = AzimuthNodeCount + 2 gives polar node 2, azimuth node 3.
    const int a = row / AzimuthNodeCount + 1;
    const int b = row % AzimuthNodeCount + 1;
    // Just above the node, so that neither step to a neighbour can be drawn.
    const double theta = a == 1 ? (b == 1 ? 0.0 : 0.0011) : 5.0 * (a - 1) + 1e-6;
    // At the last azimuth node, 90 degrees, l is set to exactly 0, since 90 + 1e-6 degrees would
    // make l negative and be folded back.
    const Direction incident = b == AzimuthNodeCount
                                   ? Direction{0.0, std::sin(theta * Deg), std::cos(theta * Deg)}
                                   : DirectionFromAngles(theta, 15.0 * (b - 1) + 1e-6);
    int exact = 0;
    for (int i = 0; i < 20; ++i) {
      HostDataArray array = Call(incident, SpreadSeed(i));
      ASSERT_EQ(library_.Scatter(array.data()), 0) << "node " << a << "," << b;
      const int table = TableOfScatter(incident, array.Incident());
      const double angle = AngleBetweenDegrees(incident, array.Incident());
      // No scattered angle exceeds the node table's own angle: cap draws only land below it.
      EXPECT_LE(angle, testing::DistinctPolarAngle(row) + 1e-6) << "node " << a << "," << b;
      exact += table == TableNumberOfNode(a, b);
    }
    // The remaining calls may be cap draws, which TableOfScatter reports as 0.
    EXPECT_GE(exact, 15) << "node " << a << "," << b;
  }
}

TEST_F(ScatterCall, ChoosesTheFourNeighboursWithBilinearWeights) {
  // theta = 7, phi = 40: f_theta = 0.4 and f_phi = 2/3 between nodes (2,3) and (3,4).
  const Direction incident = DirectionFromAngles(7.0, 40.0);
  std::map<int, int> counts;
  int classified = 0;
  const int calls = 20000;
  for (int i = 0; i < calls; ++i) {
    HostDataArray array = Call(incident, SpreadSeed(i));
    ASSERT_EQ(library_.Scatter(array.data()), 0);
    const int table = TableOfScatter(incident, array.Incident());
    if (table == 0) continue;
    ++counts[table];
    ++classified;
  }
  // About 1% of draws (327 of 32767 generator values) fall below the first percentile and stay
  // unclassified, so 97% leaves a margin.
  EXPECT_GT(classified, calls * 0.97);
  const std::map<int, double> weights = {
      {203, 0.6 / 3.0}, {303, 0.4 / 3.0}, {204, 0.6 * 2.0 / 3.0}, {304, 0.4 * 2.0 / 3.0}};
  // Only the four neighbouring tables may appear.
  for (const auto& [table, count] : counts) EXPECT_EQ(weights.count(table), 1u) << table;
  for (const auto& [table, weight] : weights)
    EXPECT_NEAR(counts[table] / static_cast<double>(classified), weight, 0.015) << table;
}

// The first `count` values of the generator seeded with `seed`, replayed here:
// state = state * 214013 + 2531011, value = bits 16 to 30.
std::vector<int> GeneratorValues(std::uint32_t seed, int count) {
  std::vector<int> values;
  for (int k = 0; k < count; ++k) {
    // Unsigned arithmetic wraps modulo 2^32, as the generator does.
    seed = seed * 214013u + 2531011u;
    // Fifteen bits, so each value lies from 0 to 32767.
    values.push_back(static_cast<int>((seed >> 16) & 0x7FFF));
  }
  return values;
}

TEST_F(ScatterCall, DrawsRThenTAndRedrawsZeroDeviates) {
  // theta = 7, phi = 40: r < 0.4 steps to polar node 3, t < 2/3 to azimuth node 4.
  // The seeds were found by replaying the generator over seeds 1, 2, 3, ...;
  // `values` are their first three generator values, checked below. Swapping r
  // and t, or taking a zero deviate as it is, picks another table.
  const struct {
    const char* what;
    std::uint32_t seed;
    std::vector<int> values;
    int table;
  } cases[] = {
      {"r below f_theta, t above f_phi", 2, {45, 29216}, 303},
      {"r above f_theta, t below f_phi", 4003, {13110, 9206}, 204},
      {"r first 0, then above f_theta; t above f_phi", 100332, {0, 21949, 25225}, 203},
      {"r above f_theta; t first 0, then above f_phi", 358763, {24727, 0, 30168}, 203},
  };
  const Direction incident = DirectionFromAngles(7.0, 40.0);
  for (const auto& c : cases) {
    // Five values cover the up to three used for r and t and the draws that follow.
    const std::vector<int> values = GeneratorValues(c.seed, 5);
    ASSERT_TRUE(std::equal(c.values.begin(), c.values.end(), values.begin())) << c.what;
    // The first draw after r and t lies above the first percentile (E >= 1).
    ASSERT_GE(values[c.values.size() + 1], 328) << c.what;
    // The uint32_t seed converts to the double seed slot exactly.
    HostDataArray array = Call(incident, c.seed);
    ASSERT_EQ(library_.Scatter(array.data()), 0) << c.what;
    EXPECT_EQ(TableOfScatter(incident, array.Incident()), c.table) << c.what;
  }
}

TEST_F(ScatterCall, RefusesIncidenceBeyondTheGrid) {
  const struct {
    const char* what;
    Direction incident;
    double low, high;  // accepted range of the refused fraction
  } cases[] = {
      {"20 deg", Direction{0.0, std::sin(20.0 * Deg), std::cos(20.0 * Deg)}, 0.0, 0.0},
      {"22.5 deg", DirectionFromAngles(22.5, 30.0), 0.46, 0.54},
      {"24.9 deg", DirectionFromAngles(24.9, 80.0), 0.96, 0.995},
      {"25.2 deg", DirectionFromAngles(25.2, 80.0), 1.0, 1.0},
      {"30 deg", DirectionFromAngles(30.0, 30.0), 1.0, 1.0},
      {"along the surface", {1.0, 0.0, 0.0}, 1.0, 1.0},
      {"toward -z", {0.0, 0.0, -1.0}, 1.0, 1.0},
  };
  for (const auto& c : cases) {
    int refused = 0;
    const int calls = 2000;
    for (int i = 0; i < calls; ++i) {
      HostDataArray array = Call(c.incident, SpreadSeed(i));
      const int result = library_.Scatter(array.data());
      refused += result == -1;
      if (result == 0) {
        // A served call beyond 20 degrees must come from polar node 5 or be a cap draw.
        EXPECT_EQ(TableOfScatter(c.incident, array.Incident()) / 100 % 10 == 5 ||
                      TableOfScatter(c.incident, array.Incident()) == 0,
                  true)
            << c.what << ": above 20 deg only the 5xx tables serve";
      }
    }
    const double fraction = refused / static_cast<double>(calls);
    EXPECT_GE(fraction, c.low) << c.what;
    EXPECT_LE(fraction, c.high) << c.what;
  }
}

TEST_F(ScatterCall, NormalIncidenceFrameTiltsTowardMinusXAtAzimuthZero) {
  const struct {
    double azimuth;
    Direction expected;  // at G = 10 deg
  } cases[] = {
      {0.0, {-std::sin(10.0 * Deg), 0.0, std::cos(10.0 * Deg)}},
      {90.0, {0.0, std::sin(10.0 * Deg), std::cos(10.0 * Deg)}},
  };
  for (const auto& c : cases) {
    testing::TemporaryDirectory directory;
    // Every table holds the same fixed angle and azimuth, so whichever node serves, the full draw
    // lands on the expected direction.
    testing::WriteTableSet(directory.path(),
                           testing::UniformTableSet(testing::FixedAngleTable(10.0, c.azimuth)));
    const testing::LibraryInstance library;
    int atTen = 0;
    for (int i = 0; i < 200; ++i) {
      // The incident slots are not set, so the array's default incidence is used.
      HostDataArray array;
      array.SetDirectory(directory.path());
      array.SetSeed(SpreadSeed(i));
      ASSERT_EQ(library.Scatter(array.data()), 0);
      const Direction d = array.Incident();
      // n equal to cos 10 degrees means the full angle was drawn; otherwise it was a cap draw.
      if (std::fabs(d.n - c.expected.n) < 1e-15) {
        ++atTen;
        EXPECT_NEAR(d.l, c.expected.l, 1e-15) << c.azimuth;
        EXPECT_NEAR(d.m, c.expected.m, 1e-15) << c.azimuth;
      } else {  // below the first percentile: same azimuth, smaller angle
        EXPECT_GT(d.n, c.expected.n) << c.azimuth;
        // A cap draw keeps the azimuth: at 0 degrees m stays 0, at 90 degrees l stays 0.
        EXPECT_NEAR(c.azimuth == 0.0 ? d.m : d.l, 0.0, 1e-15) << c.azimuth;
      }
    }
    // Cap draws are about 1% of calls, so at least 190 of 200 must reach 10 degrees.
    EXPECT_GE(atTen, 190) << c.azimuth;
  }
}

TEST_F(ScatterCall, MirroredIncidenceGivesTheMirroredDirection) {
  testing::TemporaryDirectory directory;
  testing::WriteTableSet(directory.path(),
                         testing::UniformTableSet(testing::FixedAngleTable(25.0)));
  const struct {
    const char* what;
    double sl, sm;
  } mirrors[] = {{"l < 0", -1, 1}, {"m < 0", 1, -1}, {"both < 0", -1, -1}};
  for (const double theta : {3.0, 12.0}) {
    const Direction k = DirectionFromAngles(theta, 35.0);
    for (const auto& mirror : mirrors) {
      for (int i = 0; i < 100; ++i) {
        HostDataArray original;
        original.SetDirectory(directory.path());
        original.SetIncident(k);
        original.SetSeed(SpreadSeed(i));
        HostDataArray mirrored = original;
        // Only the signs of l and m change; the seed and everything else are the same.
        mirrored.SetIncident({mirror.sl * k.l, mirror.sm * k.m, k.n});
        ASSERT_EQ(library_.Scatter(original.data()), 0);
        ASSERT_EQ(library_.Scatter(mirrored.data()), 0);
        const Direction d = original.Incident();
        const Direction e = mirrored.Incident();
        // Exact equality: the mirrored call must give the same bits with the signs flipped.
        EXPECT_EQ(e.l, mirror.sl * d.l) << mirror.what << " theta " << theta;
        EXPECT_EQ(e.m, mirror.sm * d.m) << mirror.what << " theta " << theta;
        EXPECT_EQ(e.n, d.n) << mirror.what << " theta " << theta;
      }
    }
  }
}

TEST_F(ScatterCall, SameSeedAndInputGiveTheSameBitsWhateverCameBetween) {
  const Direction incident = DirectionFromAngles(13.0, 71.0);
  HostDataArray first = Call(incident, 777.0);
  ASSERT_EQ(library_.Scatter(first.data()), 0);
  for (int i = 0; i < 50; ++i) {  // other tables, other seeds, a refusal
    // Angles from 0 to 24.5 degrees and azimuths from 0 to 343, so later calls may be refused;
    // results are ignored.
    HostDataArray other = Call(DirectionFromAngles(i * 0.5, i * 7.0), SpreadSeed(i));
    library_.Scatter(other.data());
  }
  HostDataArray second = Call(incident, 777.0);
  ASSERT_EQ(library_.Scatter(second.data()), 0);
  // The second call must repeat the first bit for bit, so no state carried between calls may
  // affect a result.
  EXPECT_EQ(std::memcmp(first.data(), second.data(), sizeof first.slots), 0);
  HostDataArray otherSeed = Call(incident, 778.0);
  ASSERT_EQ(library_.Scatter(otherSeed.data()), 0);
  // A neighbouring seed must give a different direction.
  EXPECT_NE(std::memcmp(&first.slots[4], &otherSeed.slots[4], 3 * sizeof(double)), 0);
}

TEST_F(ScatterCall, DirectionsJustOffTheUnitSphereAreServed) {
  const struct {
    const char* what;
    Direction incident;
    Direction twin;  // the same call must give the same direction
  } cases[] = {
      {"n one ulp above 1", {0.0, 0.0, std::nextafter(1.0, 2.0)}, {0.0, 0.0, 1.0}},
      {"signed zeros, not unit length", {-0.0, -0.0, 0.9999}, {0.0, 0.0, 0.9999}},
  };
  for (const auto& c : cases) {
    for (int i = 0; i < 50; ++i) {
      HostDataArray array = Call(c.incident, SpreadSeed(i));
      HostDataArray twin = Call(c.twin, SpreadSeed(i));
      ASSERT_EQ(library_.Scatter(array.data()), 0) << c.what;
      ASSERT_EQ(library_.Scatter(twin.data()), 0) << c.what;
      // Both scatters are classified against the twin's direction, so they must show the same
      // table.
      EXPECT_EQ(TableOfScatter(c.twin, array.Incident()), TableOfScatter(c.twin, twin.Incident()))
          << c.what;
      // The n components agree to 1e-12, not bit for bit.
      EXPECT_NEAR(array.Incident().n, twin.Incident().n, 1e-12) << c.what;
    }
  }
}

TEST_F(ScatterCall, DownwardNormalAcceptsOnlyDirectionsBelowTheSurface) {
  testing::TemporaryDirectory directory;
  // With 80-degree tables and a ray 20 degrees off +z, only some azimuths give a direction with n
  // at or below 0.
  testing::WriteTableSet(directory.path(),
                         testing::UniformTableSet(testing::FixedAngleTable(80.0)));
  const testing::LibraryInstance library;
  int served = 0;
  for (int i = 0; i < 500; ++i) {
    HostDataArray array;
    array.SetDirectory(directory.path());
    array.SetNormal({0.0, 0.0, -1.0});
    array.SetIncident(DirectionFromAngles(20.0, 0.0));
    array.SetSeed(SpreadSeed(i));
    // Calls that find no direction below the surface are refused and skipped; over 100 of 500 must
    // still be served.
    if (library.Scatter(array.data()) != 0) continue;
    ++served;
    EXPECT_LE(array.Incident().n, 0.0);
  }
  EXPECT_GT(served, 100);
}

TEST_F(ScatterCall, NoDirectionOnTheNormalsSideEndsInRefusalNotAHang) {
  // Normal -z and a ray toward +z: every built direction has n' = cos G > 0.
  const Direction incident{0.0, 0.0, 1.0};
  for (int i = 0; i < 5; ++i) {
    HostDataArray array = Call(incident, SpreadSeed(i));
    array.SetNormal({0.0, 0.0, -1.0});
    // Each call must return -1 and leave the incident direction unchanged.
    EXPECT_EQ(library_.Scatter(array.data()), -1);
    EXPECT_EQ(array.Incident().l, 0.0);
    EXPECT_EQ(array.Incident().m, 0.0);
    EXPECT_EQ(array.Incident().n, 1.0);
  }
}

}  // namespace
}  // namespace korvalin
