// The rules a table must meet to be loaded, written out here on their own so
// that the fuzz targets can check the library's verdict against them.
#pragma once

#include "tables/ScatterTable.h"

namespace korvalin::fuzzing {

// Polar entries 1 to 100 finite and below 86, every azimuth entry finite.
bool MeetsTableRules(const ScatterTable& table);

}  // namespace korvalin::fuzzing
