// The scattering entry point: one call per ray that reaches the surface.
#include <cmath>
#include <cstdint>

#include "host/CallInputs.h"
#include "base/EntryPoints.h"
#include "base/ScatterConstants.h"
#include "sampling/SampleScatterDirection.h"
#include "sampling/SelectScatterTable.h"
#include "sampling/UniformDeviate.h"
#include "tables/ScatterTableSet.h"

namespace korvalin {
namespace {

bool IsFinite(const Direction& d) {
  return std::isfinite(d.l) && std::isfinite(d.m) && std::isfinite(d.n);
}

// The library models only surfaces whose normal is the local z axis, either way.
bool IsAlongZ(const Direction& normal) {
  return IsFinite(normal) && std::fabs(normal.n) >= MinNormalZ;
}

Direction ReadDirection(const double* data, int firstSlot) {
  return Direction{data[firstSlot], data[firstSlot + 1], data[firstSlot + 2]};
}

void WriteDirection(double* data, int firstSlot, const Direction& d) {
  data[firstSlot] = d.l;
  data[firstSlot + 1] = d.m;
  data[firstSlot + 2] = d.n;
}

}  // namespace
}  // namespace korvalin

// Returns 0 with the scattered direction in slots 4 to 6, or -1 with them unchanged.
KORVALIN_EXPORT std::int32_t UserScatterDefinition(double* data) {
  using namespace korvalin;
  RandomGenerator generator = SeedRandomGenerator(SeedFromSlot(data[SeedSlot]));
  const double transmission = ClampTransmission(data[TransmissionParameterSlot]);
  const Direction incident = ReadDirection(data, DirectionSlot);
  const Direction normal = ReadDirection(data, NormalSlot);
  data[TransmissionOutputSlot] = transmission;
  data[UnitOutputSlot] = 1.0;

  if (!IsAlongZ(normal)) return ResultRefused;
  if (!LoadScatterTables(data)) return ResultRefused;
  if (!IsFinite(incident)) return ResultRefused;
  if (incident.n < BeyondGridCosine) return ResultRefused;

  const IncidentRay ray = MakeIncidentRay(incident);
  const IncidenceAngles angles = FoldIncidenceAngles(incident.l, incident.m, incident.n);
  SelectedTable table{};
  if (!SelectScatterTable(angles, generator, table)) return ResultRefused;

  Direction scattered{};
  if (!SampleScatterDirection(ray, normal, angles.signs, table, generator, scattered))
    return ResultRefused;
  WriteDirection(data, DirectionSlot, scattered);
  return ResultSuccess;
}
