// Fuzzes the library against the test suite's line-by-line transcription of
// the scattering call: the same data array (layout in CallInput.h, the
// directory text unused, directions far off the unit sphere left out) given to
// both, on the same table set loaded once.
// The result and every slot must agree bit for bit; any difference is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "CallContract.h"
#include "CallInput.h"
#include "base/EntryPoints.h"
#include "support/TemporaryDirectory.h"
#include "support/TestTableSets.h"
#include "support/TranscribedCall.h"

namespace korvalin {
namespace {

// The varied set with corners a sound table may have: rows reaching past 85
// degrees, negative polar angles at the low percentiles, azimuths far outside
// a turn, an entry 0 that is never read.
std::vector<ScatterTable> DifferentialTableSet() {
  std::vector<ScatterTable> tables = testing::VariedTableSet();
  for (int row = 0; row < TableCount; ++row) {
    ScatterTable& table = tables[row];
    table.PolarQuantiles[0] = -1e300;
    if (row % 5 == 1) {
      table.PolarQuantiles[99] = 85.5;
      table.PolarQuantiles[100] = 85.99;
    } else if (row % 5 == 2) {
      for (int j = 1; j <= 10; ++j) table.PolarQuantiles[j] = -0.5 * j;
    } else if (row % 5 == 3) {
      for (auto& azimuths : table.AzimuthQuantiles) {
        for (float& azimuth : azimuths) azimuth = 1e6f - 7.0f * azimuth;
      }
    }
  }
  return tables;
}

const std::vector<ScatterTable>& Tables() {
  static const std::vector<ScatterTable> tables = DifferentialTableSet();
  return tables;
}

}  // namespace
}  // namespace korvalin

// Loads the set into the library linked here, once for the whole run.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace korvalin;
  const testing::TemporaryDirectory directory;
  testing::WriteTableSet(directory.path(), Tables());
  testing::HostDataArray array;
  array.SetDirectory(directory.path());
  fuzzing::Require(UserScatterDefinition(array.data()) == 0, "the set loads");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvalin;
  static testing::TranscribedCall transcribed(Tables());
  testing::HostDataArray library = fuzzing::ArrayFromInput(data, size);
  if (fuzzing::IsFarOffTheUnitSphere(library)) return -1;  // not added to the corpus
  testing::HostDataArray expected = library;
  const int result = UserScatterDefinition(library.data());
  fuzzing::Require(result == transcribed.Call(expected.data()),
                   "the library returns what the transcription returns");
  for (int slot = 0; slot < DataArraySlots; ++slot) {
    if (std::memcmp(&library.slots[slot], &expected.slots[slot], sizeof(double)) == 0) continue;
    std::fprintf(stderr, "slot %d: library %a, transcription %a\n", slot, library.slots[slot],
                 expected.slots[slot]);
    fuzzing::Require(false, "every slot agrees bit for bit with the transcription");
  }
  return 0;
}
