#include "korvalin/tables/data/AngleUnits.h"

#include <fmt/format.h>

#include "base/ScatterConstants.h"

namespace korvalin::tables {

std::optional<AngleUnit> AngleUnitNamed(const std::string& name) {
  if (name == DegreesName) return AngleUnit::Degrees;
  if (name == RadiansName) return AngleUnit::Radians;
  return std::nullopt;
}

double DegreesOf(double angle, AngleUnit unit) {
  return unit == AngleUnit::Radians ? angle * InverseDeg : angle;
}

std::string RadiansWarning(const std::string& name, const std::string& what) {
  return fmt::format(
      "{}: {}, as angles in radians would; they were read as degrees (give --angles-in radians "
      "if they are radians)",
      name, what);
}

}  // namespace korvalin::tables
