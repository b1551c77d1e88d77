// Table sets with known content, written into temporary directories.
#pragma once

#include <string>
#include <vector>

#include "tables/ScatterTable.h"

namespace korvalin::testing {

// A table whose polar angle is `polarDegrees` at every percentile and whose
// azimuth rows are `azimuthDegrees` everywhere, or the identity alpha = c when
// azimuthDegrees is negative.
ScatterTable FixedAngleTable(double polarDegrees, double azimuthDegrees = -1.0);

// The polar angle that identifies TableRow k in DistinctTableSet: 1 + 2k degrees.
double DistinctPolarAngle(int row);

// 35 tables, table at row k with the fixed polar angle DistinctPolarAngle(k),
// so the angle of a scattered ray from its incident ray names its table.
std::vector<ScatterTable> DistinctTableSet();

// 35 tables with rising polar quantiles (up to 78 degrees) and uneven azimuth
// rows, different per node.
std::vector<ScatterTable> VariedTableSet();

// 35 copies of one table.
std::vector<ScatterTable> UniformTableSet(const ScatterTable& table);

// Writes a set under `directory` (DIR/QVX/...), throwing on failure.
void WriteTableSet(const std::string& directory, const std::vector<ScatterTable>& tables);

}  // namespace korvalin::testing
