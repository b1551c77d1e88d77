// What a set folder holds, file by file, to compare byte for byte with the
// set that was written, and the names beside it.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tables/ScatterTable.h"

namespace korvalin::testing {

// A folder's files by name, each with its bytes; a folder in it is listed with
// the text "<folder>". Nothing if there is no folder of that name.
using FolderFiles = std::map<std::string, std::string>;
std::optional<FolderFiles> ReadFolderFiles(const std::string& folder);

// What the set folder holds when TABLES and the record RECORDTEXT are written whole.
FolderFiles WholeSetFiles(const std::vector<ScatterTable>& tables, const std::string& recordText);

// The names a folder holds.
std::set<std::string> NamesIn(const std::string& folder);

}  // namespace korvalin::testing
