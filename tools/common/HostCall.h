// A host's calls as the tools make them: the data array of a surface, the
// incident direction and seed of each ray, and the caption of a parameter. The
// slots themselves are written and read through CallDataArray.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CallDataArray.h"
#include "base/EntryPoints.h"

namespace korvalin::trace {

// What a host keeps for the surface and passes unchanged in every call.
struct SurfaceSettings {
  std::string tableDirectory;  // at most MaxDirectoryLength characters
  double transmission;         // user parameter 1
  Direction normal;
};

// A data array of DataArraySlots doubles, zero but for the surface settings:
// the directory text from byte 2000, the transmission in slot 51, the normal.
// The callers have checked the directory text (ReadTableSet does); one with no
// room for its NUL throws std::invalid_argument.
std::vector<double> MakeHostDataArray(const SurfaceSettings& surface);

// Sets the incident direction and the seed of one call.
void SetRay(double* data, const Direction& incident, std::uint32_t seed);

// The SplitMix64 output function: a bijection of 64-bit integers whose outputs
// for consecutive inputs are statistically independent.
std::uint64_t MixBits(std::uint64_t z);

// The caption the library writes for user parameter `number` into a caption
// buffer as a host passes it.
std::string ParameterCaption(UserParamNamesFunction paramNames, int number);

// The seed of ray `index` of a trace seeded with `traceSeed`: output index + 1
// of the SplitMix64 sequence started at traceSeed, cut to 32 bits. One
// reproducible sequence over all 32-bit seeds, the same whichever thread traces it.
std::uint32_t RaySeed(std::uint64_t traceSeed, std::uint64_t index);

}  // namespace korvalin::trace
