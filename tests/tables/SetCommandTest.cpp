// `tables make` over a set that is there: refused without --replace, with
// the set named; replaced whole with it. The record make writes, field by
// field and read back through `show` and `check`; sets without a record;
// leftovers of an interrupted make; refusals of what make must not replace;
// a folder the user may not write.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include <fmt/format.h>

#include "KorvalinVersion.h"
#include "storage/SetFolderNames.h"
#include "storage/SetRecordFile.h"
#include "storage/SetRecordOfRun.h"
#include "storage/Sha256.h"
#include "storage/TableSetFiles.h"
#include "korvalin/tables/builder/QuantileBuilder.h"
#include "korvalin/tables/models/AnalyticModels.h"
#include "korvalin/tables/models/ModelRegistry.h"
#include "support/CommandRun.h"
#include "support/FolderDigest.h"
#include "support/TemporaryDirectory.h"

namespace korvalin::tables {
namespace {

namespace fs = std::filesystem;
using testing::RunKorvalinShell;

// PATH as one shell word.
std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// The entries of the record a command printed: the "  key: value" lines after "record: PATH".
std::vector<RecordEntry> PrintedRecord(const std::string& output, const std::string& path) {
  // Returns no entries when the heading is missing. Otherwise it takes each following line that
  // starts with two spaces, strips that indent, joins them back into record text and parses it
  // with ReadRecordText. The first unindented line ends the record. For example, "record: P\n
  // model: gaussian\n  tool: korvalin\ndone" gives the text "model: gaussian\ntool: korvalin\n".
  const std::string heading = "record: " + path + "\n";
  const std::size_t start = output.find(heading);
  if (start == std::string::npos) return {};
  std::string text;
  // compare at the end of the output compares an empty string with "  ", so the loop also stops
  // there.
  for (std::size_t at = start + heading.size(); output.compare(at, 2, "  ") == 0;) {
    const std::size_t end = output.find('\n', at);
    text += output.substr(at + 2, end - at - 2) + "\n";
    at = end + 1;
  }
  return ReadRecordText(text).entries;
}

// True if the set folder holds the tables of MADE, byte for byte.
bool HoldsTablesOf(const std::string& directory, const ToolResult<BuiltModel>& made) {
  // The expected tables are rebuilt from the model with least-loss entries only, so a set made
  // with --entries quantiles would not match here.
  const auto tables = BuildScatterTableSet(*made->model, TableEntries::LeastLoss).tables;
  for (int row = 0; row < TableCount; ++row) {
    const std::string bytes =
        testing::FileContent(*TableFilePath(directory, TableNumberOfRow(row)));
    // A file of the wrong size fails before memcmp, so memcmp never reads past the bytes that were
    // read.
    if (bytes.size() != TableFileBytes ||
        std::memcmp(bytes.data(), &tables[row], TableFileBytes) != 0)
      return false;
  }
  return true;
}

TEST(SetCommand, MakeRefusesASetThereAndReplacesItWithReplace) {
  const testing::TemporaryDirectory directory;
  const std::string set = directory.path() + "/set";
  const std::string gaussian = "tables make --model gaussian --fwhm 20 --out " + Quoted(set);
  const std::string tophat = "tables make --model tophat --half-angle 10 --out " + Quoted(set);
  ASSERT_EQ(RunKorvalinShell(gaussian).exitStatus, 0);
  // A digest taken before the refused run shows that the refusal changed nothing in the folder.
  const auto first = testing::FolderDigest(SetFolderPath(set));

  // Without --replace, make must exit 1 and name the --out folder, the set folder and the model
  // line of the set already there.
  const auto refused = RunKorvalinShell(tophat);
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_NE(
      refused.err.find(fmt::format("{} already holds a table set: {}: gaussian --fwhm 20, made ",
                                   set, SetFolderPath(set))),
      std::string::npos)
      << refused.err;
  EXPECT_NE(refused.err.find("Nothing was written; give --replace to replace that set"),
            std::string::npos);
  EXPECT_EQ(testing::FolderDigest(SetFolderPath(set)), first) << "the first set is untouched";

  // With --replace, the output names the replaced set by its model line, and the tables must now
  // be those of tophat 10.
  const auto replaced = RunKorvalinShell(tophat + " --replace");
  EXPECT_EQ(replaced.exitStatus, 0) << replaced.err;
  EXPECT_NE(replaced.out.find("replaced the set that was there: gaussian --fwhm 20, made "),
            std::string::npos)
      << replaced.out;
  EXPECT_TRUE(HoldsTablesOf(set, MakeTopHatModel(10.0)));
  EXPECT_EQ(RecordValue(ReadSetRecord(set).reading.entries, "model"), "tophat");
  // Only the set folder may remain beside the tables, so no folder for the old or new set survives
  // a successful replace.
  EXPECT_EQ(testing::NamesIn(set), std::set<std::string>{SetFolderName()})
      << "nothing left beside it";

  // A set without a record is named as such.
  fs::remove_all(set);
  // Tables are written directly, with no record, which mimics a set made by hand.
  ASSERT_TRUE(
      WriteScatterTableSet(
          set, BuildScatterTableSet(*MakeGaussianModel(5.0)->model, TableEntries::LeastLoss).tables)
          .ok());
  // A set without a record is still a set and still refused; the message calls it record-less, and
  // the hand-written tables stay in place.
  const auto bare = RunKorvalinShell(tophat);
  EXPECT_EQ(bare.exitStatus, 1);
  EXPECT_NE(bare.err.find(SetFolderPath(set) + ": no record (made by hand or by a korvalin older"),
            std::string::npos)
      << bare.err;
  EXPECT_TRUE(HoldsTablesOf(set, MakeGaussianModel(5.0)));
}

// What stands in the way of a set is never replaced, even with --replace.
TEST(SetCommand, MakeRefusesWhatIsNoSet) {
  const testing::TemporaryDirectory directory;
  const std::string root = directory.path();
  const struct {
    std::string name;
    // prepare builds what blocks the set, and said is the message text expected right after the
    // --out path.
    std::function<void(const std::string&)> prepare;  // given the --out folder
    std::string said;
  } cases[] = {
      {"a file for the folder", [](const std::string& out) { std::ofstream(out) << "notes"; },
       ": a file is in the way: the table set needs a folder of that name"},
      {"a file for QVX",
       [](const std::string& out) {
         fs::create_directory(out);
         std::ofstream(SetFolderPath(out)) << "notes";
       },
       "/QVX: a file is in the way"},
      {"other files in QVX",
       [](const std::string& out) {
         fs::create_directories(SetFolderPath(out));
         std::ofstream(SetFolderPath(out) + "/my notes.txt") << "notes";
         // A file with a table's name does not make the folder acceptable; one foreign file is
         // enough to refuse the whole folder.
         std::ofstream(SetFolderPath(out) + "/Korvalin_48207101.bin") << "a table";
       },
       "/QVX: holds files that are no part of a table set (my notes.txt): make replaces only a "
       "folder of table files"},
      {"a folder named like a table file in QVX",
       [](const std::string& out) {
         // A folder that carries a table file's name counts as foreign, so make never removes a
         // folder and what it holds.
         fs::create_directories(SetFolderPath(out) + "/Korvalin_48207101.bin");
         std::ofstream(SetFolderPath(out) + "/Korvalin_48207101.bin/kept.txt") << "kept";
         std::ofstream(SetFolderPath(out) + "/Korvalin_48207102.bin") << "a table";
       },
       "/QVX: holds files that are no part of a table set (Korvalin_48207101.bin)"},
      {"a link for QVX",
       [&](const std::string& out) {
         fs::create_directories(out);
         // The link points at the temporary root, so following it during a replace would reach
         // files outside the case.
         fs::create_directory_symlink(root, SetFolderPath(out));
       },
       "/QVX: a symbolic link is in the way"},
  };
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own folder with a space in its name, which also tests that Quoted keeps
    // the path as one shell word.
    const std::string out = root + "/case " + std::to_string(++number);
    c.prepare(out);
    // The folder and its set folder are both digested, so the comparisons after the run prove that
    // even --replace touched neither.
    const auto before = testing::FolderDigest(out);
    const auto beforeSet = testing::FolderDigest(SetFolderPath(out));
    const auto run =
        RunKorvalinShell("tables make --model gaussian --fwhm 3 --replace --out " + Quoted(out));
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find(out + c.said), std::string::npos) << run.err;
    EXPECT_EQ(testing::FolderDigest(out), before);
    EXPECT_EQ(testing::FolderDigest(SetFolderPath(out)), beforeSet);
  }
  // A directory text longer than the library takes, in folder names of 60 characters.
  const std::string longFolder = root + "/" + std::string(60, 'd');
  std::string tooLong = longFolder;
  while (tooLong.size() <= MaxDirectoryLength) tooLong += "/" + std::string(60, 'd');
  const auto run =
      RunKorvalinShell("tables make --model gaussian --fwhm 3 --out " + Quoted(tooLong));
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.err.find(
                fmt::format("characters long; the library takes at most {}", MaxDirectoryLength)),
            std::string::npos)
      << run.err;
  // longFolder must not exist, which shows that the length is refused before any folder is
  // created.
  EXPECT_FALSE(fs::exists(longFolder));
  // An empty --out is refused with its own message, not treated as the current folder.
  const auto empty = RunKorvalinShell("tables make --model gaussian --fwhm 3 --out ''");
  EXPECT_EQ(empty.exitStatus, 1);
  EXPECT_NE(empty.err.find("no folder named to write the set into"), std::string::npos)
      << empty.err;
}

