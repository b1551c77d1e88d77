#include "CallInput.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "CallContract.h"

namespace korvalin::fuzzing {
namespace {

constexpr int FuzzedSlots[] = {4, 5, 6, 7, 8, 9, SeedSlot, TransmissionParameterSlot};
constexpr std::size_t FuzzedSlotCount = sizeof FuzzedSlots / sizeof FuzzedSlots[0];
constexpr std::size_t TextStart = FuzzedSlotCount * sizeof(double);

// Copies up to `count` bytes of the input from `offset` on; the rest stays zero.
void CopyInput(const std::uint8_t* data, std::size_t size, std::size_t offset, void* out,
               std::size_t count) {
  std::memset(out, 0, count);
  if (size > offset) std::memcpy(out, data + offset, std::min(count, size - offset));
}

}  // namespace

testing::HostDataArray ArrayFromInput(const std::uint8_t* data, std::size_t size) {
  testing::HostDataArray array = CanaryArray();
  double values[FuzzedSlotCount];
  CopyInput(data, size, 0, values, sizeof values);
  for (std::size_t k = 0; k < FuzzedSlotCount; ++k) array.slots[FuzzedSlots[k]] = values[k];
  char* text = reinterpret_cast<char*>(array.data()) + TableDirectoryOffset;
  CopyInput(data, size, TextStart, text, TableDirectoryBytes);
  return array;
}

bool IsFarOffTheUnitSphere(const testing::HostDataArray& array) {
  const Direction k = array.Incident();
  const bool finite = std::isfinite(k.l) && std::isfinite(k.m) && std::isfinite(k.n);
  return finite && k.l * k.l + k.m * k.m + k.n * k.n > 16.0;  // overflow to infinity included
}

}  // namespace korvalin::fuzzing
