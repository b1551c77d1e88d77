// Reading measured distributions from a CSV file: one line per sample, the
// incidence's angles, the scattered direction's two angles in the frame the
// data were taken in, and the value there. In the ray frame the columns are
// theta_in,phi_in,polar,azimuth,value (G and alpha); in the surface frame
// theta_in,phi_in,theta_s,phi_s,value (the scattered direction's angle from
// the normal and its azimuth from +x).
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "korvalin/tables/models/MeasuredModel.h"

namespace korvalin::tables {

constexpr char MeasuredCsvHeader[] = "theta_in,phi_in,polar,azimuth,value";
constexpr char SurfaceCsvHeader[] = "theta_in,phi_in,theta_s,phi_s,value";

// The header a CSV in `frame` starts with.
const char* MeasuredCsvHeaderOf(DataFrame frame);

// What becomes of the points of an incidence's grid that have no sample: an
// error each, or kept at 0 and marked absent in the reading's `present`.
enum class MissingCells { Refuse, Keep };

// The incidences in the order of their first lines, or every problem found,
// each naming the line or the incidence; and what the user should be told
// about how the file was read (semicolons with decimal commas). present[i][c]
// tells whether cell c (p * azimuths + q) of incidence i had a sample.
struct MeasuredCsvReading {
  std::vector<MeasuredIncidence> incidences;
  std::vector<std::string> errors;
  std::vector<std::string> notes = {};
  std::vector<std::vector<bool>> present = {};
};

// Reads CSV text, comma- or semicolon-separated as its header line shows;
// `name` is the file name used in the messages.
MeasuredCsvReading ParseMeasuredCsv(std::istream& input, const std::string& name,
                                    DataFrame frame = DataFrame::Ray,
                                    MissingCells missing = MissingCells::Refuse);

// Reads a CSV file.
MeasuredCsvReading ReadMeasuredCsv(const std::string& path, DataFrame frame = DataFrame::Ray,
                                   MissingCells missing = MissingCells::Refuse);

}  // namespace korvalin::tables
