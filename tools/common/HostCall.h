// The data array of one scattering call, filled as a host fills it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/EntryPoints.h"
#include "sampling/SampleScatterDirection.h"

namespace korvalin::trace {

// What a host keeps for the surface and passes unchanged in every call.
struct SurfaceSettings {
  std::string tableDirectory;  // at most MaxDirectoryLength characters
  double transmission;         // user parameter 1
  Direction normal;
};

// A data array of DataArraySlots doubles carrying the surface settings: the
// directory text from byte 2000, the transmission in slot 51, the normal.
std::vector<double> MakeHostDataArray(const SurfaceSettings& surface);

// Sets the incident direction and the seed of one call.
void SetRay(double* data, const Direction& incident, std::uint32_t seed);

// The direction in slots 4 to 6 after a call that returned 0.
Direction ScatteredDirection(const double* data);

// The transmission the library handed back in slot 12.
double HandedBackTransmission(const double* data);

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
