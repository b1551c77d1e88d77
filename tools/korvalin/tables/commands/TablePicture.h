// Pictures of table sets: the probability per solid angle of the scattered
// direction, drawn in the ray frame (horizontal toward +a, vertical toward +b,
// distance from the centre the polar angle G), on a logarithmic colour scale.
#pragma once

#include <string>
#include <vector>

#include "common/ToolResult.h"
#include "tables/ScatterTable.h"

namespace korvalin::tables {

// Writes a PNG of one table, or says why it cannot.
ToolStatus DrawTablePicture(const ScatterTable& table, int tableNumber, const std::string& path);

// Writes a PNG of all 35 tables (TableRow order) on the incidence grid, or says why it cannot.
ToolStatus DrawTableSetPicture(const std::vector<ScatterTable>& tables, const std::string& path);

}  // namespace korvalin::tables
