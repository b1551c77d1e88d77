// The joint law of the two successive generator values a draw takes, k1 for
// u1 and k2 for u2, when the state before k1 is uniform over its 2^32 values.
//
// Write the state that yields k1 as b31 2^31 + k1 2^16 + lo. The next state is
// that times 214013 plus 2531011, whose bits 16 to 30 are
//   k2 = (214013 k1 + floor((214013 lo + 2531011) / 2^16)) mod 2^15,
// bit 31 dropping out. So the states that give (k1, k2) number
// SuccessorStates(k2 - 214013 k1 mod 2^15): twice the lo that give that offset.
// They add up to 2^17 for each k1 and to 2^32 in all, not 2^32 / 2^30 = 4 for
// every pair; some pairs never occur.
#pragma once

#include <cstdint>
#include <vector>

#include "base/ScatterConstants.h"

namespace korvalin::trace {

// The generator's states: a run's draw of (u1, u2) starts from one of them.
constexpr double GeneratorStates = 4294967296.0;  // 2^32

// Values of the 15-bit offset k2 - 214013 k1 (mod 2^15).
constexpr int PairOffsetCount = RandomMax + 1;

// The offset of k2 from what 214013 k1 predicts, mod 2^15.
inline int PairOffset(std::uint32_t multipliedFirst, int second) {
  return static_cast<int>((static_cast<std::uint32_t>(second) - multipliedFirst) & RandomMax);
}

// 214013 k1 mod 2^15, the part of the offset that depends on k1 alone.
inline std::uint32_t MultipliedFirst(int first) {
  return (RandomMultiplier * static_cast<std::uint32_t>(first)) & RandomMax;
}

// For each offset, the number of generator states whose two values have it.
std::vector<std::uint32_t> SuccessorStates();

}  // namespace korvalin::trace