TEST(SetCommand, RecordSaysHowTheSetWasMadeAndShowAndCheckPrintItFirst) {
  const testing::TemporaryDirectory directory;
  const std::string set = directory.path() + "/my set";
  const std::string scan = std::string(KORVALIN_EXAMPLES_DIR) + "/goniometer/scan-0-10-20.csv";
  const std::string before = UtcTimeNow();
  const auto make =
      RunKorvalinShell(fmt::format("tables make --model measured --csv '{}' --frame surface "
                                   "--extend direction-cosines --out '{}'",
                                   scan, set));
  const std::string after = UtcTimeNow();
  ASSERT_EQ(make.exitStatus, 0) << make.err;

  const SetRecordFile record = ReadSetRecord(set);
  ASSERT_TRUE(record.present);
  EXPECT_TRUE(record.reading.problems.empty());
  const auto& entries = record.reading.entries;
  const std::string scanBytes = testing::FileContent(scan);
  std::vector<RecordEntry> expected = {
      {"format", "korvalin table set record 1"},
      {"tool", std::string("korvalin ") + ProjectVersion},
      {"made", RecordValue(entries, "made")},  // checked below
      {"command", RecordValue(entries, "command")},
      {"model", "measured"},
  };
  // Every option of the model in the registry's order: the given ones with
  // their values, the others with their defaults (--quantity intensity, ...).
  const std::map<std::string, std::string> given = {
      {"--csv", scan}, {"--frame", "surface"}, {"--extend", "direction-cosines"}};
  // The expected list takes every option of the measured model in registry order, with the given
  // value where one was passed and the default otherwise.
  for (const ModelOption& option : FindModel("measured")->options)
    expected.push_back({"option " + option.flag,
                        given.count(option.flag) ? given.at(option.flag) : option.defaultValue});
  // One default is pinned by name so that the check does not rest on the registry alone.
  EXPECT_EQ(RecordValue(entries, "option --quantity"), "intensity");
  // The input is recorded by its absolute path, its size in bytes and its SHA-256, computed here
  // from the same bytes the command read.
  const std::vector<RecordEntry> tail = {
      {"input --csv", fs::absolute(scan).string()},
      {"input --csv bytes", std::to_string(scanBytes.size())},
      {"input --csv sha256", *Sha256Hex(scanBytes)},
      {"entries", "least-loss"},
      {"fidelity", "not measured"},
  };
  expected.insert(expected.end(), tail.begin(), tail.end());
  // The comparison covers the whole list in order, so an extra, missing or reordered entry fails.
  EXPECT_EQ(entries, expected);
  EXPECT_LE(before, RecordValue(entries, "made"));
  EXPECT_LE(RecordValue(entries, "made"), after);
  const std::string command = RecordValue(entries, "command");
  EXPECT_NE(
      command.find("korvalin tables make --model measured --csv " + scan + " --frame surface"),
      std::string::npos)
      << command;
  // The set path holds a space, so the recorded command must put it in double quotes.
  EXPECT_NE(command.find("--out \"" + set + "\""), std::string::npos) << "quoted: it has a space";

  // show and check print the record first, and it reads back as written.
  for (const std::string subcommand : {"show", "check"}) {
    const auto run = RunKorvalinShell(fmt::format("tables {} '{}'", subcommand, set));
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    // rfind from position 0 succeeds only at the start, so the record heading must be the very
    // first output line.
    EXPECT_EQ(run.out.rfind("record: " + record.path + "\n", 0), 0u) << run.out;
    // What show and check print must parse to exactly the entries in the record file.
    EXPECT_EQ(PrintedRecord(run.out, record.path), entries) << subcommand;
  }

  // The record names the builder's entries as chosen, not only the default.
  const auto quantiles = RunKorvalinShell(fmt::format(
      "tables make --model gaussian --fwhm 9 --entries quantiles --replace --out '{}'", set));
  ASSERT_EQ(quantiles.exitStatus, 0) << quantiles.err;
  EXPECT_EQ(RecordValue(ReadSetRecord(set).reading.entries, "entries"), "quantiles");
}

