// The one-time load of the table set: which call loads it, from which
// directory, and what a defective set does.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "CallDataArray.h"
#include "support/HostDataArray.h"
#include "support/LibraryInstance.h"
#include "support/TemporaryDirectory.h"
#include "support/TestTableSets.h"
#include "storage/TableSetFiles.h"

namespace korvalin {
namespace {

namespace fs = std::filesystem;
using testing::HostDataArray;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// A set whose every table scatters by exactly `polar` degrees (past the first percentile).
struct FixedAngleSet {
  explicit FixedAngleSet(double polar) : polar(polar) {
    testing::WriteTableSet(directory.path(),
                           testing::UniformTableSet(testing::FixedAngleTable(polar)));
  }
  std::string path() const { return directory.path(); }
  testing::TemporaryDirectory directory;
  double polar;
};

// Scatters a ray at normal incidence with the given directory text; returns the
// result and the angle of the scattered ray from +z.
struct CallOutcome {
  int result;
  double angle;
  Direction direction;
};

CallOutcome ScatterWith(const testing::LibraryInstance& library, const std::string& directory,
                        Direction normal = {0.0, 0.0, 1.0}) {
  HostDataArray array;
  array.SetDirectory(directory);
  array.SetNormal(normal);
  array.SetSeed(5.0);  // its first polar draw lies above the first percentile
  const int result = library.Scatter(array.data());
  return {result, testing::AngleBetweenDegrees({0.0, 0.0, 1.0}, array.Incident()),
          array.Incident()};
}

TEST(TableLoad, FirstAcceptedCallLoadsAndLaterDirectoriesAreIgnored) {
  const FixedAngleSet first(10.0), second(20.0);
  const testing::LibraryInstance library;
  // A refused normal loads nothing: the next call loads from its own directory.
  EXPECT_EQ(ScatterWith(library, first.path(), {0.0, 0.0, 0.5}).result, -1);
  const CallOutcome loaded = ScatterWith(library, second.path());
  ASSERT_EQ(loaded.result, 0);
  EXPECT_NEAR(loaded.angle, second.polar, 1e-9);
  // Once loaded, the directory text is not read again, even when it names nothing.
  for (const std::string& later : {first.path(), std::string("/nonexistent"), std::string()}) {
    const CallOutcome outcome = ScatterWith(library, later);
    ASSERT_EQ(outcome.result, 0) << later;
    EXPECT_NEAR(outcome.angle, second.polar, 1e-9) << later;
  }
}

TEST(TableLoad, DownwardNormalPassesTheNormalTestAndLoads) {
  const FixedAngleSet first(10.0), second(20.0);
  const testing::LibraryInstance library;
  // Normal -z with a ray toward +z: refused after its runs, but the set is loaded.
  EXPECT_EQ(ScatterWith(library, first.path(), {0.0, 0.0, -1.0}).result, -1);
  const CallOutcome outcome = ScatterWith(library, second.path());
  ASSERT_EQ(outcome.result, 0);
  EXPECT_NEAR(outcome.angle, first.polar, 1e-9);
}

// Overwrites `bytes` at `offset` of table N's file.
void PatchTableFile(const std::string& directory, int tableNumber, std::size_t offset,
                    const void* bytes, std::size_t size) {
  const std::string path = *TableFilePath(directory, tableNumber);
  std::FILE* file = std::fopen(path.c_str(), "r+b");
  ASSERT_NE(file, nullptr) << path;
  std::fseek(file, static_cast<long>(offset), SEEK_SET);
  std::fwrite(bytes, size, 1, file);
  std::fclose(file);
}

void PatchDouble(const std::string& directory, int tableNumber, std::size_t offset, double value) {
  PatchTableFile(directory, tableNumber, offset, &value, sizeof value);
}

void PatchFloat(const std::string& directory, int tableNumber, std::size_t offset, float value) {
  PatchTableFile(directory, tableNumber, offset, &value, sizeof value);
}

struct DefectCase {
  const char* what;
  std::function<void(const std::string& directory)> damage;
  bool loads;
};

TEST(TableLoad, DefectiveSetIsRefusedAndALaterCallRetries) {
  const std::size_t polar = PolarQuantilesOffset;
  const std::size_t azimuth = AzimuthQuantilesOffset;
  const auto at = [](int table) { return *TableFilePath("", table); };
  const DefectCase cases[] = {
      {"file missing", [&](const std::string& d) { fs::remove(d + at(305)); }, false},
      {"file a directory",
       [&](const std::string& d) {
         fs::remove(d + at(106));
         fs::create_directory(d + at(106));
       },
       false},
      {"file one byte short",
       [&](const std::string& d) { fs::resize_file(d + at(507), TableFileBytes - 1); }, false},
      {"file empty", [&](const std::string& d) { fs::resize_file(d + at(101), 0); }, false},
      {"polar entry 1 not a number",
       [&](const std::string& d) { PatchDouble(d, 203, polar + 8, NaN); }, false},
      {"polar entry 100 infinite",
       [&](const std::string& d) { PatchDouble(d, 404, polar + 800, INFINITY); }, false},
      {"polar entry 86", [&](const std::string& d) { PatchDouble(d, 502, polar + 400, 86.0); },
       false},
      {"azimuth entry not a number",
       [&](const std::string& d) { PatchFloat(d, 307, azimuth + 4 * 31045, NAN); }, false},
      {"azimuth entry infinite",
       [&](const std::string& d) { PatchFloat(d, 101, azimuth, -INFINITY); }, false},
      // Entries that sampling never reads are not checked; longer files are read in part.
      {"polar entry 0 not a number", [&](const std::string& d) { PatchDouble(d, 203, polar, NaN); },
       true},
      {"spare value not a number",
       [&](const std::string& d) { PatchDouble(d, 203, SpareValueOffset, NaN); }, true},
      {"polar entry just below 86",
       [&](const std::string& d) { PatchDouble(d, 101, polar + 800, std::nextafter(86.0, 0.0)); },
       true},
      {"file longer than a table",
       [&](const std::string& d) { fs::resize_file(d + at(207), TableFileBytes + 10); }, true},
  };
  const FixedAngleSet sound(15.0);
  for (const DefectCase& c : cases) {
    const FixedAngleSet damaged(10.0);
    c.damage(damaged.path());
    const testing::LibraryInstance library;
    const CallOutcome outcome = ScatterWith(library, damaged.path());
    if (c.loads) {
      EXPECT_EQ(outcome.result, 0) << c.what;
      continue;
    }
    EXPECT_EQ(outcome.result, -1) << c.what;
    EXPECT_EQ(outcome.direction.n, 1.0) << c.what << ": the incident direction stays";
    const CallOutcome retried = ScatterWith(library, sound.path());
    EXPECT_EQ(retried.result, 0) << c.what;
    EXPECT_NEAR(retried.angle, sound.polar, 1e-9) << c.what;
  }
}

TEST(TableLoad, DirectoryTextOfAnyLengthUpTo373Loads) {
  // A real directory whose path is exactly 373 characters long.
  testing::TemporaryDirectory root;
  std::string path = root.path();
  while (path.size() < MaxDirectoryLength) {
    const std::size_t room = MaxDirectoryLength - path.size() - 1;
    path += "/" + std::string(std::min<std::size_t>(room, 100), 'd');
  }
  ASSERT_EQ(path.size(), MaxDirectoryLength);
  testing::WriteTableSet(path, testing::UniformTableSet(testing::FixedAngleTable(12.0)));
  const testing::LibraryInstance library;
  EXPECT_EQ(ScatterWith(library, path + "x").result, -1);  // 374 characters
  const CallOutcome outcome = ScatterWith(library, path);
  ASSERT_EQ(outcome.result, 0);
  EXPECT_NEAR(outcome.angle, 12.0, 1e-9);
}

TEST(TableLoad, DirectoryTextWithoutNulIsRefusedAndNothingBeyondItIsRead) {
  const FixedAngleSet sound(15.0);
  const testing::LibraryInstance library;
  // The text fills the whole array: bytes 2000 to 2399 hold no NUL.
  std::vector<double> slots(DataArraySlots, 0.0);
  WriteSurfaceNormal(slots.data(), {0.0, 0.0, 1.0});
  WriteIncidentDirection(slots.data(), {0.0, 0.0, 1.0});
  std::memset(DirectoryTextBytes(slots.data()), '/', TableDirectoryBytes);
  EXPECT_EQ(library.Scatter(slots.data()), -1);
  EXPECT_EQ(ScatterWith(library, sound.path()).result, 0);
}

}  // namespace
}  // namespace korvalin
