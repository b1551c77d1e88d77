/*
 * Builds the host's data array for a surface, sets each ray's incidence and seed in it, derives
 * per-ray seeds from a trace seed, and reads parameter captions through the library's entry point.
 */
#include "common/HostCall.h"

#include <stdexcept>

namespace korvalin::trace {
namespace {

// Bytes offered for a caption: far more than the longest caption the host allows.
constexpr std::size_t CaptionBufferBytes = 256;

// The golden-ratio step of SplitMix64 between consecutive states.
constexpr std::uint64_t GoldenGamma = 0x9E3779B97F4A7C15ull;

}  // namespace

std::uint64_t MixBits(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

std::vector<double> MakeHostDataArray(const SurfaceSettings& surface) {
  std::vector<double> data(DataArraySlots, 0.0);
  if (!WriteTableDirectory(data.data(), surface.tableDirectory))
    throw std::invalid_argument(surface.tableDirectory + ": directory text too long");
  WriteTransmissionParameter(data.data(), surface.transmission);
  WriteSurfaceNormal(data.data(), surface.normal);
  return data;
}

void SetRay(double* data, const Direction& incident, std::uint32_t seed) {
  WriteIncidentDirection(data, incident);
  WriteSeed(data, static_cast<double>(seed));
}

std::uint32_t RaySeed(std::uint64_t traceSeed, std::uint64_t index) {
  // Ray i takes the state (i+1) golden steps past traceSeed, so index 0 already differs from the
  // trace seed; the low 32 bits of the mixed state become the seed.
  return static_cast<std::uint32_t>(MixBits(traceSeed + (index + 1) * GoldenGamma));
}

std::string ParameterCaption(UserParamNamesFunction paramNames, int number) {
  std::vector<char> buffer(CaptionBufferBytes, '\0');
  buffer[0] = static_cast<char>(number);
  paramNames(buffer.data());
  // Forcing the last byte to NUL keeps the string inside the buffer even if the library fills all
  // 256 bytes.
  buffer.back() = '\0';
  return std::string(buffer.data());
}

}  // namespace korvalin::trace