// An input given by a relative path is recorded as the file it named, from
// wherever the command ran, so that the record still says which file it was.
TEST(SetCommand, RecordNamesAnInputGivenByARelativePathByItsWholePath) {
  const testing::TemporaryDirectory directory;
  const std::string work = directory.path() + "/work";
  fs::create_directory(work);
  const std::string scan = std::string(KORVALIN_EXAMPLES_DIR) + "/goniometer/scan-0-10-20.csv";
  fs::copy_file(scan, work + "/scan.csv");
  const std::string set = directory.path() + "/set";
  // The command runs after cd into work, so both --csv and --out are relative to that folder.
  const auto make = testing::RunKorvalinShellThrough(
      "cd " + Quoted(work) + " &&",
      "tables make --model measured --csv scan.csv --frame surface --extend direction-cosines "
      "--out ../set");
  ASSERT_EQ(make.exitStatus, 0) << make.err;
  const SetRecordFile record = ReadSetRecord(set);
  ASSERT_TRUE(record.present);
  const fs::path recorded = RecordValue(record.reading.entries, "input --csv");
  EXPECT_TRUE(recorded.is_absolute()) << recorded;
  std::error_code error;
  // equivalent compares file identity, so a link in the temporary path still matches. The
  // error_code overload turns a missing file into false instead of an exception.
  EXPECT_TRUE(fs::equivalent(recorded, work + "/scan.csv", error)) << recorded;
}

