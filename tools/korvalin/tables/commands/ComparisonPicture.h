// A picture of data beside tables: the data's points that lie on one cut,
// and the tables' probability per solid angle along that cut, scaled to the data.
#pragma once

#include <optional>
#include <string>

#include "korvalin/tables/commands/DataComparison.h"

namespace korvalin::tables {

// Writes the PNG. Returns an error message (also when no point lies on the cut), or nothing.
std::optional<std::string> DrawComparisonPicture(const Comparison& comparison,
                                                 const ScatterTable& table, Cut cut,
                                                 const std::string& path);

}  // namespace korvalin::tables
