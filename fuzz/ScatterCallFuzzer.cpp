// Fuzzes one scattering call on a sound table set loaded once at start:
// arbitrary slots 4 to 9, 16 and 51 (layout in CallInput.h), checked against
// the call rules; incident directions far off the unit sphere are left out
// (see IsFarOffTheUnitSphere). The directory text of the input is not read by
// the call, the set being loaded; it goes to the reading of the directory text
// and the joining of the table paths, checked against their rules here.
//
// The library's sources are compiled into this program, instrumented, so the
// fuzzer sees the paths an input reaches. Fresh loads are fuzz_table_files'.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "CallContract.h"
#include "CallDataArray.h"
#include "CallInput.h"
#include "SoundTableSet.h"
#include "base/EntryPoints.h"
#include "base/Platform.h"
#include "tables/TableFileName.h"

namespace korvalin {
namespace {

// The directory text is accepted exactly when it ends within 374 bytes, and
// then every table path is the text, the prefix, the TableNumber and ".bin".
void CheckTablePaths(const testing::HostDataArray& array) {
  char directory[TableDirectoryBytes];
  const bool accepted = ReadTableDirectory(array.slots.data(), directory);
  const char* text = DirectoryTextBytes(array.data());
  const void* end = std::memchr(text, '\0', TableDirectoryBytes);
  const bool fits = end != nullptr && static_cast<const char*>(end) - text <= 373;
  fuzzing::Require(accepted == fits,
                   "the directory text is accepted when it ends within 374 bytes");
  if (!accepted) return;
  for (int row = 0; row < TableCount; ++row) {
    char path[PathBufferBytes];
    const int number = TableNumberOfRow(row);
    fuzzing::Require(FormatTablePath(directory, number, path), "every table path fits");
    const std::string expected =
        std::string(text) + TableNamePrefix + std::to_string(number) + ".bin";
    fuzzing::Require(expected == path, "the table path is the directory, prefix, number and .bin");
  }
}

}  // namespace
}  // namespace korvalin

// Loads the sound set into the library linked here, once for the whole run.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  korvalin::testing::HostDataArray array;
  array.SetDirectory(korvalin::fuzzing::SoundSetDirectory());
  korvalin::fuzzing::Require(UserScatterDefinition(array.data()) == 0, "the sound set loads");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvalin;
  const testing::HostDataArray before = fuzzing::ArrayFromInput(data, size);
  CheckTablePaths(before);
  if (fuzzing::IsFarOffTheUnitSphere(before)) return -1;  // not added to the corpus
  testing::HostDataArray after = before;
  const int result = UserScatterDefinition(after.data());
  fuzzing::CheckCallContract(before, after, result);
  return 0;
}
