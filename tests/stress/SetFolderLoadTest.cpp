// What the library loads from a folder `tables make` has written into:
// exactly the 35 table files of DIR/QVX, whatever lies beside them (the
// set's record, the folders an interrupted make leaves).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "TableFileOpens.h"
#include "storage/SetFolderNames.h"
#include "storage/SetRecord.h"
#include "storage/SetReplacement.h"
#include "storage/TableSetFiles.h"
#include "support/HostDataArray.h"
#include "support/LibraryInstance.h"
#include "support/TemporaryDirectory.h"
#include "support/TestTableSets.h"

namespace korvalin {
namespace {

// The polar angle of every table in the leftover sets: no table of the set in use has it.
constexpr double LeftoverPolarDegrees = 80.0;

TEST(SetFolderLoad, TheLibraryOpensTheThirtyFiveTablesOfQvxAndNothingBesideThem) {
  const testing::TemporaryDirectory directory;
  const std::string dir = directory.path();
  SetRecord record;
  record.model = "distinct";
  const SetWriting writing =
      WriteTableSetSafely(dir, testing::DistinctTableSet(), RecordText(RecordEntries(record)), {});
  ASSERT_TRUE(writing.written.ok()) << writing.written.error();
  const ScatterTable leftover = testing::FixedAngleTable(LeftoverPolarDegrees);
  for (const std::string& folder : {NewSetFolderPath(dir), OldSetFolderPath(dir)}) {
    ASSERT_TRUE(CreateNewFolder(folder).ok());
    for (int row = 0; row < TableCount; ++row)
      ASSERT_TRUE(WriteScatterTableFile(PathInFolder(folder, TableFileName(TableNumberOfRow(row))),
                                        leftover)
                      .ok());
  }

  const testing::TableFileOpens opens(dir);
  const testing::LibraryInstance library;
  int served = 0;
  for (const double theta : {0.0, 7.0, 12.0, 19.0})
    for (const double seed : {1.0, 5.0, 77.0}) {
      testing::HostDataArray data;
      data.SetDirectory(dir);
      data.SetSeed(seed);
      const Direction incident = testing::DirectionFromAngles(theta, 40.0);
      data.SetIncident(incident);
      if (library.Scatter(data.data()) != ResultSuccess) continue;
      ++served;
      // The scattered angle names a table of the set in use.
      const double angle = testing::AngleBetweenDegrees(incident, data.Incident());
      bool ofTheSet = false;
      for (int row = 0; row < TableCount; ++row)
        ofTheSet = ofTheSet || std::abs(angle - testing::DistinctPolarAngle(row)) < 1e-6;
      EXPECT_TRUE(ofTheSet) << angle << " degrees at incidence " << theta;
    }
  EXPECT_GT(served, 0);

  std::vector<std::string> tables;
  for (int row = 0; row < TableCount; ++row)
    tables.push_back(*TableFilePath(dir, TableNumberOfRow(row)));
  EXPECT_EQ(opens.paths(), tables) << "the record and the leftover folders are never opened";
}

}  // namespace
}  // namespace korvalin
