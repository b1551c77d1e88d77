// A data array filled as the host fills it for one scattering call: the array
// the tests own, written and read through the host's CallDataArray.h.
#pragma once

#include <array>
#include <stdexcept>
#include <string>

#include "CallDataArray.h"
#include "base/EntryPoints.h"
#include "common/RayFrame.h"

namespace korvalin::testing {

struct HostDataArray {
  std::array<double, DataArraySlots> slots{};

  // Normal (0, 0, 1), transmission 1, seed 1, direction +z, empty directory text.
  HostDataArray() {
    SetNormal({0.0, 0.0, 1.0});
    SetIncident({0.0, 0.0, 1.0});
    SetSeed(1.0);
    SetTransmission(1.0);
  }

  // The text and its NUL at byte 2000; a text with no room for its NUL throws.
  void SetDirectory(const std::string& text) {
    if (!WriteTableDirectory(data(), text)) throw std::invalid_argument("directory text too long");
  }
  void SetIncident(const Direction& d) { WriteIncidentDirection(data(), d); }
  void SetNormal(const Direction& d) { WriteSurfaceNormal(data(), d); }
  void SetSeed(double seed) { WriteSeed(data(), seed); }
  void SetTransmission(double t) { WriteTransmissionParameter(data(), t); }

  Direction Incident() const { return ReadScatteredDirection(data()); }  // slots 4 to 6
  double* data() { return slots.data(); }
  const double* data() const { return slots.data(); }
};

using korvalin::DirectionFromAngles;

// The angle in degrees between two directions (accurate near 0).
double AngleBetweenDegrees(const Direction& u, const Direction& v);

}  // namespace korvalin::testing
