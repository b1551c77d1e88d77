// Reading a measured distribution from a CSV file with the columns
// theta_in,phi_in,polar,azimuth,value: the incidence node's angles, then the
// polar angle G and azimuth alpha in the ray frame (degrees) and the relative
// intensity there.
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "korvalin/tables/MeasuredModel.h"

namespace korvalin::tables {

constexpr char MeasuredCsvHeader[] = "theta_in,phi_in,polar,azimuth,value";

// The 35 grids in TableRow order, or every problem found, each naming the
// line or the node.
struct MeasuredCsvReading {
  std::vector<MeasuredGrid> grids;
  std::vector<std::string> errors;
};

// Reads CSV text; `name` is the file name used in the messages.
MeasuredCsvReading ParseMeasuredCsv(std::istream& input, const std::string& name);

// Reads a CSV file.
MeasuredCsvReading ReadMeasuredCsv(const std::string& path);

}  // namespace korvalin::tables
