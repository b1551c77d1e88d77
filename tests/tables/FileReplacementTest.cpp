// Kept files (pictures, reports) are written beside their name and renamed
// over it: afterwards the file holds the new bytes, or its old bytes with a
// message that says why, and nothing else is left in its folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>

#include <fmt/format.h>

#include "support/SmallFileSystem.h"
#include "storage/FileReplacement.h"
#include "support/CommandRun.h"
#include "support/FolderDigest.h"
#include "support/TemporaryDirectory.h"

namespace korvalin {
namespace {

namespace fs = std::filesystem;

TEST(FileReplacement, WritesANewFileOrReplacesTheOneThereWhole) {
  const testing::TemporaryDirectory directory;
  const std::string path = directory.path() + "/trace.csv";
  const std::string bytes(300000, 'n');
  auto first = WriteFileReplacing(path, "old bytes");
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(*first, FileWritten::New);
  auto second = WriteFileReplacing(path, bytes);
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_EQ(*second, FileWritten::Replaced);
  EXPECT_EQ(testing::FileContent(path), bytes);
  EXPECT_EQ(testing::NamesIn(directory.path()), std::set<std::string>{"trace.csv"});
}

TEST(FileReplacement, WhatCannotBeWrittenLeavesTheFileThereAndSaysWhy) {
  const testing::TemporaryDirectory directory;
  const testing::SmallFileSystem disk(1 << 20);
  const struct {
    std::string name;
    std::string folder;
    std::string target;  // within the folder
    std::size_t bytes;
    std::string reason;
  } cases[] = {
      {"a folder in the way", directory.path(), "picture.png", 10,
       "a folder of that name is in the way"},
      {"no such folder", directory.path() + "/none", "picture.png", 10,
       "No such file or directory"},
      {"a full disk", disk.path(), "trace.csv", 2 << 20, "No space left on device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.folder == disk.path() && !disk.mounted()) {
      std::cout << "skipped " << c.name << ": " << disk.whyNot() << "\n";
      continue;
    }
    const std::string path = c.folder + "/" + c.target;
    if (c.name == "a folder in the way") fs::create_directory(path);
    if (c.name == "a full disk") std::ofstream(path) << "the old bytes";
    const auto before = testing::FolderDigest(c.folder);
    auto written = WriteFileReplacing(path, std::string(c.bytes, 'x'));
    ASSERT_FALSE(written.ok());
    EXPECT_NE(written.error().find(c.reason), std::string::npos) << written.error();
    EXPECT_EQ(testing::FolderDigest(c.folder), before) << "the folder is as it was";
  }
}

// The leftovers a write killed before its rename leaves: beside trace.csv,
// and beside a name so long that the marker is cut into it.
TEST(FileReplacement, ANewWriteRemovesWhatKilledWritesOfTheSameFileLeft) {
  const testing::TemporaryDirectory directory;
  const std::string longName = std::string(245, 'n') + ".csv";  // 249 bytes, as ext4 takes
  const struct {
    std::string name;
    std::string leftover;  // the name a killed write of it leaves
  } cases[] = {
      {"trace.csv", "trace.csv.korvalin-new-0123abcd"},
      {longName, longName.substr(0, 255 - 22) + ".korvalin-new-89abcdef"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = directory.path() + "/" + c.name;
    std::ofstream(directory.path() + "/" + c.leftover) << "half of a";
    // Another file's leftover, and a file that only looks like one, stay.
    const std::set<std::string> others = {"other.csv.korvalin-new-0123abcd",
                                          c.leftover.substr(0, c.leftover.size() - 1) + "g"};
    for (const std::string& other : others) std::ofstream(directory.path() + "/" + other) << "x";
    auto written = WriteFileReplacing(path, "the new bytes");
    ASSERT_TRUE(written.ok()) << written.error();
    EXPECT_EQ(testing::FileContent(path), "the new bytes");
    std::set<std::string> expected = others;
    expected.insert(c.name);
    EXPECT_EQ(testing::NamesIn(directory.path()), expected);
    fs::remove(path);
    for (const std::string& other : others) fs::remove(directory.path() + "/" + other);
  }
}

// A leftover whose writer still runs is the file it is writing: it stays.
TEST(FileReplacement, AWriteGoingOnKeepsItsNewFile) {
  const testing::TemporaryDirectory directory;
  const std::string path = directory.path() + "/trace.csv";
  const std::string writing = path + ".korvalin-new-0123abcd";
  std::ofstream(writing) << "being written";
  const int held = ::open(writing.c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  auto written = WriteFileReplacing(path, "the new bytes");
  ::close(held);
  ASSERT_TRUE(written.ok()) << written.error();
  EXPECT_EQ(testing::NamesIn(directory.path()),
            (std::set<std::string>{"trace.csv", "trace.csv.korvalin-new-0123abcd"}));
}

// An export killed while it writes (seen by its new file beside F.xml): F.xml
// is absent, and the next export leaves nothing beside it.
TEST(FileReplacement, AKilledExportLeavesNothingTheNextDoesNotRemove) {
  const testing::TemporaryDirectory directory;
  const std::string out = directory.path() + "/F.xml";
  const std::string exportKlems =
      fmt::format("export klems --model gaussian --fwhm 20 --transmission 0.8 --out '{}'", out);
  bool leftover = false;
  for (int attempt = 0; attempt < 5 && !leftover; ++attempt) {
    const testing::CommandRun killed = testing::RunKorvalinShell(fmt::format(
        "{} 2>/dev/null & pid=$!; while kill -0 $pid 2>/dev/null; do "
        "if ls '{}'.korvalin-new-* >/dev/null 2>&1; then kill -9 $pid; break; fi; done; "
        "wait $pid; true",
        exportKlems, out));
    ASSERT_EQ(killed.exitStatus, 0) << killed.Output();
    leftover = testing::NamesIn(directory.path()).size() > (fs::exists(out) ? 1u : 0u);
    fs::remove(out);
  }
  ASSERT_TRUE(leftover) << "no export was killed during its write in 5 attempts";
  const testing::CommandRun next = testing::RunKorvalinShell(exportKlems);
  ASSERT_EQ(next.exitStatus, 0) << next.Output();
  EXPECT_EQ(testing::NamesIn(directory.path()), std::set<std::string>{"F.xml"});
}

}  // namespace
}  // namespace korvalin
