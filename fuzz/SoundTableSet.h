// The sound table set both fuzz targets call against.
#pragma once

#include <string>

#include "tables/ScatterTable.h"

namespace korvalin::fuzzing {

// A table whose polar angle grows evenly from 0 to 85.9 degrees, so that draws
// reach every azimuth row, the last one included; each azimuth row is alpha = c.
ScatterTable GradedTable();

// A set of 35 graded tables, written at the first use and removed at exit.
const std::string& SoundSetDirectory();

}  // namespace korvalin::fuzzing
