// What `tables show` and `tables check` print before anything else: the
// record of how the set was made, or that it has none, and any folders an
// interrupted make left beside it.
#pragma once

#include <string>

namespace korvalin::tables {

// Prints the record of the set under DIRECTORY, one "  key: value" line per
// entry as its file holds it, then a note for each leftover folder.
void PrintSetRecord(const std::string& directory);

}  // namespace korvalin::tables
