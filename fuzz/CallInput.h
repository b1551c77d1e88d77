// The data array of one fuzzed scattering call, read from the fuzzer's input.
//
// Input layout (bytes past the end of the input count as zero):
//   bytes 0-63    slots 4, 5, 6, 7, 8, 9, 16 and 51: eight doubles as stored
//                 in memory (little-endian)
//   bytes 64-463  the directory text: bytes 2000 to 2399 of the data array
// Every other slot holds a canary.
#pragma once

#include <cstddef>
#include <cstdint>

#include "support/HostDataArray.h"

namespace korvalin::fuzzing {

testing::HostDataArray ArrayFromInput(const std::uint8_t* data, std::size_t size);

// An incident direction of finite components longer than 4. With a normal
// that rejects its draws, such a call makes up to a million draws (1000 runs of
// 1001), the cost of thousands of other inputs, while reaching no path that
// nearer directions do not; the call targets leave these to the tests.
// (Directions shorter than cos 25 degrees are refused at once, beyond the grid.)
bool IsFarOffTheUnitSphere(const testing::HostDataArray& array);

}  // namespace korvalin::fuzzing
