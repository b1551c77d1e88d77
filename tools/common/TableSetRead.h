// The table set a command gives the library or studies, read from the
// directory the library is given in one snapshot (SetSnapshot.h), with the
// checks of `korvalin tables check`.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/ToolResult.h"
#include "storage/SetRecordFile.h"
#include "tables/ScatterTable.h"

namespace korvalin {

// A set the library loads, as read: its 35 tables in TableRow order and the
// record that was in the same folder.
struct LoadableTableSet {
  std::vector<ScatterTable> tables;
  SetRecordFile record;
};

// The set under DIRECTORY, or a message naming the directory (a text the
// library refuses, or no such directory), or every error that makes the
// library refuse the set (file, entry and problem).
ToolResult<LoadableTableSet> ReadLoadableTableSet(const std::string& directory);

// The same, read once with LOAD run while the set's folder is held (see
// ReadSetSnapshotAround): the set a library loaded in LOAD, or a message.
ToolResult<LoadableTableSet> ReadTableSetAround(const std::string& directory,
                                                const std::function<void()>& load);

// Its 35 tables alone.
ToolResult<std::vector<ScatterTable>> ReadTableSet(const std::string& directory);

}  // namespace korvalin
