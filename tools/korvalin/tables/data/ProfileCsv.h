// Reading a datasheet profile: the relative intensity against the angle from
// the beam axis along one axis of the diffuser, one `angle,intensity` pair per
// line, as digitised from a datasheet's curve.
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "korvalin/tables/data/AngleUnits.h"

namespace korvalin::tables {

constexpr char ProfileCsvHeader[] = "angle,intensity";

// The largest angle a profile may reach on either side, degrees.
constexpr double ProfileAngleLimit = 180.0;

// A profile as read: angles increasing within [-180, 180] degrees, intensities
// finite, not negative and not all zero. A curve whose first angle is below 0
// is two-sided (-max ... +max, kept as measured); otherwise it is one-sided
// (0 ... max, the same on both sides of the axis).
struct ProfileCurve {
  std::vector<double> angles;
  std::vector<double> intensities;
};

// True for a curve that covers both sides of the axis.
bool IsTwoSided(const ProfileCurve& curve);

// The curve, or every problem found, each naming the file and the line; what
// the user should be told about how the file was read; and warnings (angles
// in degrees that look like radians).
struct ProfileReading {
  ProfileCurve curve;
  std::vector<std::string> errors;
  std::vector<std::string> notes = {};
  std::vector<std::string> warnings = {};
};

// Reads CSV text, with or without the header line (any case), in the dialect
// its first line shows, angles in `unit` (degrees, and those that look like
// radians refused, when unsaid); `name` is the file name used in the messages.
ProfileReading ParseProfileCsv(std::istream& input, const std::string& name,
                               SaidAngleUnit unit = std::nullopt);

// Reads a CSV file.
ProfileReading ReadProfileCsv(const std::string& path, SaidAngleUnit unit = std::nullopt);

}  // namespace korvalin::tables
