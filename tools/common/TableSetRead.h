// The table set a trace compares the library with, read from the directory the
// library is given, with the checks of `korvalin tables check`.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "tables/ScatterTable.h"

namespace korvalin::trace {

// All 35 tables in TableRow order, or a message naming the directory (a text
// the library refuses, or no such directory), or every error that makes the
// library refuse the set (file, entry and problem).
std::variant<std::vector<ScatterTable>, std::string> ReadTableSet(const std::string& directory);

}  // namespace korvalin::trace
