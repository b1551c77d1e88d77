// Pictures of table sets: the probability per solid angle of the scattered
// direction, drawn in the ray frame (horizontal toward +a, vertical toward +b,
// distance from the centre the polar angle G), on a logarithmic colour scale.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tables/ScatterTable.h"

namespace korvalin::tables {

// Writes a PNG of one table. Returns an error message, or nothing.
std::optional<std::string> DrawTablePicture(const ScatterTable& table, int tableNumber,
                                            const std::string& path);

// Writes a PNG of all 35 tables (TableRow order) on the incidence grid.
std::optional<std::string> DrawTableSetPicture(const std::vector<ScatterTable>& tables,
                                               const std::string& path);

}  // namespace korvalin::tables
