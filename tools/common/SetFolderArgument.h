// The folder of a table set as a user names it on a command line: the folder
// that holds QVX/. Every command that reads a set takes it the same way.
#pragma once

#include <string>

#include "common/ToolResult.h"

namespace korvalin {

// The folder named by `text`, without the separators it may end in ("set/"
// is "set"; a root stays itself), once it is a folder that holds QVX/; or one
// line saying what is wrong and what to give instead: no such folder, a file,
// the QVX folder itself, a folder without QVX/ (or without what an interrupted
// make leaves in its place), a text longer than the library takes.
ToolResult<std::string> SetFolderArgument(const std::string& text);

// Whether a set may be written under the folder named by `text`, as
// SetFolderArgument would then take it: not a folder whose last part is QVX
// (in any case) unless it holds a set of its own already, since the set would
// go to TEXT/QVX/QVX, where the library, given the parent, never looks.
ToolStatus CheckFolderToWriteASetIn(const std::string& text);

}  // namespace korvalin
