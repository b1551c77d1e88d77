// A file a user keeps (a picture, a report) written whole or not at all: its
// bytes go into a new file beside it, are flushed to the disk, and only then
// take its name, in one step that replaces any file of that name. A kill or a
// full disk leaves the file that was there untouched, and at most a file named
// NAME.korvalin-new-XXXXXXXX beside it, which the next write of NAME removes
// (NAME cut short in that name where the whole would be longer than a file
// system takes, so that any name it takes can be written).
#pragma once

#include <string>
#include <string_view>

#include "common/ToolResult.h"

namespace korvalin {

// Whether a file of the name was there and has been replaced.
enum class FileWritten { New, Replaced };

// The text that marks the name of a file being written beside PATH.
inline constexpr char NewFileMarker[] = ".korvalin-new-";

// Writes BYTES as the file PATH; what was there, or why PATH is unchanged (a
// folder in the way, no space, no permission, a file open in another
// program), for the caller to say after PATH and what it is.
ToolResult<FileWritten> WriteFileReplacing(const std::string& path, std::string_view bytes);

// What to say after "written to PATH": nothing for a new file, a note for a replaced one.
const char* ReplacedNote(FileWritten written);

}  // namespace korvalin
