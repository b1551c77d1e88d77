// A table file that exists but may not be read: the load fails like any other
// defect, and a later call with a sound set loads it.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/HostDataArray.h"
#include "support/LibraryInstance.h"
#include "support/OrdinaryUser.h"
#include "support/TemporaryDirectory.h"
#include "support/TestTableSets.h"
#include "storage/TableSetFiles.h"

namespace korvalin {
namespace {

TEST(TableFaults, UnreadableFileIsRefusedAndASoundSetLoadsAfterIt) {
  namespace fs = std::filesystem;
  testing::TemporaryDirectory damaged;
  testing::TemporaryDirectory sound;
  testing::WriteTableSet(damaged.path(), testing::UniformTableSet(testing::FixedAngleTable(10.0)));
  fs::permissions(*TableFilePath(damaged.path(), 304), fs::perms::none);
  testing::WriteTableSet(sound.path(), testing::UniformTableSet(testing::FixedAngleTable(15.0)));
  for (const std::string& folder : {damaged.path(), sound.path()})
    fs::permissions(folder, fs::perms::owner_all | fs::perms::others_exec);
  const testing::LibraryInstance library;

  testing::AsAnOrdinaryUser([&] {
    testing::HostDataArray refused;
    refused.SetDirectory(damaged.path());
    EXPECT_EQ(library.Scatter(refused.data()), -1);
    EXPECT_EQ(refused.Incident().n, 1.0) << "the incident direction stays";

    testing::HostDataArray served;
    served.SetDirectory(sound.path());
    served.SetSeed(5.0);  // its first polar draw lies above the first percentile
    ASSERT_EQ(library.Scatter(served.data()), 0);
    EXPECT_NEAR(testing::AngleBetweenDegrees({0.0, 0.0, 1.0}, served.Incident()), 15.0, 1e-9);
  });
}

}  // namespace
}  // namespace korvalin
