// Angles as a file gives them: in degrees, as every reader takes them, or in
// radians, converted on reading (--angles-in radians). Files in radians read as
// degrees would give patterns a fiftieth of their width without a word, so a
// file whose angles all look like radians is warned about.
#pragma once

#include <optional>
#include <string>

namespace korvalin::tables {

enum class AngleUnit { Degrees, Radians };

// The values of --angles-in.
inline constexpr const char* DegreesName = "degrees";
inline constexpr const char* RadiansName = "radians";

// The help text of --angles-in, for every command that reads angles from a CSV.
inline constexpr const char* AnglesInHelp =
    "the unit of the CSV's angles: degrees (the default) or radians (converted on reading)";

// Polar angles, or a profile's angles, that all lie within this many units look
// like radians: a quarter turn is 1.571 radians, and a scattering pattern in
// degrees is rarely narrower than 1.6 degrees across.
constexpr double RadiansLookAlike = 1.6;

// The unit --angles-in names; nothing for another name.
std::optional<AngleUnit> AngleUnitNamed(const std::string& name);

// An angle given in `unit`, in degrees.
double DegreesOf(double angle, AngleUnit unit);

// The warning that the angles of file `name` (`what`, for example "every angle
// lies within 1.6") look like radians.
std::string RadiansWarning(const std::string& name, const std::string& what);

}  // namespace korvalin::tables
