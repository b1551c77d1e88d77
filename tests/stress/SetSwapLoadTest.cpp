// A set replaced again and again by one process while fresh processes start,
// load the module on it and scatter once at every node: each of them is
// served by one set whole (a load that finds the set's folder gone for a
// moment is refused whole, and a later call loads the set then in place),
// through both ways a make swaps a set in.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "storage/SetRecord.h"
#include "storage/SetReplacement.h"
#include "support/HostDataArray.h"
#include "support/LibraryInstance.h"
#include "support/SmallFileSystem.h"
#include "support/TemporaryDirectory.h"
#include "support/TestTableSets.h"

namespace korvalin {
namespace {

// Every table of the first set scatters by 5 degrees, of the second by 30.
constexpr double FirstSetAngle = 5.0;
constexpr double SecondSetAngle = 30.0;
constexpr int Loads = 250;           // processes that load, per way of swapping
constexpr int LoadersAtOnce = 4;     // processes loading at the same time
constexpr int MaxSeconds = 20;       // per way of swapping, on a slow machine fewer loads
// Between two replacements, as a make spends building its tables: a load, far
// slower under the sanitizers, still finds a set in place long enough to read it.
constexpr auto PauseBetweenReplacements = std::chrono::milliseconds(2);
constexpr int LoadAttempts = 2000;   // calls a process makes until its set loads
constexpr std::size_t WorkBytes = 32 << 20;  // two sets and a leftover

// What one process saw: the exit status of a loader.
enum LoadOutcome : int { FirstSet = 0, SecondSet = 1, Mixed = 2, NeverLoaded = 3, Stray = 4 };

// Which set a scattering angle comes from.
LoadOutcome SetOfAngle(double angle) {
  if (std::abs(angle - FirstSetAngle) < 1e-6) return FirstSet;
  if (std::abs(angle - SecondSetAngle) < 1e-6) return SecondSet;
  return Stray;
}

// A fresh module in this process, called once at each of the 35 nodes (seed 5:
// its first polar draw lies above the first percentile, so the scattered ray
// shows its table's angle exactly). A refused call, before the set has
// loaded, is made again.
LoadOutcome LoadAndScatterAtEveryNode(const std::string& directory) {
  const testing::LibraryInstance library;
  testing::HostDataArray array;
  array.SetDirectory(directory);
  array.SetSeed(5.0);
  bool seen[2] = {false, false};
  for (int row = 0; row < TableCount; ++row) {
    const Direction incident = testing::DirectionFromAngles(
        PolarNodeSpacing * (row / AzimuthNodeCount), AzimuthNodeSpacing * (row % AzimuthNodeCount));
    int result = ResultRefused;
    for (int attempt = 0; attempt < LoadAttempts && result != ResultSuccess; ++attempt) {
      if (attempt > 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
      array.SetIncident(incident);
      result = library.Scatter(array.data());
    }
    if (result != ResultSuccess) return NeverLoaded;
    const LoadOutcome set = SetOfAngle(testing::AngleBetweenDegrees(incident, array.Incident()));
    if (set == Stray) return Stray;
    seen[set] = true;
  }
  if (seen[FirstSet] && seen[SecondSet]) return Mixed;
  return seen[SecondSet] ? SecondSet : FirstSet;
}

// Runs BODY in a child process; its pid.
template <typename Body>
pid_t Spawn(Body body) {
  std::fflush(nullptr);  // nothing buffered here is written twice
  const pid_t child = fork();
  if (child == 0) _exit(body());
  return child;
}

int ExitStatus(pid_t child) {
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

const std::vector<ScatterTable>& SetTables(int set) {
  static const std::vector<ScatterTable> tables[2] = {
      testing::UniformTableSet(testing::FixedAngleTable(FirstSetAngle)),
      testing::UniformTableSet(testing::FixedAngleTable(SecondSetAngle))};
  return tables[set];
}

// What the test and its writer process share.
struct Shared {
  std::atomic<bool> stop{false};  // set by the test once its loads are done
  std::atomic<int> replaced{0};   // sets the writer has swapped in
};

// Writes set 0 or 1 as make does, replacing the set there.
bool WriteSet(const std::string& directory, int set, bool exchange) {
  const std::string record =
      RecordText({{"format", RecordFormat}, {"model", "set " + std::to_string(set)}});
  return WriteTableSetSafely(directory, SetTables(set), record, {true, exchange, {}}).written.ok();
}

TEST(SetSwapLoad, LoadersDuringReplacementsAreServedOneSetWhole) {
  // A tmpfs where the test may mount one, so that the makes' flushes cost nothing.
  const testing::SmallFileSystem memory(WorkBytes);
  const testing::TemporaryDirectory disk;
  const std::string directory = memory.mounted() ? memory.path() : disk.path();
  const struct {
    const char* name;
    bool exchange;
  } ways[] = {{"swapped in one step", true}, {"swapped in two renames", false}};
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    ASSERT_TRUE(WriteSet(directory, 0, way.exchange));
    // Shared with the writer: the parent's word to stop, and the sets it has swapped in.
    void* shared = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    auto* state = new (shared) Shared{};
    const pid_t writer = Spawn([&] {
      int failed = 0;
      for (int i = 1; !state->stop.load(); ++i) {
        failed += !WriteSet(directory, i % 2, way.exchange);
        ++state->replaced;
        std::this_thread::sleep_for(PauseBetweenReplacements);
      }
      return failed > 0;
    });
    std::map<int, int> outcomes;  // exit status of a loader, and how many had it
    std::vector<pid_t> loaders;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(MaxSeconds);
    for (int started = 0; started < Loads && std::chrono::steady_clock::now() < deadline;) {
      while (loaders.size() < LoadersAtOnce && started < Loads) {
        loaders.push_back(Spawn([&] { return LoadAndScatterAtEveryNode(directory); }));
        ++started;
      }
      ++outcomes[ExitStatus(loaders.front())];
      loaders.erase(loaders.begin());
    }
    for (const pid_t loader : loaders) ++outcomes[ExitStatus(loader)];
    state->stop = true;
    const int writerFailed = ExitStatus(writer);
    const int replaced = state->replaced.load();
    munmap(shared, sizeof(Shared));
    EXPECT_EQ(writerFailed, 0) << "replacements that failed";
    EXPECT_GT(replaced, 20) << "sets swapped in while the loads ran";
    EXPECT_EQ(outcomes[Mixed], 0) << "processes served by two sets at once";
    EXPECT_EQ(outcomes[NeverLoaded], 0);
    EXPECT_EQ(outcomes[Stray], 0);
    EXPECT_EQ(outcomes[-1], 0) << "loaders that did not exit";
    // Both sets served whole, many times: the loads did run across the swaps.
    EXPECT_GT(outcomes[FirstSet], 5);
    EXPECT_GT(outcomes[SecondSet], 5);
    std::string tally;
    for (const auto& [status, count] : outcomes)
      tally += " " + std::to_string(status) + ":" + std::to_string(count);
    RecordProperty("outcomes", tally);
    std::printf("%s: %d sets swapped in; loads by outcome (0 first set, 1 second, 2 mixed):%s\n",
                way.name, replaced, tally.c_str());
  }
}

}  // namespace
}  // namespace korvalin
