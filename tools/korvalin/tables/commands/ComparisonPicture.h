// A picture of data beside tables: the data's points that lie on one cut,
// and the tables' probability per solid angle along that cut, scaled to the data.
#pragma once

#include <string>

#include "common/ToolResult.h"
#include "korvalin/tables/commands/DataComparison.h"

namespace korvalin::tables {

// Writes the PNG, or says why it cannot (also when no point lies on the cut).
ToolStatus DrawComparisonPicture(const Comparison& comparison, const ScatterTable& table, Cut cut,
                                 const std::string& path);

}  // namespace korvalin::tables
