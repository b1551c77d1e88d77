/*
 * Reads --angles-in into an angle unit, converts angles to degrees, and words the refusal for
 * files whose angles look like radians.
 */
#include "korvalin/tables/data/AngleUnits.h"

#include <fmt/format.h>

#include "base/ScatterConstants.h"

namespace korvalin::tables {

std::optional<AngleUnit> AngleUnitNamed(const std::string& name) {
  if (name == DegreesName) return AngleUnit::Degrees;
  if (name == RadiansName) return AngleUnit::Radians;
  return std::nullopt;
}

SaidAngleUnit AngleUnitSaid(const std::string& text) {
  // Empty text means the unit was not said, and the angles are taken as degrees.
  if (text.empty()) return std::nullopt;
  return AngleUnitNamed(text);
}

double DegreesOf(double angle, SaidAngleUnit unit) {
  // An unsaid unit is treated as degrees. For example, 0.01 radians becomes about 0.573 degrees.
  return unit == AngleUnit::Radians ? angle * InverseDeg : angle;
}

std::string RadiansRefusal(const std::string& name, const std::string& what) {
  // The message names both --angles-in values, so the user can choose either way of reading the
  // file.
  return fmt::format(
      "{}: {}, as angles in radians would; give --angles-in radians if they are radians, or "
      "--angles-in degrees if they are degrees",
      name, what);
}

}  // namespace korvalin::tables
