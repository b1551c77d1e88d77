// The table set a trace or a benchmark gives the library, read from the directory the
// library is given, with the checks of `korvalin tables check`.
#pragma once

#include <string>
#include <vector>

#include "common/ToolResult.h"
#include "tables/ScatterTable.h"

namespace korvalin {

// All 35 tables in TableRow order, or a message naming the directory (a text
// the library refuses, or no such directory), or every error that makes the
// library refuse the set (file, entry and problem).
ToolResult<std::vector<ScatterTable>> ReadTableSet(const std::string& directory);

}  // namespace korvalin