TEST(SetCommand, ASetWithoutRecordIsAcceptedAndSaidToHaveNone) {
  const testing::TemporaryDirectory directory;
  // The record-less set is written straight into the temporary folder, with no --out subfolder.
  ASSERT_TRUE(
      WriteScatterTableSet(
          directory.path(),
          BuildScatterTableSet(*MakeGaussianModel(5.0)->model, TableEntries::LeastLoss).tables)
          .ok());
  for (const std::string subcommand : {"show", "check"}) {
    const auto run = RunKorvalinShell(fmt::format("tables {} '{}'", subcommand, directory.path()));
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    // Both subcommands exit 0 on such a set and begin their output with "record: none" and the
    // path of the missing record.
    EXPECT_EQ(run.out.rfind("record: none (" + RecordFilePath(directory.path()) + " is missing", 0),
              0u)
        << run.out;
  }
}

// An interrupted make that had moved the old set aside: check says so and how
// it is undone; the next make puts the set back (and then, without --replace,
// refuses to replace it) and removes the unfinished set.
TEST(SetCommand, LeftoversAreNamedByCheckAndFinishedByTheNextMake) {
  const testing::TemporaryDirectory directory;
  // Here the --out folder is the temporary folder itself.
  const std::string set = directory.path();
  ASSERT_EQ(
      RunKorvalinShell("tables make --model gaussian --fwhm 20 --out " + Quoted(set)).exitStatus,
      0);
  const auto first = testing::FolderDigest(SetFolderPath(set));
  // This fakes an interrupted make: the finished set is moved to the old name, and a new folder is
  // left holding half a table file.
  fs::rename(SetFolderPath(set), OldSetFolderPath(set));
  fs::create_directory(NewSetFolderPath(set));
  std::ofstream(NewSetFolderPath(set) + "/Korvalin_48207101.bin") << "half a table";

  // check must exit 1 and, in its notes, name both leftovers.
  const auto check = RunKorvalinShell("tables check " + Quoted(set));
  EXPECT_EQ(check.exitStatus, 1);
  EXPECT_NE(check.out.find("note: " + OldSetFolderPath(set) +
                           " holds the set an interrupted make "
                           "moved aside and " +
                           SetFolderPath(set) + " is missing"),
            std::string::npos)
      << check.out;
  EXPECT_NE(check.out.find("note: " + NewSetFolderPath(set) + " was left unfinished"),
            std::string::npos)
      << check.out;

  // The next make first puts the old set back, then refuses because a set is there again, so it
  // still exits 1 without --replace.
  const auto make =
      RunKorvalinShell("tables make --model tophat --half-angle 10 --out " + Quoted(set));
  EXPECT_EQ(make.exitStatus, 1);
  EXPECT_NE(make.err.find("note: " + OldSetFolderPath(set) + ": put back as " + SetFolderPath(set)),
            std::string::npos)
      << make.err;
  EXPECT_NE(make.err.find("already holds a table set"), std::string::npos) << make.err;
  // The restored set is byte for byte the first one, and the unfinished new folder is gone.
  EXPECT_EQ(testing::FolderDigest(SetFolderPath(set)), first);
  EXPECT_EQ(testing::NamesIn(set), std::set<std::string>{SetFolderName()});
}

