// The set writer of `tables make`, interrupted at every one of its file
// operations, by a kill or by a failure such as a full disk: afterwards
// DIR/QVX holds exactly the old set or exactly the new one, file by file and
// byte by byte, and the next make finishes whatever was left.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/SmallFileSystem.h"
#include "storage/SetFolderNames.h"
#include "storage/SetRecord.h"
#include "storage/SetReplacement.h"
#include "support/FolderDigest.h"
#include "support/TemporaryDirectory.h"
#include "support/TestTableSets.h"

// What fsync(2) flushed while a test listens: "flushed PATH", PATH the file
// or folder the descriptor names, in order among the test's own entries.
static std::vector<std::string>* flushLog = nullptr;

// Every fsync of this test program passes through here on its way to the system's.
extern "C" int fsync(int descriptor) {
  if (flushLog != nullptr) {
    char target[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
    const ssize_t length = readlink(link.c_str(), target, sizeof target);
    if (length > 0) flushLog->push_back("flushed " + std::string(target, length));
  }
  using Fsync = int (*)(int);
  static const auto systemFsync = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
  return systemFsync(descriptor);
}

namespace korvalin {
namespace {

// A set with a record of its own, and the digest of its folder on disk.
struct KnownSet {
  std::string name;
  std::vector<ScatterTable> tables;
  std::string record;
  std::string digest;
};

KnownSet MakeKnownSet(const std::string& name, std::vector<ScatterTable> tables) {
  const std::string record = RecordText({{"format", RecordFormat}, {"model", name}});
  std::string digest = testing::WholeSetDigest(tables, record);
  return {name, std::move(tables), record, std::move(digest)};
}

// The set there before, the set being written, and the set of the next make.
const KnownSet& OldSet() {
  static const KnownSet set = MakeKnownSet("old set", testing::DistinctTableSet());
  return set;
}
const KnownSet& NewSet() {
  static const KnownSet set = MakeKnownSet("new set", testing::VariedTableSet());
  return set;
}
const KnownSet& NextSet() {
  static const KnownSet set =
      MakeKnownSet("next set", testing::UniformTableSet(testing::FixedAngleTable(12.0)));
  return set;
}

// Which known set the folder of DIGEST holds, "absent" for no folder, or the digest itself.
std::string Describe(const std::string& digest) {
  for (const KnownSet* set : {&OldSet(), &NewSet(), &NextSet()})
    if (digest == set->digest) return set->name;
  return digest;
}

// What DIR/QVX is.
std::string DescribeSetFolder(const std::string& directory) {
  return Describe(testing::FolderDigest(SetFolderPath(directory)));
}

// Writes SET under DIRECTORY as make does, a set there replaced.
SetWriting Write(const std::string& directory, const KnownSet& set, bool exchange,
                 FileStepHook hook = {}) {
  return WriteTableSetSafely(directory, set.tables, set.record, {true, exchange, std::move(hook)});
}

// How a write starts and how it swaps the new set in.
struct Scenario {
  const char* name;
  bool oldSetThere;
  bool exchange;  // false: in two renames, as on Windows
};

const Scenario Scenarios[] = {
    {"replacing, swapped in one step", true, true},
    {"replacing, swapped in two renames", true, false},
    {"the first set", false, true},
};

void Prepare(const std::string& directory, const Scenario& scenario) {
  if (!scenario.oldSetThere) return;
  ASSERT_TRUE(Write(directory, OldSet(), true).written.ok());
}

// Where the step-by-step tests write their hundreds of sets: a tmpfs where
// the test may mount one, so that they are not all flushed to the disk;
// otherwise the system's temporary folder.
class CaseFolders {
 public:
  CaseFolders() : memory_(WorkBytes) {}

  // A new empty folder, removed with all it holds when the returned folder goes.
  struct Folder {
    std::string path;
    ~Folder() { std::filesystem::remove_all(path); }
  };
  Folder Next() {
    const std::string base = memory_.mounted() ? memory_.path() : disk_.path();
    Folder folder{base + "/case-" + std::to_string(++count_)};
    std::filesystem::create_directory(folder.path);
    return folder;
  }

 private:
  static constexpr std::size_t WorkBytes = 64 << 20;  // room for a few sets of 4.4 MB
  testing::SmallFileSystem memory_;
  testing::TemporaryDirectory disk_;
  int count_ = 0;
};

// The steps of writing the new set in SCENARIO, as its hook sees them, with
// paths relative to the folder written into (e.g. "/QVX.korvalin-new").
std::vector<FileStep> StepsOf(const Scenario& scenario) {
  CaseFolders folders;
  const auto directory = folders.Next();
  Prepare(directory.path, scenario);
  std::vector<FileStep> steps;
  const SetWriting writing = Write(directory.path, NewSet(), scenario.exchange, [&](FileStep step) {
    if (step.path.compare(0, directory.path.size(), directory.path) == 0)
      step.path.erase(0, directory.path.size());
    steps.push_back(step);
    return ToolStatus(Done{});
  });
  EXPECT_TRUE(writing.written.ok()) << writing.written.error();
  return steps;
}

// What DIR/QVX holds once the steps before step K have run.
std::string ExpectedBefore(const std::vector<FileStep>& steps, int k, const Scenario& scenario) {
  std::string expected = scenario.oldSetThere ? OldSet().name : "absent";
  for (const FileStep& step : steps) {
    if (step.number >= k) break;
    if (step.what == "move the old set aside") expected = "absent";
    if (step.what == "move the new set in" || step.what == "swap in the new set")
      expected = NewSet().name;
  }
  return expected;
}

// The next make into DIRECTORY finishes what was left: without --replace it
// puts back an old set that was moved aside and then refuses to replace
// whatever set is there (KEPT), or writes its set where there is none; with
// --replace it writes its set. Nothing else is left beside it.
void ExpectTheNextMakeFinishes(const std::string& directory, bool exchange,
                               const std::string& kept) {
  const SetWriting refused =
      WriteTableSetSafely(directory, NextSet().tables, NextSet().record, {false, exchange, {}});
  EXPECT_EQ(!refused.written.ok(), kept != "absent");
  EXPECT_EQ(DescribeSetFolder(directory), kept == "absent" ? NextSet().name : kept);
  const SetWriting next = Write(directory, NextSet(), exchange);
  ASSERT_TRUE(next.written.ok()) << next.written.error();
  EXPECT_EQ(DescribeSetFolder(directory), NextSet().name);
  EXPECT_EQ(testing::NamesIn(directory), std::set<std::string>{SetFolderName()});
}

// Runs the write of the new set in a child process that kills itself just
// before step K; true if it was killed.
bool KilledBeforeStep(const std::string& directory, bool exchange, int k) {
  const pid_t child = fork();
  if (child == 0) {
    Write(directory, NewSet(), exchange, [k](const FileStep& step) {
      if (step.number == k) raise(SIGKILL);
      return ToolStatus(Done{});
    });
    _exit(0);
  }
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFSIGNALED(status) &&
         WTERMSIG(status) == SIGKILL;
}

TEST(SetReplacement, KilledAtAnyStepLeavesTheOldSetOrTheNewOne) {
  CaseFolders folders;
  for (const Scenario& scenario : Scenarios) {
    const std::vector<FileStep> steps = StepsOf(scenario);
    ASSERT_GT(steps.size(), static_cast<std::size_t>(TableCount)) << scenario.name;
    for (const FileStep& step : steps) {
      SCOPED_TRACE(std::string(scenario.name) + ", killed before step " +
                   std::to_string(step.number) + ": " + step.what + " " + step.path);
      const auto directory = folders.Next();
      Prepare(directory.path, scenario);
      ASSERT_TRUE(KilledBeforeStep(directory.path, scenario.exchange, step.number));
      const std::string expected = ExpectedBefore(steps, step.number, scenario);
      EXPECT_EQ(DescribeSetFolder(directory.path), expected);
      // The one moment with no QVX: the old set waits whole beside it, and the next make puts it
      // back.
      std::string kept = expected;
      if (expected == "absent" && scenario.oldSetThere) {
        EXPECT_EQ(Describe(testing::FolderDigest(OldSetFolderPath(directory.path))), OldSet().name);
        kept = OldSet().name;
      }
      ExpectTheNextMakeFinishes(directory.path, scenario.exchange, kept);
    }
  }
}

TEST(SetReplacement, AFailedStepLeavesTheOldSetWithAMessageOrTheNewOneWithANote) {
  const std::string reason = "No space left on device (injected)";
  CaseFolders folders;
  for (const Scenario& scenario : Scenarios) {
    const std::vector<FileStep> steps = StepsOf(scenario);
    for (const FileStep& failed : steps) {
      if (failed.what == "done") continue;
      SCOPED_TRACE(std::string(scenario.name) + ", failing step " + std::to_string(failed.number) +
                   ": " + failed.what + " " + failed.path);
      const auto directory = folders.Next();
      Prepare(directory.path, scenario);
      const SetWriting writing =
          Write(directory.path, NewSet(), scenario.exchange, [&](const FileStep& step) {
            return step.number == failed.number ? ToolStatus(ToolError{reason})
                                                : ToolStatus(Done{});
          });
      // A failed step has not run: if the new set was not in place before it, the old one stays.
      const std::string oldOrNone = scenario.oldSetThere ? OldSet().name : "absent";
      std::string kept = oldOrNone;
      if (ExpectedBefore(steps, failed.number, scenario) == NewSet().name) {
        kept = NewSet().name;
        // The new set was in place: the make succeeds and says what it could not finish.
        EXPECT_TRUE(writing.written.ok()) << writing.written.error();
        ASSERT_EQ(writing.notes.size(), 1u);
        EXPECT_NE(writing.notes[0].find(directory.path + failed.path + ": cannot " + failed.what +
                                        ": " + reason),
                  std::string::npos)
            << writing.notes[0];
        EXPECT_EQ(DescribeSetFolder(directory.path), NewSet().name);
      } else {
        ASSERT_FALSE(writing.written.ok());
        EXPECT_NE(writing.written.error().find(directory.path + failed.path + ": cannot " +
                                               failed.what + ": " + reason),
                  std::string::npos)
            << writing.written.error();
        EXPECT_EQ(DescribeSetFolder(directory.path), oldOrNone);
      }
      ExpectTheNextMakeFinishes(directory.path, scenario.exchange, kept);
    }
  }
}

// A real full disk: a tmpfs too small for the set, or for a second set beside the first.
TEST(SetReplacement, AFullDiskLeavesTheOldSetAndSaysSo) {
  const struct {
    const char* name;
    std::size_t bytes;
    bool oldSetThere;
  } cases[] = {
      {"too small for one set", 1200 * 1024, false},
      {"too small for two sets", 6 * 1024 * 1024, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const testing::SmallFileSystem disk(c.bytes);
    if (!disk.mounted())
      GTEST_SKIP() << disk.whyNot() << "; the injected failures above stand for it";
    if (c.oldSetThere) {
      ASSERT_TRUE(Write(disk.path(), OldSet(), true).written.ok());
    }
    const SetWriting writing = Write(disk.path(), NewSet(), true);
    ASSERT_FALSE(writing.written.ok());
    const std::string& error = writing.written.error();
    EXPECT_NE(error.find(NewSetFolderPath(disk.path())), std::string::npos) << error;
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
    EXPECT_EQ(DescribeSetFolder(disk.path()), c.oldSetThere ? OldSet().name : "absent");
    const std::set<std::string> left =
        c.oldSetThere ? std::set<std::string>{SetFolderName()} : std::set<std::string>{};
    EXPECT_EQ(testing::NamesIn(disk.path()), left);
  }
}

// While one make writes into a folder, another is turned away at once.
TEST(SetReplacement, ASecondMakeIntoTheSameFolderIsRefused) {
  const testing::TemporaryDirectory directory;
  ASSERT_TRUE(Write(directory.path(), OldSet(), true).written.ok());
  const int held = open(directory.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  const SetWriting writing = Write(directory.path(), NewSet(), true);
  close(held);
  ASSERT_FALSE(writing.written.ok());
  EXPECT_NE(writing.written.error().find(directory.path() +
                                         ": another korvalin is writing a table set here"),
            std::string::npos)
      << writing.written.error();
  EXPECT_EQ(DescribeSetFolder(directory.path()), OldSet().name);
}

// A make holds the folder from its first step to its last: a second make
// started meanwhile, at its start or at its swap, is turned away, and the
// first one finishes.
TEST(SetReplacement, AMakeKeepsASecondMakeOutUntilItEnds) {
  const testing::TemporaryDirectory directory;
  ASSERT_TRUE(Write(directory.path(), OldSet(), true).written.ok());
  std::vector<std::string> second;
  const SetWriting first = Write(directory.path(), NewSet(), true, [&](const FileStep& step) {
    if (step.number == 1 || step.what == "swap in the new set") {
      const SetWriting meanwhile = Write(directory.path(), NextSet(), true);
      second.push_back(meanwhile.written.ok() ? "written" : meanwhile.written.error());
    }
    return ToolStatus(Done{});
  });
  ASSERT_TRUE(first.written.ok()) << first.written.error();
  ASSERT_EQ(second.size(), 2u);
  for (const std::string& said : second)
    EXPECT_NE(said.find(directory.path() + ": another korvalin is writing a table set here"),
              std::string::npos)
        << said;
  EXPECT_EQ(DescribeSetFolder(directory.path()), NewSet().name);
}

// Each new table file, the record and the new folder's own names reach the
// disk before the new set takes the old one's place, so that a power cut
// after the swap cannot leave a set of empty or missing files.
TEST(SetReplacement, EveryNewFileAndItsFolderReachTheDiskBeforeTheSwap) {
  for (const Scenario& scenario : Scenarios) {
    SCOPED_TRACE(scenario.name);
    const testing::TemporaryDirectory directory;
    const std::string base = std::filesystem::canonical(directory.path()).string();
    Prepare(base, scenario);
    std::vector<std::string> events;
    flushLog = &events;
    const SetWriting writing = Write(base, NewSet(), scenario.exchange, [&](const FileStep& step) {
      events.push_back("step " + step.what);
      return ToolStatus(Done{});
    });
    flushLog = nullptr;
    ASSERT_TRUE(writing.written.ok()) << writing.written.error();
    const auto swap = std::find_if(events.begin(), events.end(), [](const std::string& event) {
      return event == "step swap in the new set" || event == "step move the new set in";
    });
    ASSERT_NE(swap, events.end());
    const std::set<std::string> flushedBefore(events.begin(), swap);
    const std::string fresh = NewSetFolderPath(base);
    const std::set<std::string> names = testing::NamesIn(SetFolderPath(base));
    EXPECT_EQ(names.size(), static_cast<std::size_t>(TableCount) + 1)
        << "the tables and the record";
    for (const std::string& name : names)
      EXPECT_EQ(flushedBefore.count("flushed " + fresh + "/" + name), 1u) << name;
    EXPECT_EQ(flushedBefore.count("flushed " + fresh), 1u) << "the new folder's names";
  }
}

}  // namespace
}  // namespace korvalin
