/*
 * Writes a set of identical graded tables into a temporary directory on first request and returns
 * its path; the function-local static keeps that directory for the whole run.
 */
#include "SoundTableSet.h"

#include "support/TemporaryDirectory.h"
#include "support/TestTableSets.h"

namespace korvalin::fuzzing {
namespace {

// The directory with the set written into it.
struct SoundSet {
  SoundSet() { testing::WriteTableSet(directory.path(), testing::UniformTableSet(GradedTable())); }
  testing::TemporaryDirectory directory;
};

}  // namespace

ScatterTable GradedTable() {
  ScatterTable table = testing::FixedAngleTable(0.0);
  // Entry 100 comes to 85.9, just under the 86 that MeetsTableRules rejects.
  for (int j = 0; j < PolarQuantileCount; ++j) table.PolarQuantiles[j] = 0.859 * j;
  return table;
}

const std::string& SoundSetDirectory() {
  static const SoundSet set;
  return set.directory.path();
}

}  // namespace korvalin::fuzzing
