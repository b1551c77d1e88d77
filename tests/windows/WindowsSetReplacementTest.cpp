// korvalin.exe under Wine over a set that is there: refused without
// --replace with the set named, replaced whole with it (Windows renames a
// folder only where nothing is, so the set goes in by two renames), the old
// set put back after a make interrupted between them, and the record's
// SHA-256 from the system's BCrypt equal to the Linux tool's.
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "CaseWorkspace.h"
#include "storage/SetFolderNames.h"
#include "storage/SetRecordFile.h"
#include "storage/Sha256.h"
#include "support/CommandRun.h"
#include "support/FolderDigest.h"
#include "support/TemporaryDirectory.h"

namespace korvalin::testing {
namespace {

namespace fs = std::filesystem;

// Runs korvalin.exe under Wine with ARGUMENTS (shell words); output and errors together.
CommandOutput RunWindowsTool(const std::string& arguments) {
  return RunShellCommand(WineCommand() + " " + ShellQuote(KORVALIN_WINDOWS_TOOL) + " " + arguments +
                         " 2>&1");
}

// The set folder under DIRECTORY in one line, its entries and their digest.
std::string SetFiles(const std::string& directory) {
  return FolderDigest(SetFolderPath(directory));
}

TEST(WindowsSetReplacement, MakeRefusesASetThereAndReplacesItWithReplace) {
  const TemporaryDirectory directory;
  const std::string set = directory.path() + "/my set";
  const std::string profile = directory.path() + "/profile.csv";
  std::ofstream(profile) << "angle,intensity\n0,1\n10,1\n12,0.4\n14,0\n";
  const std::string out = " --out " + ShellQuote(WindowsPath(set));
  const std::string gaussian = "tables make --model gaussian --fwhm 10" + out;
  const std::string fromProfile =
      "tables make --model profile --csv-a " + ShellQuote(WindowsPath(profile)) + out;

  const CommandOutput first = RunWindowsTool(gaussian);
  ASSERT_EQ(first.status, 0) << first.output;
  const auto firstFiles = SetFiles(set);
  EXPECT_EQ(firstFiles.rfind("36 entries", 0), 0u) << "35 tables and the record";

  const CommandOutput refused = RunWindowsTool(fromProfile);
  EXPECT_EQ(refused.status, 1) << refused.output;
  EXPECT_NE(refused.output.find("already holds a table set: "), std::string::npos)
      << refused.output;
  EXPECT_NE(refused.output.find("\\QVX: gaussian --fwhm 10, made "), std::string::npos)
      << refused.output;
  EXPECT_NE(refused.output.find("give --replace to replace that set"), std::string::npos);
  EXPECT_EQ(SetFiles(set), firstFiles);

  const CommandOutput replaced = RunWindowsTool(fromProfile + " --replace");
  EXPECT_EQ(replaced.status, 0) << replaced.output;
  EXPECT_NE(replaced.output.find("replaced the set that was there: gaussian --fwhm 10, made "),
            std::string::npos)
      << replaced.output;
  EXPECT_EQ(NamesIn(set), std::set<std::string>{SetFolderName()}) << "nothing left beside the set";
  const auto& entries = ReadSetRecord(set).reading.entries;
  EXPECT_EQ(RecordValue(entries, "model"), "profile");
  const std::string bytes = FileContent(profile);
  EXPECT_EQ(RecordValue(entries, "input --csv-a bytes"), std::to_string(bytes.size()));
  EXPECT_EQ(RecordValue(entries, "input --csv-a sha256"), Sha256Hex(bytes))
      << "BCrypt against OpenSSL";
  const auto secondFiles = SetFiles(set);
  EXPECT_NE(secondFiles, firstFiles);

  // A make interrupted between its two renames: QVX moved aside, the new set
  // not yet in. The next make puts the set back and, without --replace, keeps it.
  fs::rename(SetFolderPath(set), OldSetFolderPath(set));
  const CommandOutput restored = RunWindowsTool(gaussian);
  EXPECT_EQ(restored.status, 1) << restored.output;
  EXPECT_NE(restored.output.find("QVX.korvalin-old: put back as "), std::string::npos)
      << restored.output;
  EXPECT_EQ(SetFiles(set), secondFiles);
  EXPECT_EQ(NamesIn(set), std::set<std::string>{SetFolderName()});
}

// A file of the set open in a program while make replaces the set (here
// korvalin.exe's own standard input): Windows refuses to rename the folder,
// and the set stays; Wine renames it but cannot remove the old set, and the
// new set is in place. Either way the set is whole, make says what it could
// not do, and the next make finishes.
TEST(WindowsSetReplacement, AFileOfTheSetOpenElsewhereLeavesAWholeSet) {
  const TemporaryDirectory directory;
  const std::string set = directory.path() + "/set";
  const std::string out = " --out " + ShellQuote(WindowsPath(set));
  ASSERT_EQ(RunWindowsTool("tables make --model gaussian --fwhm 10" + out).status, 0);
  const auto firstFiles = SetFiles(set);
  // Paths without spaces: Wine hands cmd the line with any quotes in it escaped.
  const std::string openTable = WindowsPath(SetFolderPath(set) + "/" + TableFileName(101));
  const std::string line = WindowsPath(KORVALIN_WINDOWS_TOOL) +
                           " tables make --model gaussian --fwhm 12 --replace --out " +
                           WindowsPath(set) + " < " + openTable;
  for (const std::string& path : {WindowsPath(KORVALIN_WINDOWS_TOOL), WindowsPath(set)})
    if (path.find(' ') != std::string::npos) GTEST_SKIP() << "a space in " << path;
  const CommandOutput run =
      RunShellCommand(WineCommand() + " cmd /c " + ShellQuote(line) + " 2>&1");
  if (run.status == 0) {
    EXPECT_NE(run.output.find("the old set could not be removed (the next make removes it)"),
              std::string::npos)
        << run.output;
    EXPECT_NE(SetFiles(set), firstFiles);
  } else {
    EXPECT_NE(run.output.find("in use"), std::string::npos) << run.output;
    EXPECT_EQ(SetFiles(set), firstFiles);
  }
  const auto whole = SetFiles(set);
  const CommandOutput next = RunWindowsTool("tables make --model gaussian --fwhm 14" + out);
  EXPECT_EQ(next.status, 1) << next.output;
  EXPECT_EQ(SetFiles(set), whole);
  EXPECT_EQ(NamesIn(set), std::set<std::string>{SetFolderName()});
}

}  // namespace
}  // namespace korvalin::testing
