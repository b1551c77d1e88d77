// The host's data array of one scattering call, written and read as the host
// does: the inputs it writes before a call and the outputs it reads back after.
// Plain functions over the DataArraySlots doubles a host allocates, with no
// allocation and nothing beyond the standard library, so that every program
// that plays the host (the tools, the tests, the fuzz targets and the plain
// case host) fills the array through this one header.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "base/Direction.h"
#include "base/ScatterConstants.h"

namespace korvalin {

// ---- Inputs a host writes before a call -------------------------------------

// The bytes 2000 to 2399 of the array, where the directory text lives.
inline char* DirectoryTextBytes(double* data) {
  return reinterpret_cast<char*>(data) + TableDirectoryOffset;
}
inline const char* DirectoryTextBytes(const double* data) {
  return reinterpret_cast<const char*>(data) + TableDirectoryOffset;
}

// Whether a directory text of `length` characters fits its bytes with its NUL.
inline bool DirectoryTextFits(std::size_t length) { return length < TableDirectoryBytes; }

// Writes the text and its NUL from byte 2000, leaving the bytes after the NUL
// as they were. A text with no room for its NUL writes nothing and gives false.
inline bool WriteTableDirectory(double* data, std::string_view text) {
  if (!DirectoryTextFits(text.size())) return false;
  char* bytes = DirectoryTextBytes(data);
  std::memcpy(bytes, text.data(), text.size());
  bytes[text.size()] = '\0';
  return true;
}

// Writes a direction's l, m, n into three consecutive slots from `firstSlot`.
inline void WriteDirectionSlots(double* data, int firstSlot, const Direction& d) {
  data[firstSlot] = d.l;
  data[firstSlot + 1] = d.m;
  data[firstSlot + 2] = d.n;
}

// The incident direction, in slots 4 to 6.
inline void WriteIncidentDirection(double* data, const Direction& incident) {
  WriteDirectionSlots(data, DirectionSlot, incident);
}

// The surface normal, in slots 7 to 9.
inline void WriteSurfaceNormal(double* data, const Direction& normal) {
  WriteDirectionSlots(data, NormalSlot, normal);
}

// The seed of the call's random sequence, in slot 16.
inline void WriteSeed(double* data, double seed) { data[SeedSlot] = seed; }

// User parameter 1, the transmission, in slot 51.
inline void WriteTransmissionParameter(double* data, double transmission) {
  data[TransmissionParameterSlot] = transmission;
}

// ---- Outputs a host reads after a call --------------------------------------

// Slots 4 to 6: the scattered direction after a call that returned 0; the
// incident direction, untouched, before a call or after a refusal.
inline Direction ReadScatteredDirection(const double* data) {
  return Direction{data[DirectionSlot], data[DirectionSlot + 1], data[DirectionSlot + 2]};
}

// The transmission the library handed back in slot 12.
inline double ReadHandedBackTransmission(const double* data) {
  return data[TransmissionOutputSlot];
}

// The value the library writes into slot 10 (1.0) on every call.
inline double ReadUnitOutput(const double* data) { return data[UnitOutputSlot]; }

}  // namespace korvalin
