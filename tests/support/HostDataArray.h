// A data array filled as the host fills it for one scattering call.
#pragma once

#include <array>
#include <string>

#include "common/RayFrame.h"
#include "base/EntryPoints.h"
#include "sampling/SampleScatterDirection.h"

namespace korvalin::testing {

struct HostDataArray {
  std::array<double, DataArraySlots> slots{};

  // Normal (0, 0, 1), transmission 1, seed 1, direction +z, empty directory text.
  HostDataArray();

  void SetDirectory(const std::string& text);  // text and its NUL at byte 2000
  void SetIncident(const Direction& d);
  void SetNormal(const Direction& d);
  void SetSeed(double seed);
  void SetTransmission(double t);

  Direction Incident() const;  // slots 4 to 6
  double* data() { return slots.data(); }
};

using korvalin::DirectionFromAngles;

// The angle in degrees between two directions (accurate near 0).
double AngleBetweenDegrees(const Direction& u, const Direction& v);

}  // namespace korvalin::testing
