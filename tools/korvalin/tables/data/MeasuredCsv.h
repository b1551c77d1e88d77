// Reading measured distributions from a CSV file: one line per sample, the
// incidence's angles, the scattered direction's two angles in the frame the
// data were taken in, and the value there. In the ray frame the columns are
// theta_in,phi_in,polar,azimuth,value (G and alpha); in the surface frame
// theta_in,phi_in,theta_s,phi_s,value (the scattered direction's angle from
// the normal and its azimuth from +x). The header tells the frame.
#pragma once

#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "korvalin/tables/data/AngleUnits.h"
#include "korvalin/tables/data/ScanGrid.h"
#include "korvalin/tables/models/MeasuredModel.h"

namespace korvalin::tables {

constexpr char MeasuredCsvHeader[] = "theta_in,phi_in,polar,azimuth,value";
constexpr char SurfaceCsvHeader[] = "theta_in,phi_in,theta_s,phi_s,value";

// The header a CSV in `frame` starts with.
const char* MeasuredCsvHeaderOf(DataFrame frame);

// The frame whose header the fields spell (in any case), if they spell one.
std::optional<DataFrame> FrameOfHeader(const std::vector<std::string_view>& fields);

// How a scan is read: in the frame its header names, or in the one the user
// gave (a header naming the other is an error); what becomes of grid points
// without a sample; the unit of its angles (unsaid: degrees, and a scan that
// looks like radians refused); the snapping tolerance, degrees.
struct MeasuredCsvOptions {
  std::optional<DataFrame> frame = std::nullopt;
  MissingCells missing = MissingCells::Refuse;
  SaidAngleUnit angles = std::nullopt;
  double snap = DefaultSnapTolerance;
};

// The incidences in the order of their first lines, or every problem found,
// each naming the line or the incidence; the frame the file was read in; what
// the user should be told about how the file was read (its dialect, angles
// moved onto a grid), and warnings (angles that look like radians).
// present[i][c] tells whether cell c (p * azimuths + q) of incidence i had a sample.
struct MeasuredCsvReading {
  std::vector<MeasuredIncidence> incidences;
  std::vector<std::string> errors;
  std::vector<std::string> notes = {};
  std::vector<std::vector<bool>> present = {};
  DataFrame frame = DataFrame::Ray;
  std::vector<std::string> warnings = {};
};

// What is wrong with one sample's numbers (theta_in, phi_in, the two angles of
// the scattered direction in `frame`, degrees, and the value), or an empty text.
std::string ProblemOfNumbers(const double (&numbers)[5], DataFrame frame);

// Reads CSV text; `name` is the file name used in the messages.
MeasuredCsvReading ParseMeasuredCsv(std::istream& input, const std::string& name,
                                    const MeasuredCsvOptions& options = {});

// Reads a CSV file.
MeasuredCsvReading ReadMeasuredCsv(const std::string& path,
                                   const MeasuredCsvOptions& options = {});

}  // namespace korvalin::tables