// A user who may not write into the folder: a message that says so, and the
// set as it was. Root writes anywhere, so as root the command runs as nobody.
TEST(SetCommand, AFolderTheUserMayNotWriteKeepsItsSet) {
  const testing::TemporaryDirectory directory;
  const std::string set = directory.path() + "/set";
  ASSERT_EQ(
      RunKorvalinShell("tables make --model gaussian --fwhm 20 --out " + Quoted(set)).exitStatus,
      0);
  const auto first = testing::FolderDigest(SetFolderPath(set));
  std::string runner;
  // Running as root, the make runs under setpriv as another user, and the test is skipped when
  // setpriv is missing.
  if (geteuid() == 0) {
    if (std::system("setpriv --version >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "root writes anywhere, and setpriv is missing to run as another user";
    runner = "setpriv --reuid=65534 --regid=65534 --clear-groups";
    // The temporary folder is opened for reading and entering by others, so the other user can
    // reach the set but cannot write into it.
    fs::permissions(directory.path(), fs::perms::owner_all | fs::perms::group_read |
                                          fs::perms::group_exec | fs::perms::others_read |
                                          fs::perms::others_exec);
  } else {
    // As a regular user, removing owner write from the set's folder is enough to block the make.
    fs::permissions(set, fs::perms::owner_write, fs::perm_options::remove);
  }
  const auto run = testing::RunKorvalinShellThrough(
      runner, "tables make --model tophat --half-angle 10 --replace --out " + Quoted(set));
  // Write permission is restored right after the run, before the checks, so later steps and the
  // removal of the temporary folder can write there again.
  fs::permissions(set, fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(run.exitStatus, 1);
  // Creating the new set's folder is the first write that must fail, so the old set is never moved
  // aside.
  EXPECT_NE(run.err.find(NewSetFolderPath(set) + ": cannot create the folder: Permission denied"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(testing::FolderDigest(SetFolderPath(set)), first);
  EXPECT_EQ(testing::NamesIn(set), std::set<std::string>{SetFolderName()});
}

}  // namespace
}  // namespace korvalin::tables
