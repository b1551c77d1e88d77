// A set replaced again and again, as `tables make --replace` replaces it,
// while the tools read it: every read of the shared reader holds one folder,
// so it shows one set whole or knows it was cut short; and show, check,
// fidelity and trace each see one set whole, its record with it, through
// both ways a make swaps a set in.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "SetSwapper.h"
#include "storage/SetRecord.h"
#include "storage/SetSnapshot.h"
#include "support/CommandRun.h"
#include "support/LibraryInstance.h"
#include "support/SmallFileSystem.h"
#include "support/TemporaryDirectory.h"
#include "support/TestTableSets.h"

namespace korvalin {
namespace {

using Json = nlohmann::json;

constexpr std::size_t WorkBytes = 32 << 20;  // two sets and a leftover
// Between two replacements, as a make spends building its tables: a read (a
// command's, far slower) still finds a set in place long enough to finish.
constexpr int ReadPauseMilliseconds = 20;
constexpr int CommandPauseMilliseconds = 100;
constexpr int FolderReads = 400;             // single reads of the folder, per way, at least
constexpr int WholeReadsOfEachSet = 5;       // and until each set was read whole this often
constexpr auto MaxReadTime = std::chrono::seconds(60);  // per way, on a slow machine
constexpr int SnapshotReads = 100;           // whole snapshots, per way
constexpr int CommandRuns = 8;               // of each command, per way

struct Way {
  const char* name;
  bool exchange;
};
constexpr Way Ways[] = {{"swapped in one step", true}, {"swapped in two renames", false}};

// Two sets that differ in every table: the varied set, and the same with every
// polar angle halved.
const std::vector<ScatterTable> (&Sets())[2] {
  static const std::vector<ScatterTable> sets[2] = {testing::VariedTableSet(), [] {
    std::vector<ScatterTable> halved = testing::VariedTableSet();
    for (ScatterTable& table : halved)
      for (double& angle : table.PolarQuantiles) angle *= 0.5;
    return halved;
  }()};
  return sets;
}

// The set, 0 or 1, a snapshot holds whole with its record; -1 for any other.
int SetOfSnapshot(const SetSnapshot& snapshot) {
  const std::string model = RecordValue(snapshot.record.reading.entries, "model");
  for (int set = 0; set < 2; ++set) {
    bool whole = model == testing::SwappedSetModel(set) && snapshot.entries.size() == TableCount;
    for (int row = 0; whole && row < TableCount; ++row)
      whole = snapshot.entries[row].read &&
              std::memcmp(&snapshot.entries[row].table, &Sets()[set][row], TableFileBytes) == 0;
    if (whole) return set;
  }
  return -1;
}

// Whether every table read, and the record if read, come from one of the two sets.
bool ReadPartsFromOneSet(const SetSnapshot& snapshot) {
  bool from[2] = {false, false};
  const std::string model = RecordValue(snapshot.record.reading.entries, "model");
  for (int set = 0; set < 2; ++set) from[set] = model == testing::SwappedSetModel(set);
  for (int row = 0; row < static_cast<int>(snapshot.entries.size()); ++row) {
    const TableEntry& entry = snapshot.entries[row];
    if (!entry.read) continue;
    bool known = false;
    for (int set = 0; set < 2; ++set)
      if (std::memcmp(&entry.table, &Sets()[set][row], TableFileBytes) == 0) known = from[set] = true;
    if (!known) return false;
  }
  return !(from[0] && from[1]);
}

// The folder the sets are swapped in: on a tmpfs where the test may mount one,
// so that the makes' flushes cost nothing.
class SwapFolder {
 public:
  SwapFolder() : memory_(WorkBytes) {}
  const std::string& path() const { return memory_.mounted() ? memory_.path() : disk_.path(); }

