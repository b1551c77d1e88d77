// What stands at DIR/QVX before a set is written there: nothing, an empty
// folder, a table set, or something make must not replace.
#pragma once

#include <string>
#include <vector>

#include "common/ToolResult.h"

namespace korvalin {

enum class SetFolderKind {
  Absent,        // nothing of that name
  Empty,         // an empty folder
  Set,           // a folder of table files and the record, and nothing else
  FileInTheWay,  // a file, not a folder
  Link,          // a symbolic link
  OtherFiles,    // a folder that holds files or folders that are no part of a set
};

struct SetFolderState {
  SetFolderKind kind;
  std::vector<std::string> otherNames;  // OtherFiles: the first few names that are no part of a set
  bool moreOtherNames = false;          // OtherFiles: more such names than those listed
};

// What stands at DIR/QVX, or a message naming it if it cannot be looked into.
ToolResult<SetFolderState> InspectSetFolder(const std::string& directory);

}  // namespace korvalin
