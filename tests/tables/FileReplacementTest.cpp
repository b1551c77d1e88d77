// Kept files (pictures, reports) are written beside their name and renamed
// over it: afterwards the file holds the new bytes, or its old bytes with a
// message that says why, and nothing else is left in its folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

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

}  // namespace
}  // namespace korvalin
