#include "support/HostDataArray.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace korvalin::testing {

HostDataArray::HostDataArray() {
  SetNormal({0.0, 0.0, 1.0});
  SetIncident({0.0, 0.0, 1.0});
  SetSeed(1.0);
  SetTransmission(1.0);
}

void HostDataArray::SetDirectory(const std::string& text) {
  if (text.size() >= TableDirectoryBytes) throw std::invalid_argument("directory text too long");
  char* bytes = reinterpret_cast<char*>(slots.data()) + TableDirectoryOffset;
  std::memcpy(bytes, text.c_str(), text.size() + 1);
}

void HostDataArray::SetIncident(const Direction& d) {
  slots[DirectionSlot] = d.l;
  slots[DirectionSlot + 1] = d.m;
  slots[DirectionSlot + 2] = d.n;
}

void HostDataArray::SetNormal(const Direction& d) {
  slots[NormalSlot] = d.l;
  slots[NormalSlot + 1] = d.m;
  slots[NormalSlot + 2] = d.n;
}

void HostDataArray::SetSeed(double seed) { slots[SeedSlot] = seed; }
void HostDataArray::SetTransmission(double t) { slots[TransmissionParameterSlot] = t; }

Direction HostDataArray::Incident() const {
  return {slots[DirectionSlot], slots[DirectionSlot + 1], slots[DirectionSlot + 2]};
}

double AngleBetweenDegrees(const Direction& u, const Direction& v) {
  const double cx = u.m * v.n - u.n * v.m;
  const double cy = u.n * v.l - u.l * v.n;
  const double cz = u.l * v.m - u.m * v.l;
  const double dot = u.l * v.l + u.m * v.m + u.n * v.n;
  return std::atan2(std::sqrt(cx * cx + cy * cy + cz * cz), dot) / Deg;
}

}  // namespace korvalin::testing
