// Table numbering, load order and the file names built from the directory text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "CallDataArray.h"
#include "support/HostDataArray.h"
#include "tables/ScatterTable.h"
#include "tables/TableFileName.h"

namespace korvalin {
namespace {

// Walks the nodes with the polar index outermost, so the expected row is simply a running count;
// number-to-row and row-to-number must invert each other at every node.
TEST(TableNumbering, RowsFollowLoadOrder101To507) {
  int row = 0;
  for (int a = 1; a <= PolarNodeCount; ++a) {
    for (int b = 1; b <= AzimuthNodeCount; ++b, ++row) {
      const int number = TableNumberOfNode(a, b);
      EXPECT_EQ(TableRowOfNumber(number), row) << number;
      EXPECT_EQ(TableNumberOfRow(row), number) << row;
    }
  }
  // The count of visited nodes, PolarNodeCount times AzimuthNodeCount, must equal TableCount.
  EXPECT_EQ(row, TableCount);
}

TEST(TableFileName, JoinsDirectoryPrefixNumberAndExtension) {
  char path[PathBufferBytes];
  ASSERT_TRUE(FormatTablePath("/data/surface", 101, path));
  EXPECT_STREQ(path, "/data/surface/QVX/Korvalin_48207101.bin");
  // An empty directory yields a path that starts at "/".
  ASSERT_TRUE(FormatTablePath("", 507, path));
  EXPECT_STREQ(path, "/QVX/Korvalin_48207507.bin");
}

// The folder the load opens and the name it opens in it join into the very
// path of each table, for any directory text the library takes.
TEST(TableFileName, FolderAndNameJoinIntoTheTablePath) {
  // "/data/" expects "/data//QVX", so a trailing separator is kept as given, not collapsed.
  for (const char* directory : {"/data/surface", "", "relative/dir", "/data/", "C:"}) {
    char folder[PathBufferBytes];
    ASSERT_TRUE(FormatTableFolderPath(directory, folder)) << directory;
    EXPECT_EQ(std::string(folder), std::string(directory) + "/QVX") << directory;
    for (int row = 0; row < TableCount; ++row) {
      char name[NamePartBytes];
      ASSERT_TRUE(FormatTableFileName(TableNumberOfRow(row), name));
      char path[PathBufferBytes];
      ASSERT_TRUE(FormatTablePath(directory, TableNumberOfRow(row), path));
      EXPECT_EQ(std::string(folder) + "/" + name, path) << directory << " row " << row;
    }
  }
  // The longest accepted text, with its NUL at index MaxDirectoryLength, must still format a
  // folder path that fits the buffer.
  char longest[TableDirectoryBytes];
  std::memset(longest, 'd', MaxDirectoryLength);
  longest[MaxDirectoryLength] = '\0';
  char folder[PathBufferBytes];
  EXPECT_TRUE(FormatTableFolderPath(longest, folder));
}

struct DirectoryCase {
  const char* what;
  std::size_t length;  // characters before the NUL; TableDirectoryBytes means no NUL
  bool accepted;
};

TEST(TableDirectoryText, AcceptsAtMost373CharactersEndedByNul) {
  // "NUL in the last byte" is refused though the text ends properly: its length is past
  // MaxDirectoryLength, so length alone decides there.
  const DirectoryCase cases[] = {
      {"empty", 0, true},
      {"longest", MaxDirectoryLength, true},
      {"one too long", MaxDirectoryLength + 1, false},
      {"NUL in the last byte", TableDirectoryBytes - 1, false},
      {"no NUL", TableDirectoryBytes, false},
  };
  for (const DirectoryCase& c : cases) {
    testing::HostDataArray array;
    char* bytes = DirectoryTextBytes(array.data());
    // Every byte is filled first, so the length case with no NUL leaves the whole field non-NUL.
    std::memset(bytes, 'd', TableDirectoryBytes);
    if (c.length < TableDirectoryBytes) bytes[c.length] = '\0';
    char directory[TableDirectoryBytes];
    EXPECT_EQ(ReadTableDirectory(array.data(), directory), c.accepted) << c.what;
    if (!c.accepted) continue;
    EXPECT_EQ(std::strlen(directory), c.length) << c.what;
    char path[PathBufferBytes];
    // The suffix for MaxTableNumber is 26 characters, so an empty text gives a 26-character path
    // and the 373-character text a 399-character one.
    EXPECT_TRUE(FormatTablePath(directory, MaxTableNumber, path)) << c.what;
    EXPECT_EQ(std::strlen(path), c.length + std::strlen("/QVX/Korvalin_48207507.bin")) << c.what;
  }
}

}  // namespace
}  // namespace korvalin
