#include "CallInput.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "CallContract.h"
#include "CallDataArray.h"

namespace korvalin::fuzzing {
namespace {

// The doubles of the input's first bytes, in the order of the layout.
struct FuzzedValues {
  Direction incident;   // slots 4 to 6
  Direction normal;     // slots 7 to 9
  double seed;          // slot 16
  double transmission;  // slot 51
};
static_assert(sizeof(FuzzedValues) == 8 * sizeof(double), "eight doubles, no padding");
constexpr std::size_t TextStart = sizeof(FuzzedValues);

// Copies up to `count` bytes of the input from `offset` on; the rest stays zero.
void CopyInput(const std::uint8_t* data, std::size_t size, std::size_t offset, void* out,
               std::size_t count) {
  std::memset(out, 0, count);
  if (size > offset) std::memcpy(out, data + offset, std::min(count, size - offset));
}

}  // namespace

testing::HostDataArray ArrayFromInput(const std::uint8_t* data, std::size_t size) {
  testing::HostDataArray array = CanaryArray();
  FuzzedValues values;
  CopyInput(data, size, 0, &values, sizeof values);
  WriteIncidentDirection(array.data(), values.incident);
  WriteSurfaceNormal(array.data(), values.normal);
  WriteSeed(array.data(), values.seed);
  WriteTransmissionParameter(array.data(), values.transmission);
  CopyInput(data, size, TextStart, DirectoryTextBytes(array.data()), TableDirectoryBytes);
  return array;
}

bool IsFarOffTheUnitSphere(const testing::HostDataArray& array) {
  const Direction k = array.Incident();
  const bool finite = std::isfinite(k.l) && std::isfinite(k.m) && std::isfinite(k.n);
  return finite && k.l * k.l + k.m * k.m + k.n * k.n > 16.0;  // overflow to infinity included
}

}  // namespace korvalin::fuzzing
