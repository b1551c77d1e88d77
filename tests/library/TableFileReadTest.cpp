// Reading one table file: the check of its 125,000-byte image, and the file
// shell around it (missing, short, long, unreadable files).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>

#include "storage/TableSetFiles.h"
#include "support/OrdinaryUser.h"
#include "support/TemporaryDirectory.h"
#include "support/TestTableSets.h"
#include "tables/ScatterTableSet.h"

namespace korvalin {
namespace {

namespace fs = std::filesystem;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Infinity = std::numeric_limits<double>::infinity();

using TableImage = unsigned char[TableFileBytes];

// Writes `value` at byte `offset` of the image.
template <typename T>
void Poke(TableImage& image, std::size_t offset, T value) {
  // memcpy writes sizeof value bytes at any offset without alignment concerns: 8 for a double, 4
  // for a float.
  std::memcpy(image + offset, &value, sizeof value);
}

// Polar quantiles are doubles, 8 bytes each, indexed 0 to 100.
constexpr std::size_t PolarAt(int j) { return PolarQuantilesOffset + 8 * j; }
constexpr std::size_t AzimuthAt(int i, int c) {
  // Azimuth quantiles are floats in rows of AzimuthQuantileCount entries; for example i = 1, c = 0
  // lies 4 * AzimuthQuantileCount bytes past the first row.
  return AzimuthQuantilesOffset + 4 * (i * AzimuthQuantileCount + c);
}

// Entry 0 of the polar quantiles and the spare value are not checked, so a NaN there is accepted;
// a negative polar entry and a huge but finite azimuth entry are accepted too.
TEST(TableImage, UsableExactlyWhenReadEntriesAreFiniteAndPolarBelow86) {
  const struct {
    const char* what;
    std::function<void(TableImage&)> change;
    bool usable;
  } cases[] = {
      {"sound", [](TableImage&) {}, true},
      {"polar entry 1 not a number", [](TableImage& t) { Poke(t, PolarAt(1), NaN); }, false},
      {"polar entry 100 infinite", [](TableImage& t) { Poke(t, PolarAt(100), Infinity); }, false},
      {"polar entry 50 exactly 86", [](TableImage& t) { Poke(t, PolarAt(50), 86.0); }, false},
      {"polar entry 100 just below 86",
       [](TableImage& t) { Poke(t, PolarAt(100), std::nextafter(86.0, 0.0)); }, true},
      {"polar entry 1 negative", [](TableImage& t) { Poke(t, PolarAt(1), -1e300); }, true},
      {"polar entry 0 not a number", [](TableImage& t) { Poke(t, PolarAt(0), NaN); }, true},
      {"spare value not a number", [](TableImage& t) { Poke(t, SpareValueOffset, NaN); }, true},
      {"first azimuth entry not a number",
       [](TableImage& t) { Poke(t, AzimuthAt(0, 0), std::nanf("")); }, false},
      {"last azimuth entry infinite", [](TableImage& t) { Poke(t, AzimuthAt(85, 360), -INFINITY); },
       false},
      {"azimuth entry huge but finite", [](TableImage& t) { Poke(t, AzimuthAt(40, 200), 3e38f); },
       true},
  };
  const ScatterTable sound = testing::FixedAngleTable(10.0);
  for (const auto& c : cases) {
    alignas(ScatterTable) TableImage image;
    std::memcpy(image, &sound, sizeof image);
    c.change(image);
    // The check on the raw image and the check on the copied ScatterTable must give the same
    // answer.
    EXPECT_EQ(IsUsableTableImage(image), c.usable) << c.what;
    ScatterTable table;
    std::memcpy(&table, image, sizeof table);
    EXPECT_EQ(IsUsableScatterTable(table), c.usable) << c.what;
  }
}

TEST(TableFileRead, ReadsTheFirst125000BytesOfASoundFileOnly) {
  const testing::TemporaryDirectory directory;
  const std::string path = directory.path() + "/table.bin";
  const ScatterTable sound = testing::FixedAngleTable(33.0, 7.0);
  const struct {
    const char* what;
    std::function<void()> make;
    bool read;
  } cases[] = {
      {"missing", [] {}, false},
      {"a directory", [&] { fs::create_directory(path); }, false},
      {"empty",
       [&] {
         ASSERT_TRUE(WriteScatterTableFile(path, sound).ok());
         // Written first and then cut to zero bytes, so the file exists but is empty.
         fs::resize_file(path, 0);
       },
       false},
      {"one byte short",
       [&] {
         ASSERT_TRUE(WriteScatterTableFile(path, sound).ok());
         fs::resize_file(path, TableFileBytes - 1);
       },
       false},
      {"exactly one table", [&] { ASSERT_TRUE(WriteScatterTableFile(path, sound).ok()); }, true},
      {"longer than a table",
       [&] {
         ASSERT_TRUE(WriteScatterTableFile(path, sound).ok());
         // The extra table's worth of bytes must be ignored; the table read equals the first
         // 125000 bytes.
         fs::resize_file(path, 2 * TableFileBytes);
       },
       true},
      {"a table not usable",
       [&] { ASSERT_TRUE(WriteScatterTableFile(path, testing::FixedAngleTable(86.0)).ok()); },
       false},
  };
  for (const auto& c : cases) {
    // Clears the previous case's file or directory, if any, so each case starts with nothing at
    // the path.
    fs::remove_all(path);
    c.make();
    // Prefilled with a different table, so a successful read must be seen to overwrite it.
    ScatterTable table = testing::FixedAngleTable(1.0);
    EXPECT_EQ(ReadScatterTable(path.c_str(), table), c.read) << c.what;
    if (c.read) {
      EXPECT_EQ(std::memcmp(&table, &sound, sizeof table), 0) << c.what;
    }
  }
}

TEST(TableFileRead, FileWithoutReadPermissionIsNotRead) {
  const testing::TemporaryDirectory directory;
  const std::string path = directory.path() + "/table.bin";
  ASSERT_TRUE(WriteScatterTableFile(path, testing::FixedAngleTable(10.0)).ok());
  // The directory stays traversable by others while the file itself gets no permissions at all.
  fs::permissions(directory.path(), fs::perms::owner_all | fs::perms::others_exec);
  fs::permissions(path, fs::perms::none);
  // Run as an ordinary user, since a superuser process could read the file despite its
  // permissions.
  testing::AsAnOrdinaryUser([&] {
    ScatterTable table;
    EXPECT_FALSE(ReadScatterTable(path.c_str(), table));
  });
}

}  // namespace
}  // namespace korvalin
