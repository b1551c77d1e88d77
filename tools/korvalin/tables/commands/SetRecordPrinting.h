// What `tables show` and `tables check` print before anything else: the
// record of how the set was made, or that it has none, and any folders an
// interrupted make left beside it.
#pragma once

#include <string>

#include "korvalin/cli/JsonOutput.h"
#include "storage/SetRecordFile.h"

namespace korvalin::tables {

// Prints the record of the set under DIRECTORY, as read with its tables, one
// "  key: value" line per entry as its file holds it, then a note for each
// leftover folder.
void PrintSetRecord(const std::string& directory, const SetRecordFile& record);

// The same as a JSON object: "path", "present", "unreadable" (empty when read),
// "entries" (each {"key", "value"}), "notes" (the record's problems) and
// "leftovers" (the folders an interrupted make left).
cli::Json SetRecordJson(const std::string& directory, const SetRecordFile& record);

}  // namespace korvalin::tables
