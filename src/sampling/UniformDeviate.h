// The call's random generator and the uniform deviate drawn from it.
#pragma once

#include <cstdint>

#include "base/ScatterConstants.h"

namespace korvalin {

// Linear congruential generator with the Windows runtime's srand/rand sequence:
// state = state * 214013 + 2531011 (mod 2^32), value = bits 16 to 30 of state.
// Each scattering call seeds its own, so no state is shared between threads.
struct RandomGenerator {
  std::uint32_t state;
};

// srand(seed): the sequence restarts from the 32-bit seed.
inline RandomGenerator SeedRandomGenerator(std::uint32_t seed) { return RandomGenerator{seed}; }

// rand(): the next integer, uniform on 0..32767.
inline int NextRandom(RandomGenerator& generator) {
  generator.state = generator.state * RandomMultiplier + RandomIncrement;
  return static_cast<int>((generator.state >> 16) & 0x7FFFu);
}

// Uniform on [0, 1] with both ends possible: rand() / 32767.
inline double UniformDeviate(RandomGenerator& generator) {
  return NextRandom(generator) / static_cast<double>(RandomMax);
}

}  // namespace korvalin
