// The scalar inputs of a scattering call as the host leaves them in the data array.
#pragma once

#include <cmath>
#include <cstdint>

namespace korvalin {

// Seed slot truncated toward zero to a signed 64-bit integer, low 32 bits kept.
// Not a number, or a magnitude of 2^63 or more, is the integer -2^63: seed 0.
inline std::uint32_t SeedFromSlot(double value) {
  constexpr double TwoToThe63 = 9223372036854775808.0;
  if (!(std::fabs(value) < TwoToThe63)) return 0u;
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(value)));
}

// Transmission in (0, 1]; anything else, not a number included, becomes 1.
inline double ClampTransmission(double value) {
  return (value > 0.0 && value <= 1.0) ? value : 1.0;
}

}  // namespace korvalin
