// The planted fault: the sound entry point (renamed by the build) followed by
// a mirror of the scattered direction across the x-z plane.
#include "base/EntryPoints.h"
#include "base/ScatterConstants.h"

#undef UserScatterDefinition

KORVALIN_EXPORT std::int32_t UserScatterDefinition(double* data) {
  const std::int32_t result = SoundUserScatterDefinition(data);
  if (result == 0) data[korvalin::DirectionSlot + 1] = -data[korvalin::DirectionSlot + 1];
  return result;
}
