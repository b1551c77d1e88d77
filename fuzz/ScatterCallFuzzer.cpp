// Fuzzes one scattering call: arbitrary slots 4 to 9, 16 and 51 and arbitrary
// directory text, against a sound table set.
//
// Input layout (bytes past the end of the input count as zero):
//   bytes 0-63    slots 4, 5, 6, 7, 8, 9, 16 and 51: eight doubles as stored
//                 in memory (little-endian)
//   byte  64      bit 0 set: the call is also made on a fresh instance (below)
//   bytes 65-464  the directory text: bytes 2000 to 2399 of the data array
//
// The call is made on the library linked into this program (instrumented, so
// the fuzzer sees the paths an input reaches), whose set was loaded at start:
// the directory text is not read there. With bit 0 set the same call is also
// made on a fresh instance of the built module, whose set is still unloaded,
// so the text is read and the load tried.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "CallContract.h"
#include "SoundTableSet.h"
#include "host/EntryPoints.h"
#include "support/HostDataArray.h"
#include "support/LibraryInstance.h"

namespace korvalin {
namespace {

constexpr int FuzzedSlots[] = {4, 5, 6, 7, 8, 9, SeedSlot, TransmissionParameterSlot};
constexpr std::size_t FlagsByte = sizeof FuzzedSlots / sizeof FuzzedSlots[0] * sizeof(double);
constexpr std::size_t TextStart = FlagsByte + 1;
constexpr std::uint8_t FreshInstanceFlag = 1;

// Copies up to `count` bytes of the input from `offset` on; the rest stays zero.
void CopyInput(const std::uint8_t* data, std::size_t size, std::size_t offset, void* out,
               std::size_t count) {
  std::memset(out, 0, count);
  if (size > offset) std::memcpy(out, data + offset, std::min(count, size - offset));
}

// The data array of the input, every other slot a canary.
testing::HostDataArray ArrayFromInput(const std::uint8_t* data, std::size_t size) {
  testing::HostDataArray array = fuzzing::CanaryArray();
  double values[sizeof FuzzedSlots / sizeof FuzzedSlots[0]];
  CopyInput(data, size, 0, values, sizeof values);
  for (std::size_t k = 0; k < sizeof values / sizeof values[0]; ++k) array.slots[FuzzedSlots[k]] = values[k];
  char* text = reinterpret_cast<char*>(array.data()) + TableDirectoryOffset;
  CopyInput(data, size, TextStart, text, TableDirectoryBytes);
  return array;
}

// Makes the call on `scatter` and checks the call rules.
int CallAndCheck(UserScatterDefinitionFunction scatter, const testing::HostDataArray& before) {
  testing::HostDataArray after = before;
  const int result = scatter(after.data());
  fuzzing::CheckCallContract(before, after, result);
  return result;
}

// The call on an instance whose set is still unloaded, so the text is read.
void CallOnFreshInstance(const testing::HostDataArray& before) {
  const testing::LibraryInstance library;
  CallAndCheck(library.scatter(), before);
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
  const testing::HostDataArray before = ArrayFromInput(data, size);
  CallAndCheck(UserScatterDefinition, before);
  if (size > FlagsByte && (data[FlagsByte] & FreshInstanceFlag) != 0) CallOnFreshInstance(before);
  return 0;
}
