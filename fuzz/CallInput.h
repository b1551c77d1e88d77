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

}  // namespace korvalin::fuzzing
