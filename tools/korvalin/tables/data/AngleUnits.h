// Angles as a file gives them: in degrees, as every reader takes them, or in
// radians, converted on reading (--angles-in radians). Files in radians read as
// degrees would give patterns a fiftieth of their width, so a file whose angles
// all look like radians is refused unless --angles-in says which unit they are.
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
    "the unit of the CSV's angles: degrees or radians (converted on reading); without it they "
    "are degrees, and a file whose angles all look like radians is refused";

// Polar angles, or a profile's angles, that all lie within this many units look
// like radians: a quarter turn is 1.571 radians, and a scattering pattern in
// degrees is rarely narrower than 1.6 degrees across.
constexpr double RadiansLookAlike = 1.6;

// The unit --angles-in names; nothing for another name.
std::optional<AngleUnit> AngleUnitNamed(const std::string& name);

// The unit a file's angles are in as the command line says it: --angles-in's
// value, or nothing when it was not given (TEXT empty). Unsaid, angles are
// degrees, and a file whose angles look like radians is refused.
using SaidAngleUnit = std::optional<AngleUnit>;
SaidAngleUnit AngleUnitSaid(const std::string& text);

// An angle given in `unit` (degrees when unsaid), in degrees.
double DegreesOf(double angle, SaidAngleUnit unit);

// Whether a look-alike of radians is to be refused: the unit was not said.
inline bool RefusesRadiansLookAlike(SaidAngleUnit unit) { return !unit.has_value(); }

// The refusal of file `name` whose angles (`what`, for example "every angle
// lies within 1.6") look like radians, with the two ways to read it.
std::string RadiansRefusal(const std::string& name, const std::string& what);

}  // namespace korvalin::tables
