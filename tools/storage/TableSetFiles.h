// Writing and reading whole table sets in the library's file layout, for the
// tools and the tests (the library itself only reads, through its own loader).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/ToolResult.h"
#include "tables/ScatterTable.h"

namespace korvalin {

// The path of table N under a directory, as the library builds it; nothing if
// the directory text is too long for the library's path buffer.
std::optional<std::string> TableFilePath(const std::string& directory, int tableNumber);

// True for a character that separates folders in a path: Windows takes both slashes.
bool IsPathSeparator(char c);

// Whether a directory text can be handed to the library as it stands, or why
// not: longer than the library takes, or ending in a path separator (the
// library adds its own before "QVX").
ToolStatus CheckTableDirectoryText(const std::string& directory);

// A set of 35 tables in TableRow order, zero-filled.
std::vector<ScatterTable> MakeEmptyTableSet();

// Writes one table as its 125,000-byte file, or says why it cannot.
ToolStatus WriteScatterTableFile(const std::string& path, const ScatterTable& table);

// Creates DIR/QVX and writes all 35 files in it, one by one, in place: for
// folders of the program's own (tests, benchmarks, bench's temporary set).
// `tables make` writes a user's set whole through WriteTableSetSafely
// (SetReplacement.h). Or says why it cannot.
ToolStatus WriteScatterTableSet(const std::string& directory,
                                const std::vector<ScatterTable>& tables);

}  // namespace korvalin