 private:
  testing::SmallFileSystem memory_;
  testing::TemporaryDirectory disk_;
};

TEST(SetSwapRead, EachReadOfTheSharedReaderHoldsOneFolder) {
  const SwapFolder folder;
  for (const Way& way : Ways) {
    SCOPED_TRACE(way.name);
    ASSERT_TRUE(testing::WriteSwappedSet(folder.path(), Sets()[0], 0, way.exchange));
    testing::SetSwapper swapper(folder.path(), Sets(), way.exchange, ReadPauseMilliseconds);
    int whole[2] = {0, 0};
    int cutShort = 0;   // reads that lost files as the old set was removed, and knew it
    int mixed = 0;      // reads that mixed two sets, or lost files and did not know it
    const auto deadline = std::chrono::steady_clock::now() + MaxReadTime;
    const auto moreReads = [&](int done) {
      const bool enough = done >= FolderReads && whole[0] >= WholeReadsOfEachSet &&
                          whole[1] >= WholeReadsOfEachSet;
      return !enough && std::chrono::steady_clock::now() < deadline;
    };
    for (int i = 0; moreReads(i); ++i) {
      const FolderReading reading = ReadSetFolderOnce(folder.path());
      if (!reading.openError.empty()) continue;  // between the two renames of a swap
      const int set = SetOfSnapshot(reading.snapshot);
      if (set >= 0) {
        ++whole[set];
        continue;
      }
      // Cut short: files (or the record) gone as the old set was removed, noticed;
      // and what was read comes from one set.
      const bool oneSet = ReadPartsFromOneSet(reading.snapshot);
      if (oneSet && !reading.stillInPlace)
        ++cutShort;
      else
        ++mixed;
    }
    int snapshotsNotWhole = 0;
    for (int i = 0; i < SnapshotReads; ++i) {
      const ToolResult<SetSnapshot> snapshot = ReadSetSnapshot(folder.path());
      snapshotsNotWhole += !snapshot || SetOfSnapshot(*snapshot) < 0;
    }
    EXPECT_GT(swapper.Stop(), 20) << "sets swapped in while the reads ran (-1: a make failed)";
    EXPECT_EQ(mixed, 0) << "reads that mixed two sets";
    EXPECT_EQ(snapshotsNotWhole, 0);
    EXPECT_GE(whole[0], WholeReadsOfEachSet);
    EXPECT_GE(whole[1], WholeReadsOfEachSet);
    std::printf("%s: whole reads of each set %d and %d, %d cut short and known\n", way.name,
                whole[0], whole[1], cutShort);
  }
}

// The record's model in a command's JSON document ("record" as show and check print it).
std::string RecordModel(const Json& document) {
  for (const Json& entry : document["record"]["entries"])
    if (entry["key"] == "model") return entry["value"];
  return "";
}

// The median polar angle of every node, as `tables show --json` prints them.
std::vector<double> Medians(const Json& document) {
  std::vector<double> medians;
  for (const Json& node : document["nodes"]) medians.push_back(node["median_polar_deg"]);
  return medians;
}

Json JsonOf(const testing::CommandRun& run) { return Json::parse(run.out, nullptr, false); }

// The figures of `tables fidelity` for two far-apart nodes of a set.
std::vector<double> FidelityFigures(const Json& document) {
  std::vector<double> figures;
  for (const Json& node : document["nodes"]) figures.push_back(node["tv"]);
  return figures;
}

std::vector<std::string> FidelityCommand(const std::string& directory) {
  return {"tables", "fidelity", "--tables", directory, "--model", "gaussian", "--fwhm", "20",
          "--node", "101", "--node", "507", "--json"};
}

// Which of the two sets' figures FIGURES are, 0 or 1; -1 for neither.
int SetOfFigures(const std::vector<double>& figures, const std::vector<double> (&ofSet)[2]) {
  for (int set = 0; set < 2; ++set) {
    bool same = figures.size() == ofSet[set].size() && !figures.empty();
    for (std::size_t i = 0; same && i < figures.size(); ++i)
      same = std::abs(figures[i] - ofSet[set][i]) <= 1e-12 * std::abs(ofSet[set][i]);
    if (same) return set;
  }
  return -1;
}

TEST(SetSwapRead, EveryCommandReadsOneSetWholeWhileItIsReplaced) {
  // Each set's figures as the commands print them for a set that stays in place.
  std::vector<double> medians[2];
  std::vector<double> fidelity[2];
  for (int set = 0; set < 2; ++set) {
    const testing::TemporaryDirectory still;
    ASSERT_TRUE(testing::WriteSwappedSet(still.path(), Sets()[set], set, true));
    medians[set] = Medians(JsonOf(testing::RunKorvalin({"tables", "show", "--json", still.path()})));
    fidelity[set] = FidelityFigures(JsonOf(testing::RunKorvalin(FidelityCommand(still.path()))));
    ASSERT_EQ(medians[set].size(), static_cast<std::size_t>(TableCount));
    ASSERT_EQ(fidelity[set].size(), 2u);
  }
  ASSERT_NE(medians[0], medians[1]);
  ASSERT_NE(fidelity[0], fidelity[1]);

  const SwapFolder folder;
  for (const Way& way : Ways) {
    SCOPED_TRACE(way.name);
    ASSERT_TRUE(testing::WriteSwappedSet(folder.path(), Sets()[0], 0, way.exchange));
    testing::SetSwapper swapper(folder.path(), Sets(), way.exchange, CommandPauseMilliseconds);
    int showMixed = 0, checkFailed = 0, fidelityMixed = 0, traceFailed = 0, traceTraced = 0;
    std::string failures;
    for (int i = 0; i < CommandRuns; ++i) {
      const auto show = testing::RunKorvalin({"tables", "show", "--json", folder.path()});
      const Json shown = JsonOf(show);
      const std::string model = shown.is_discarded() ? "" : RecordModel(shown);
      const int set = model == "set 1" ? 1 : 0;
      if (shown.is_discarded() || model != testing::SwappedSetModel(set) ||
          Medians(shown) != medians[set]) {
        ++showMixed;
        failures += "show: " + show.Output() + "\n";
      }

      const auto check = testing::RunKorvalin({"tables", "check", "--json", folder.path()});
      const Json checked = JsonOf(check);
      if (check.exitStatus != 0 || checked.is_discarded() || checked["errors"] != 0 ||
          (RecordModel(checked) != "set 0" && RecordModel(checked) != "set 1")) {
        ++checkFailed;
        failures += "check: " + check.Output() + "\n";
      }

      const auto measured = testing::RunKorvalin(FidelityCommand(folder.path()));
      const Json figures = JsonOf(measured);
      if (figures.is_discarded() || SetOfFigures(FidelityFigures(figures), fidelity) < 0) {
        ++fidelityMixed;
        failures += "fidelity: " + measured.Output() + "\n";
      }

      const auto trace = testing::RunKorvalin({"trace", "--lib", testing::BuiltModulePath(),
                                               "--tables", folder.path(), "--incidence", "0",
                                               "--incidence", "12.5,40", "--rays", "20000",
                                               "--threads", "1", "--check-rays", "0"});
      if (trace.exitStatus == 0) {
        ++traceTraced;
      } else if (trace.err.find("the set was replaced while the library loaded it") ==
                 std::string::npos) {
        ++traceFailed;  // a FAILED verdict on a sound library, or any other failure
        failures += "trace: " + trace.Output() + "\n";
      }
    }
    EXPECT_GT(swapper.Stop(), 20) << "sets swapped in while the commands ran (-1: a make failed)";
    EXPECT_EQ(showMixed, 0);
    EXPECT_EQ(checkFailed, 0);
    EXPECT_EQ(fidelityMixed, 0);
    EXPECT_EQ(traceFailed, 0);
    EXPECT_GT(traceTraced, 0) << "traces that ran to the end";
    EXPECT_EQ(failures, "");
  }
}

}  // namespace
}  // namespace korvalin
