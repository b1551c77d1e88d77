// Eight threads calling a freshly loaded module at once, from its very first
// call: every result is the one the same call gets alone, the table set is
// read from disk once, and no call is ever served from a partly loaded set.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TableFileOpens.h"
#include "support/HostDataArray.h"
#include "support/LibraryInstance.h"
#include "support/TemporaryDirectory.h"
#include "support/TestTableSets.h"
#include "storage/TableSetFiles.h"

namespace korvalin {
namespace {

using testing::HostDataArray;

constexpr int ThreadCount = 8;

// What one call leaves: its result and slots 4 to 6.
struct CallOutcome {
  std::int32_t result;
  Direction direction;
};

// Same result and the same bits in slots 4 to 6.
bool SameOutcome(const CallOutcome& a, const CallOutcome& b) {
  return a.result == b.result && std::memcmp(&a.direction, &b.direction, sizeof a.direction) == 0;
}

std::string Describe(const CallOutcome& outcome) {
  std::ostringstream text;
  text.precision(17);
  text << outcome.result << " (" << outcome.direction.l << ", " << outcome.direction.m << ", "
       << outcome.direction.n << ")";
  return text.str();
}

// Value `index` of the well-mixed 64-bit stream `stream` (SplitMix64).
std::uint64_t StreamBits(std::uint64_t stream, std::uint64_t index) {
  std::uint64_t z = (stream << 32 | index) * 0x9E3779B97F4A7C15u + 0x9E3779B97F4A7C15u;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

// A value in [0, 1) from 53 bits.
double Fraction(std::uint64_t bits) { return static_cast<double>(bits >> 11) * 0x1p-53; }

struct CallInput {
  double seed;
  Direction incident;
};

// Call `index` of a thread's own stream: a seed anywhere within +-2^40, in
// quarters (negative seeds keep their low 32 bits), and an incidence 0 to 40
// degrees from +z at any azimuth: over the grid, across the band from 20 to 25
// degrees refused in part, and beyond it, refused.
CallInput StreamCall(int thread, int index) {
  const std::int64_t seedBits = static_cast<std::int64_t>(StreamBits(3 * thread, index));
  const double seed = static_cast<double>(seedBits >> 22) * 0.25;
  const double theta = 40.0 * Fraction(StreamBits(3 * thread + 1, index));
  const double phi = 360.0 * Fraction(StreamBits(3 * thread + 2, index));
  return {seed, testing::DirectionFromAngles(theta, phi)};
}

// One call with the array's directory text and normal (0, 0, 1).
CallOutcome MakeCall(const testing::LibraryInstance& library, HostDataArray& array,
                     const CallInput& input) {
  array.SetSeed(input.seed);
  array.SetIncident(input.incident);
  const std::int32_t result = library.Scatter(array.data());
  return {result, array.Incident()};
}

// Holds every thread at the start until all have arrived, then lets all go at once.
class StartLine {
 public:
  explicit StartLine(int threads) : waiting_(threads) {}
  void ArriveAndWait() {
    --waiting_;
    while (waiting_.load() > 0) std::this_thread::yield();
  }

 private:
  std::atomic<int> waiting_;
};

// Runs body(thread) on ThreadCount threads released together, and joins them.
template <typename Body>
void RunTogether(Body body) {
  StartLine start(ThreadCount);
  std::vector<std::thread> threads;
  for (int t = 0; t < ThreadCount; ++t) {
    threads.emplace_back([&, t] {
      start.ArriveAndWait();
      body(t);
    });
  }
  for (std::thread& thread : threads) thread.join();
}

TEST(ConcurrentCalls, MillionCallsMatchTheSameCallsMadeAloneAndReadTheSetOnce) {
  testing::TemporaryDirectory directory;
  testing::WriteTableSet(directory.path(), testing::DistinctTableSet());
  constexpr int CallsPerThread = 125000;

  // A fresh instance: the first call of every thread races the others to the load.
  std::vector<std::vector<CallOutcome>> together(ThreadCount,
                                                 std::vector<CallOutcome>(CallsPerThread));
  int opens = 0;
  {
    const testing::TableFileOpens tableOpens(directory.path());
    const testing::LibraryInstance library;
    RunTogether([&](int t) {
      HostDataArray array;
      array.SetDirectory(directory.path());
      for (int i = 0; i < CallsPerThread; ++i)
        together[t][i] = MakeCall(library, array, StreamCall(t, i));
    });
    opens = tableOpens.count();
  }
  EXPECT_EQ(opens, TableCount) << "each table file is opened once";

  // The same calls, one at a time on one thread, on an instance of their own.
  const testing::LibraryInstance library;
  HostDataArray array;
  array.SetDirectory(directory.path());
  long mismatches = 0;
  long served = 0;
  for (int t = 0; t < ThreadCount; ++t) {
    for (int i = 0; i < CallsPerThread; ++i) {
      const CallOutcome alone = MakeCall(library, array, StreamCall(t, i));
      served += alone.result == 0;
      if (SameOutcome(together[t][i], alone)) continue;
      if (mismatches++ == 0)
        ADD_FAILURE() << "thread " << t << " call " << i << ": " << Describe(together[t][i])
                      << " together, " << Describe(alone) << " alone";
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_GT(served, 0);
  EXPECT_LT(served, static_cast<long>(ThreadCount) * CallsPerThread);
}

TEST(ConcurrentCalls, RacingLoadsOfADefectiveAndASoundSetNeverServeAPartlyLoadedSet) {
  // The defective set scatters by 10 degrees; its last table file is one byte
  // short, so its load fails only after filling the rest of the store.
  constexpr double DefectiveAngle = 10.0;
  constexpr double SoundAngle = 15.0;
  testing::TemporaryDirectory defective;
  testing::TemporaryDirectory sound;
  testing::WriteTableSet(defective.path(),
                         testing::UniformTableSet(testing::FixedAngleTable(DefectiveAngle)));
  std::filesystem::resize_file(*TableFilePath(defective.path(), MaxTableNumber),
                               TableFileBytes - 1);
  testing::WriteTableSet(sound.path(),
                         testing::UniformTableSet(testing::FixedAngleTable(SoundAngle)));
  constexpr int Rounds = 20;
  constexpr int CallsPerThread = 200;
  const Direction incident{0.0, 0.0, 1.0};

  for (int round = 0; round < Rounds; ++round) {
    // Even threads name the defective set, odd threads the sound one.
    std::vector<std::vector<CallOutcome>> outcomes(ThreadCount,
                                                   std::vector<CallOutcome>(CallsPerThread));
    const testing::TableFileOpens soundOpens(sound.path());
    const testing::LibraryInstance library;
    RunTogether([&](int t) {
      HostDataArray array;
      array.SetDirectory(t % 2 == 0 ? defective.path() : sound.path());
      // Seed 5: its first polar draw lies above the first percentile, so the
      // scattered ray shows the table's angle exactly.
      for (int i = 0; i < CallsPerThread; ++i)
        outcomes[t][i] = MakeCall(library, array, {5.0, incident});
    });
    ASSERT_EQ(soundOpens.count(), TableCount) << "round " << round;

    for (int t = 0; t < ThreadCount; ++t) {
      bool loaded = false;  // once a thread is served, the set stays loaded for it
      for (int i = 0; i < CallsPerThread; ++i) {
        const CallOutcome& outcome = outcomes[t][i];
        const std::string where = "round " + std::to_string(round) + " thread " +
                                  std::to_string(t) + " call " + std::to_string(i) + ": " +
                                  Describe(outcome);
        if (outcome.result == 0) {
          loaded = true;
          ASSERT_NEAR(testing::AngleBetweenDegrees(incident, outcome.direction), SoundAngle, 1e-9)
              << where;
        } else {
          ASSERT_TRUE(t % 2 == 0 && !loaded) << where;
          ASSERT_EQ(std::memcmp(&outcome.direction, &incident, sizeof incident), 0) << where;
        }
      }
    }
  }
}

}  // namespace
}  // namespace korvalin
