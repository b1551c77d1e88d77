/*
 * Validates a table's raw bytes before sampling and derives its cap sine. Entries are copied out
 * of the byte image at their file offsets, so one check serves both a file image and a loaded
 * ScatterTable.
 */
#include "tables/ScatterTable.h"

#include <cmath>
#include <cstring>

namespace korvalin {
namespace {

// The entry of type T stored at byte `offset` of the image.
template <typename T>
T EntryAt(const unsigned char* image, std::size_t offset) {
  T value;
  // memcpy rather than a pointer cast, so an offset that is not aligned for T is still read
  // correctly.
  std::memcpy(&value, image + offset, sizeof value);
  return value;
}

}  // namespace

double CapSineOf(const ScatterTable& table) {
  return std::sin(Deg * table.PolarQuantiles[1] * 0.5);
}

bool IsUsableTableImage(const unsigned char (&image)[TableFileBytes]) {
  for (int j = 1; j < PolarQuantileCount; ++j) {
    const double angle = EntryAt<double>(image, PolarQuantilesOffset + j * sizeof(double));
    if (!std::isfinite(angle) || !(angle < PolarAngleLimit)) return false;
  }
  constexpr int azimuthEntries = AzimuthRowCount * AzimuthQuantileCount;
  for (int k = 0; k < azimuthEntries; ++k) {
    const float azimuth = EntryAt<float>(image, AzimuthQuantilesOffset + k * sizeof(float));
    if (!std::isfinite(azimuth)) return false;
  }
  return true;
}

bool IsUsableScatterTable(const ScatterTable& table) {
  // The cast is sound because the static_asserts pin sizeof(ScatterTable) to TableFileBytes.
  return IsUsableTableImage(reinterpret_cast<const unsigned char(&)[TableFileBytes]>(table));
}

}  // namespace korvalin
