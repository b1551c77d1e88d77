/*
 * Finds how many generator states give each 15-bit pair offset by trying all 2^16 low halves of
 * the state, each counted twice for bit 31.
 */
#include "korvalin/expected/GeneratorPairs.h"

namespace korvalin::trace {

std::vector<std::uint32_t> SuccessorStates() {
  constexpr std::uint32_t LowValues = 1u << 16;
  constexpr std::uint32_t TopBitValues = 2;  // b31 does not reach bits 16 to 30
  std::vector<std::uint32_t> states(PairOffsetCount, 0);
  for (std::uint32_t lo = 0; lo < LowValues; ++lo) {
    // The carry from the low half into bits 16 to 30 is the offset; lo = 0 gives 2531011 >> 16 =
    // 38.
    const std::uint32_t carried = ((RandomMultiplier * lo + RandomIncrement) >> 16) & RandomMax;
    states[carried] += TopBitValues;
  }
  return states;
}

}  // namespace korvalin::trace
