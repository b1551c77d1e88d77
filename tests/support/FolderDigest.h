// A folder's content in one short line, to compare byte for byte with what
// was written (and to print when it differs): its entries and the SHA-256 of
// their names and bytes. The names beside a set, for what is left there.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "tables/ScatterTable.h"

namespace korvalin::testing {

// "N entries, SHA-256" over every entry of FOLDER in name order (a folder in it
// counts by its name alone); "absent" if there is no folder of that name.
std::string FolderDigest(const std::string& folder);

// The digest of the set folder that holds TABLES and the record RECORDTEXT, written whole.
std::string WholeSetDigest(const std::vector<ScatterTable>& tables, const std::string& recordText);

// The names a folder holds.
std::set<std::string> NamesIn(const std::string& folder);

}  // namespace korvalin::testing
